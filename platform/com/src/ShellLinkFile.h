// The shell link file (.lnk): a 76-byte header, the link information with
// the target's local path, and the link's texts (UTF-16, counted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win::com::detail {

struct ShellLinkData {
  std::u16string target;
  std::u16string description;
  std::u16string relativePath;
  std::u16string workingFolder;
  std::u16string arguments;
  std::u16string iconLocation;
  int32_t iconIndex = 0;
  uint32_t showCommand = 1;  // SW_SHOWNORMAL
  uint16_t hotkey = 0;
  uint32_t targetAttributes = 0;
  uint32_t targetSize = 0;
};

std::vector<uint8_t> EncodeShellLink(const ShellLinkData& link);
// Nothing when the bytes are no link file.
std::optional<ShellLinkData> DecodeShellLink(const std::vector<uint8_t>& bytes);

}  // namespace win::com::detail
