// Fuzz target of the hive file reader. Any bytes end in Ok, Corrupt or
// NewerVersion, never in a crash; what reads as Ok writes to a file that
// reads back to the same bytes. The length and checksum of a second copy
// are made right, so that mutations reach the key records behind them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/registry_file.h"

using namespace win::registry;

namespace {

constexpr size_t kHeaderSize = 8 + 4 + 8 + 4;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Check(const std::vector<uint8_t>& bytes)
{
  Tree tree;
  std::string reason;
  if (ParseHive(bytes, tree, reason) != ParseResult::Ok)
    return;
  const std::vector<uint8_t> once = SerializeHive(tree);
  Tree again;
  if (ParseHive(once, again, reason) != ParseResult::Ok)
    std::abort();
  if (SerializeHive(again) != once)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> bytes(data, data + size);
  Check(bytes);
  if (size < kHeaderSize + 4)
    return 0;
  Put32(bytes, kHeaderSize - 4, static_cast<uint32_t>(size - kHeaderSize - 4));
  Put32(bytes, size - 4, Crc32(bytes.data(), size - 4));
  Check(bytes);
  return 0;
}
