/*
 * Holds what a link library knows about itself while loaded. Attach fills in the module handle,
 * file name, version text and identification object, and Detach drops them. GetDevInfo runs the
 * exchange through Identity, which makes the object again if there is none. LinkFrame returns the
 * single shared instance.
 */
#include "LinkLibraryFrame.h"

#include <algorithm>
#include <cstring>

#include "DesktopIdentity.h"
#include "utility/TProjectRCVersion.h"
#include "win/codepage.h"

namespace {

std::string Narrow(const WCHAR* text) { return text != nullptr ? win::WideToMultiByte(1251, text) : std::string(); }

}  // namespace

void LinkLibraryFrame::Attach(HMODULE module)
{
  module_ = module;
  TProjectRCVersion version(module);
  const char* path = nullptr;
  fileName_ = version.GetModulePath(&path) && path ? path : "";
  const WCHAR* text = nullptr;
  fileVersion_ = version.GetFileVersion(&text) && text ? Narrow(text) : "";
  identity_ = std::make_unique<TIdentDevCom>();
}

void LinkLibraryFrame::Detach()
{
  identity_.reset();
  fileName_.clear();
  fileVersion_.clear();
  module_ = nullptr;
}

int LinkLibraryFrame::GetModuleVersion(char* destination, int size) const
{
  const int length = static_cast<int>(fileVersion_.size()) + 1;
  if (!destination)
    return length;
  // A negative size becomes 0 and copies nothing. With the text 1.2 and size 3, three characters
  // are copied and no terminator.
  const int n = std::max(0, std::min(length, size));
  std::memcpy(destination, fileVersion_.c_str(), static_cast<size_t>(n));
  return n;
}

TIdentDevCom& LinkLibraryFrame::Identity()
{
  if (!identity_)
    identity_ = std::make_unique<TIdentDevCom>();
  return *identity_;
}

LinkLibraryFrame& LinkFrame()
{
  static LinkLibraryFrame frame;
  return frame;
}

int LinkLibraryFrame::GetDevInfo(TPort* port, uint8_t* record)
{
  try {
    return ReadDesktopIdentity(Identity(), port, record);
  } catch (...) {
    return TIdentDevCom::kNoTypeByte;
  }
}
