// Writes a trace that carries every block the model knows, the fixture of
// the dump check; --damaged flips one byte of its data points afterwards,
// so that the stored checksum no longer fits the file.
//   sor_make_full_trace [--damaged] FILE.sor
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../sor/tests/SorFullTrace.h"
#include "standin/replacing_file.h"

namespace {

// The offset of a byte in the middle of the data points block, from the Map
// the writer made.
int64_t MiddleOfDataPoints(const TSorData& trace)
{
  int64_t offset = trace.Map->MapSize;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = trace.Map->Entries.At(i);
    if (entry->BlockId.Equals("DataPts"))
      return offset + entry->Size / 2;
    offset += entry->Size;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv)
{
  const bool damaged = argc == 3 && std::strcmp(argv[1], "--damaged") == 0;
  if (argc != 2 && !damaged) {
    std::fprintf(stderr, "usage: sor_make_full_trace [--damaged] FILE.sor\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  auto trace = SorTestFullTrace();
  const int32_t status = trace->WriteToFile(path, "wb");
  if (status != SorStatusOk) {
    std::fprintf(stderr, "sor_make_full_trace: cannot write %s (status %d)\n", path, status);
    return 1;
  }
  if (!damaged)
    return 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int64_t at = MiddleOfDataPoints(*trace);
  if (at < 0 || at >= static_cast<int64_t>(bytes.size())) {
    std::fprintf(stderr, "sor_make_full_trace: no data points to damage\n");
    return 1;
  }
  bytes[static_cast<size_t>(at)] ^= 0x10;
  if (!win::WriteFileReplacing(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "sor_make_full_trace: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
