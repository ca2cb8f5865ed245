/*
 * Builds the whole message in the constructors, with the UTF-16 key name converted to the ANSI
 * page; characters the page lacks appear as '?' in the text.
 */
#include "common/win/RegistryException.h"

#include "common/util/StringConversion.h"

namespace Quendor::Windows {

RegistryException::RegistryException(const std::string& message, const std::u16string& fullKeyName)
    : std::runtime_error(message + " (" + Quendor::wideToAnsi(fullKeyName) + ")")
{}

RegistryException::RegistryException(const std::string& message, const std::u16string& fullKeyName, int32_t code)
    : std::runtime_error(message + " (" + Quendor::wideToAnsi(fullKeyName) + ", code " + std::to_string(code) + ")")
{}

}  // namespace Quendor::Windows
