// Writes a trace that carries every block the model knows, the fixture of
// the dump check; afterwards --damaged flips one byte of its data points,
// so that the stored checksum no longer fits the file, --cut-in-checksum
// ends the file three bytes into its checksum block, and --repeated ID
// writes that block's bytes twice (the Map unchanged).
//   sor_make_full_trace [--damaged | --cut-in-checksum | --repeated ID] FILE.sor
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SorFullTrace.h"
#include "standin/replacing_file.h"

namespace {

struct Placed {
  int64_t offset = -1;
  int64_t size = 0;
};

// Where the Map the writer made places a block.
Placed PlaceOf(const TSorData& trace, const char* id)
{
  int64_t offset = trace.Map->MapSize;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = trace.Map->Entries.At(i);
    if (entry->BlockId.Equals(id))
      return {offset, entry->Size};
    offset += entry->Size;
  }
  return {};
}

// The file's bytes changed as the option says; false when it cannot be.
bool Mutate(const TSorData& trace, const std::string& option, const char* id, std::vector<char>& bytes)
{
  const Placed place = PlaceOf(trace, option == "--damaged" ? "DataPts" : option == "--repeated" ? id : "Cksum");
  if (place.offset < 0 || place.offset + place.size > static_cast<int64_t>(bytes.size()))
    return false;
  const auto at = bytes.begin() + place.offset;
  if (option == "--damaged")
    at[place.size / 2] ^= 0x10;
  else if (option == "--cut-in-checksum")
    bytes.erase(at + 3, bytes.end());
  else {
    const std::vector<char> block(at, at + place.size);
    bytes.insert(at + place.size, block.begin(), block.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string option = argc >= 3 ? argv[1] : "";
  const bool known = (argc == 2) || (argc == 3 && (option == "--damaged" || option == "--cut-in-checksum")) ||
                     (argc == 4 && option == "--repeated");
  if (!known) {
    std::fprintf(stderr, "usage: sor_make_full_trace [--damaged | --cut-in-checksum | --repeated ID] FILE.sor\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  auto trace = SorTestFullTrace();
  const int32_t status = trace->WriteToFile(path, "wb");
  if (status != SorStatusOk) {
    std::fprintf(stderr, "sor_make_full_trace: cannot write %s (status %d)\n", path, status);
    return 1;
  }
  if (option.empty())
    return 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!Mutate(*trace, option, argc == 4 ? argv[2] : "", bytes)) {
    std::fprintf(stderr, "sor_make_full_trace: the trace has no such block\n");
    return 1;
  }
  if (!win::WriteFileReplacing(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "sor_make_full_trace: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
