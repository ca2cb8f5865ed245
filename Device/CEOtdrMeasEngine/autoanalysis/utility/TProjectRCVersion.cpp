/*
 * Reads the version resource of a module once, in the constructor, and answers queries from that
 * copy. The constructor stores the offset of the translation entry as its last step, and string
 * lookups build their path from it. A negative offset therefore means that no strings can be had,
 * while the module path may still be known.
 */
#include "utility/TProjectRCVersion.h"

#include <cstring>
#include <string>

#include <windows.h>

#include "utility/CLocaleText.h"
#include "utility/TString.h"

TProjectRCVersion::TProjectRCVersion(HMODULE module)
{
  WCHAR wideName[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, wideName, MAX_PATH);
  // A result of MAX_PATH or more means the name was cut; it is terminated in the last slot and
  // used in that form.
  if (length == 0 || length >= MAX_PATH)
    wideName[length == 0 ? 0 : MAX_PATH - 1] = 0;
  const TString narrow = ToNarrowString(TwString(wideName));
  // The last byte of fileName_ is not written here, so it must already be zero to end a long name.
  std::strncpy(fileName_, narrow.c_str(), sizeof fileName_ - 1);

  // The UTF-16 name itself is asked: a folder name outside code page 1251
  // would not survive the trip through the narrow name.
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(wideName, &handle);
  if (size == 0)
    return;
  data_.assign(size, 0);
  if (!GetFileVersionInfoW(wideName, handle, size, data_.data()))
    return;

  // On success this points into data_ itself, which lets the swap below be done in place.
  void* entry = nullptr;
  UINT entryLength = 0;
  if (!VerQueryValueW(data_.data(), u"\\VarFileInfo\\Translation", &entry, &entryLength) || entry == nullptr ||
      entryLength < 4) {
    data_.clear();
    return;
  }
  // The entry is language then code page as two 16-bit words; swapping them
  // makes the 32-bit value print as language first ("041904b0").
  auto* words = static_cast<uint8_t*>(entry);
  // Bytes 19 04 b0 04 become b0 04 19 04, which a little-endian read turns into 0x041904b0.
  uint8_t swapped[4] = {words[2], words[3], words[0], words[1]};
  std::memcpy(words, swapped, sizeof swapped);
  // An offset, unlike a pointer, stays right if the vector's storage moves.
  translation_ = words - data_.data();
}

// The returned text lies inside data_, so it lives no longer than this object. A null value only
// asks whether the string exists.
bool TProjectRCVersion::GetString(const char* name, const WCHAR** value) const
{
  if (translation_ < 0 || data_.size() < 2)
    return false;
  uint32_t code = 0;
  // Copied out because the entry's bytes need not be aligned for a 32-bit read.
  std::memcpy(&code, data_.data() + translation_, sizeof code);
  const std::string path = devutil::FormatC("\\StringFileInfo\\%08x\\%s", static_cast<unsigned>(code), name);
  const TwString subBlock = ToWideString(TString(path.c_str()));
  void* text = nullptr;
  UINT textLength = 0;
  if (!VerQueryValueW(data_.data(), subBlock.c_str(), &text, &textLength) || text == nullptr) {
    return false;
  }
  if (value != nullptr)
    *value = static_cast<const WCHAR*>(text);
  return true;
}

bool TProjectRCVersion::GetComments(const WCHAR** v) const { return GetString("Comments", v); }
bool TProjectRCVersion::GetEMail(const WCHAR** v) const { return GetString("E-Mail", v); }
bool TProjectRCVersion::GetWebSite(const WCHAR** v) const { return GetString("WebSite", v); }
bool TProjectRCVersion::GetLegalCopyright(const WCHAR** v) const { return GetString("LegalCopyright", v); }
bool TProjectRCVersion::GetFileVersion(const WCHAR** v) const { return GetString("FileVersion", v); }
bool TProjectRCVersion::GetProductVersion(const WCHAR** v) const { return GetString("ProductVersion", v); }
bool TProjectRCVersion::GetProductName(const WCHAR** v) const { return GetString("ProductName", v); }

// Hands out the internal buffer, not a copy; an empty name counts as failure.
bool TProjectRCVersion::GetModulePath(const char** path) const
{
  if (fileName_[0] == 0)
    return false;
  if (path != nullptr)
    *path = fileName_;
  return true;
}
