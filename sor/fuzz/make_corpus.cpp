// Writes the hand-built trace fixtures into a folder, as the seed corpus of
// the reader's fuzz target.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/SorFullTrace.h"
#include "../tests/SorTestBytes.h"

namespace {

// Binary mode keeps line-end bytes from being translated on platforms that do so.
void Save(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a block of the id followed by payload patterned bytes; payload does not count the id. The
// pattern runs 5, 18, 31 and wraps at 256, so byte 20 is 265 - 256 = 9.
SorTestBlock Raw(const std::string& id, uint16_t revision, size_t payload)
{
  SorTestBytes b;
  b.Str(id);
  for (size_t i = 0; i < payload; ++i)
    b.Raw({static_cast<uint8_t>(i * 13 + 5)});
  return {id, revision, b.bytes};
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Must come before the first Save, as opening an output file does not create its folder.
  std::filesystem::create_directories(folder);

  Save(folder, "issue2.sor", SorTestStandardFile(200));
  Save(folder, "issue1.sor", SorTestStandardFile(100));
  Save(folder, "empty-trace.sor", SorTestStandardFile(200, 0, 0, 0));
  Save(folder, "many-events.sor", SorTestStandardFile(200, 500, 12, 4));

  // Eight bytes go before a complete file, so everything in it lies eight bytes later than its own
  // offsets would say.
  std::vector<uint8_t> prefixed = {0x20, 0x20, 0x01, 0x00, 0x02, 0x00, 0x33, 0x44};
  const auto bare = SorTestStandardFile(200);
  prefixed.insert(prefixed.end(), bare.begin(), bare.end());
  Save(folder, "prefixed.sor", prefixed);

  auto blocks = SorTestStandardBlocks(200, 30);
  // Replaced before the insertion at index 2 below, which moves this block from index 5 to 6.
  blocks[5].bytes = SorTestDataPts(200, {30, 9, 4});
  blocks.insert(blocks.begin() + 2, Raw("VendorInfo", 207, 48));
  blocks.push_back(Raw("ZRVParams", 224, 90));
  blocks.push_back(Raw("EmbData", 200, 20));
  // Appended after all the other blocks, so that the checksum block comes last.
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  Save(folder, "unknown-and-maker.sor", SorTestFile(200, blocks));

  {
    auto trace = SorTestFullTrace();
    // This seed comes from the real writer instead of the byte helpers. The buffer is copied into
    // a vector while the stream is still alive.
    TSorFile stream("mw");
    trace->Write(stream);
    Save(folder, "all-blocks.sor",
         std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize()));
  }

  {
    // An embedded item with a negative size: the read ends with a
    // std::runtime_error, which the target must take like any other.
    auto bad = SorTestStandardBlocks(200);
    SorTestBytes emb;
    emb.Str("EmbData").U16(1).Str("x").Str("").Str("AFC").I32(-1);
    bad.push_back({"EmbData", 200, emb.bytes});
    bad.push_back({"Cksum", 200, SorTestCksum(200)});
    Save(folder, "bad-embedded-size.sor", SorTestFile(200, bad));
  }

  const auto full = SorTestStandardFile(200);
  // Keeps the first half, rounded down, so the headers still announce data that is no longer
  // there.
  Save(folder, "truncated.sor", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(full.size() / 2)));
  return 0;
}
