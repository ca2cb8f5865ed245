// The one failure of the registry helpers: a fixed message with the full key
// name and, where the system gave one, its error code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Quendor::Windows {

class RegistryException : public std::runtime_error {
public:
  // "message (full key name)"
  RegistryException(const std::string& message, const std::u16string& fullKeyName);
  // "message (full key name, code N)"
  RegistryException(const std::string& message, const std::u16string& fullKeyName, int32_t code);
};

}  // namespace Quendor::Windows
