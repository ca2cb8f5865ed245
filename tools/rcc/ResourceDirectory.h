// The compiled form of a script: one self-contained little-endian block
// (offsets, no pointers, so that it can be read from the file as well as
// from memory), emitted as a C++ array under the one exported name the
// loader looks for, in a section of its own.
//
// Layout (all fields little-endian):
//   0  "RSRC"; u32 format (1); u32 total size; u32 entry count
//   16 entries, 24 bytes each, sorted by type, name, language:
//      u32 type, u32 name  (an ordinal, or 0x80000000 | offset of a name)
//      u32 language; u32 data offset; u32 data size; u32 own offset
//   names: u16 length, UTF-16 units, u16 0 (2-aligned)
//   data: each resource 8-aligned
#pragma once

#include <string>
#include <vector>

#include "Resource.h"

namespace rcc {

constexpr const char* kDirectorySymbol = "project_resource_directory";
constexpr const char* kDirectorySection = ".project_rsrc";

std::vector<uint8_t> BuildDirectory(const std::vector<Resource>& resources);

// C++ source defining the exported array.
std::string DirectorySource(const std::vector<uint8_t>& directory, const std::string& scriptName);

}  // namespace rcc
