// A version resource: VS_VERSIONINFO with its VS_FIXEDFILEINFO and the tree
// of BLOCK and VALUE entries (StringFileInfo, VarFileInfo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace rcc {

struct VersionNode {
  std::u16string key;
  bool isBlock = false;
  // A VALUE holds text (stored with its NUL, length in characters) or
  // binary words (length in bytes).
  bool isText = true;
  std::u16string text;
  std::vector<uint8_t> binary;
  std::vector<VersionNode> children;
};

struct VersionInfo {
  uint32_t fileVersionMS = 0, fileVersionLS = 0;
  uint32_t productVersionMS = 0, productVersionLS = 0;
  uint32_t fileFlagsMask = 0, fileFlags = 0;
  uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
  std::vector<VersionNode> children;

  // Fails when a block outgrows the 16-bit lengths of the format.
  std::vector<uint8_t> Serialize(const SourcePos& pos) const;
};

}  // namespace rcc
