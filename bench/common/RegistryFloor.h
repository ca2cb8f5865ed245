// The floor of a registry read: the key's values held in memory, the
// value's name looked up among them and its bytes copied out, the least any
// read of a named value does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win/registry.h"

namespace bench {

using KeyValueBytes = std::map<std::u16string, std::vector<uint8_t>>;

// Every value of root\path with its data (empty when the key is absent).
KeyValueBytes ReadKeyValues(HKEY root, const char16_t* path);

// Median CPU seconds of one lookup of name among values with its bytes
// copied out (nothing copied when absent).
double ValueLookupFloorSeconds(const KeyValueBytes& values, const std::u16string& name);

}  // namespace bench
