/*
 * Fills the settings for choosing a file name and marks them as initialized, with two preset names
 * on offer. The directory and extension must not be empty, or the assertion fires; the list of
 * names may be.
 */
#include "devui/FileNameParameters.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "VirtualKeyboard";
}  // namespace

FileNameParameters::FileNameParameters(const CString& targetDirectory, const CString& extension,
                                       const std::vector<CString>& names, bool addWavelengthPlaceholder)
    : targetDirectory(targetDirectory),
      extension(extension),
      names(names),
      addWavelengthPlaceholder(addWavelengthPlaceholder),
      initialized(true),
      presetNames{CString(u"meas"), CString(u"trace")}
{
  FATAL_ASSERT(targetDirectory.GetLength() > 0);
  FATAL_ASSERT(extension.GetLength() > 0);
}
