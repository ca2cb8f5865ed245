// The hive file format.
//
// Little-endian throughout:
//   magic      8 bytes "WINHIVE\x1A"
//   version    u32 (1)
//   nextId     u64   next key id to hand out
//   length     u32   bytes of the payload
//   payload    `length` bytes
//   crc        u32   CRC-32 (IEEE) of every byte before it
// payload: u32 root count, then per root u32 root index and a key record
//   (a root's id is its index + 1);
// key record: u64 id, u64 last write (FILETIME), text name, text class,
//   (version 2: text owner, u32 entry count or 0xFFFFFFFF for no list, per
//   entry text identifier and u32 mask), u32 value count, per value (text name, u32 type, u32 size, bytes),
//   u32 subkey count, the subkeys' records;
// text: u32 count of UTF-16 units, the units.
// A file whose size, checksum or structure does not add up is corrupt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry_tree.h"

namespace win::registry {

// Version 2 adds the keys' owners and lists; a hive without any is still
// written as version 1.
constexpr uint32_t kFormatVersion = 2;
constexpr uint32_t kPlainFormatVersion = 1;
constexpr uint32_t kNoDacl = 0xFFFFFFFFu;

std::vector<uint8_t> SerializeHive(const Tree& tree);

enum class ParseResult { Ok, Corrupt, NewerVersion };

// Fills the tree from the file's bytes; on failure the tree is unspecified
// and reason says what was wrong.
ParseResult ParseHive(const std::vector<uint8_t>& bytes, Tree& tree, std::string& reason);

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace win::registry
