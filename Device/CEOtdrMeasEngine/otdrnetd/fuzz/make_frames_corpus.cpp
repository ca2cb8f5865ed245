// Writes the seed inputs of the bridge's fuzz target into a folder (a host
// path): chunks of plain bytes, command frames of each code the desktop
// link sends, and frames behind payload.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Frame(uint8_t code) { return {0xFF, 0xFA, code, 0, 0, 0, 0xF0}; }

void Chunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
  out.push_back(static_cast<uint8_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void Save(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_frames_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const uint8_t codes[] = {0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x7E};
  std::vector<uint8_t> commands;
  for (uint8_t code : codes)
    Chunk(commands, Frame(code));
  Save(folder / "commands.bin", commands);

  std::vector<uint8_t> mixed;
  Chunk(mixed, {0x80});
  Chunk(mixed, {0x08, 'P'});
  std::vector<uint8_t> payload = {0x55, 0x01, 0x02, 0x03};
  const auto reset = Frame(0x14);
  payload.insert(payload.end(), reset.begin(), reset.end());
  Chunk(mixed, payload);
  Chunk(mixed, {0xFF, 0xFA, 0x19, 0, 0, 0});  // a frame cut short
  Save(folder / "mixed.bin", mixed);
  return 0;
}
