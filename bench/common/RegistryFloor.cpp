/*
 * Loads a key's values into a map once, then times lookups in that map, so the timed part makes no
 * registry call.
 */
#include "RegistryFloor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "FloorRatio.h"

namespace bench {

KeyValueBytes ReadKeyValues(HKEY root, const char16_t* path)
{
  KeyValueBytes values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    char16_t name[256];
    BYTE data[1024];
    // Set afresh on each pass, because RegEnumValueW overwrites both lengths with the sizes it
    // found.
    DWORD nameLength = 256, type = 0, dataBytes = sizeof(data);
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS)
      break;
    // The returned nameLength leaves out the terminator, so the map's key holds just the name.
    values[std::u16string(name, nameLength)] = std::vector<uint8_t>(data, data + dataBytes);
  }
  RegCloseKey(key);
  return values;
}

double ValueLookupFloorSeconds(const KeyValueBytes& values, const std::u16string& name)
{
  // One lookup is far below the clock's cost: a batch is timed.
  constexpr int kCalls = 100000;
  uint8_t out[1024];
  return MedianSeconds([&] {
           for (int call = 0; call < kCalls; ++call) {
             const auto found = values.find(name);
             // The copy is capped at the 1024 bytes of out.
             if (found != values.end())
               std::memcpy(out, found->second.data(), std::min(found->second.size(), sizeof(out)));
             benchmark::DoNotOptimize(out);
           }
         }) /
         kCalls;
}

}  // namespace bench
