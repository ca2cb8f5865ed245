// Writes the seed inputs of the input blocks' fuzz target into a folder (a
// host path): the blocks the desktop side sends for a session's calls.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first whatever the host's byte order, as Get32 reads it: -100 is written as 9C FF FF
// FF.
void Put32(Bytes& b, int32_t v)
{
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The count is taken from the data, so these seeds are well formed; one byte of data gives a block
// of 5.
Bytes Write(const std::string& data)
{
  Bytes b;
  Put32(b, static_cast<int32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// "COM1" with 800 gives 13 bytes: the name, its NUL, four zero bytes and the parameter at offset
// 9.
Bytes Connect(const std::string& name, int32_t param)
{
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  Put32(b, 0);
  Put32(b, param);
  return b;
}

void Save(const std::filesystem::path& file, const Bytes& bytes)
{
  // Binary mode keeps a host from translating bytes that look like line ends.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_input_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  Save(folder / "connect.bin", Connect("COM1", 800));
  Save(folder / "write-type.bin", Write("\x80"));
  Save(folder / "write-block.bin", Write(std::string(64, 'x')));
  Bytes read;
  // A negative count asks for up to 100 bytes, while the 11 below asks for exactly that many, so
  // both signs are seeded.
  Put32(read, -100);
  Save(folder / "read-up-to.bin", read);
  Bytes exact;
  Put32(exact, 11);
  Save(folder / "read-exact.bin", exact);
  Bytes led;
  Put32(led, 1);
  Save(folder / "led.bin", led);
  return 0;
}
