// Prints a trace file as the text dump of the blocks it holds, with the
// checksum verdict and what the reader changes on its way to the model.
//   sordump FILE.sor
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "SorBlockPlacement.h"
#include "SorFileDump.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "toolcli/InputFile.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"sordump",
                              "FILE.sor",
                              "Prints the blocks a trace file holds, its checksum verdict and what the reader changes.",
                              {},
                              "sordump link.sor",
                              1,
                              1,
                              "FILE.sor"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const char* const path = args.Operands()[0].c_str();
  std::vector<uint8_t> bytes;
  // INT32_MAX is the largest size that the cast for LoadView below can carry.
  if (int error = 0; !toolcli::ReadInputFile(path, bytes, error, INT32_MAX)) {
    std::fprintf(stderr, "sordump: cannot open %s: %s\n", path, std::strerror(error));
    return 1;
  }
  TSorData trace;
  int32_t status = SorStatusOk;
  // Kept apart from the status, which is still SorStatusOk when Read throws before it can be
  // fetched.
  bool aborted = false;
  TSorFile stream("m");
  try {
    stream.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
    trace.Read(stream);
    status = stream.GetStatus();
  } catch (...) {
    aborted = true;
  }
  // What was read is shown even when the file is damaged.
  DumpFileAsHeld(trace, stdout);
  // A warning only: a checksum that does not fit leaves the exit code as it is.
  if (const std::string warning = trace.ReadChecksum.Warning(); !warning.empty())
    std::fprintf(stderr, "sordump: %s: warning: %s\n", path, warning.c_str());
  if (aborted) {
    const std::string why = stream.GetFailureText();
    std::fprintf(stderr, "sordump: %s: %s, read aborted\n", path,
                 why.empty() ? "impossible count in the file" : why.c_str());
    return 1;
  }
  // Past this point the read ended normally, so the Map's list is complete enough to be checked
  // against the bytes.
  if (status != SorStatusOk) {
    std::fprintf(stderr, "sordump: %s: read ended with status %d\n", path, status);
    return 1;
  }
  std::vector<SorListedBlock> listed;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = trace.Map->Entries.At(i);
    // A negative size becomes 0, which the placement check skips without moving its offset. Cast
    // directly, -1 would turn into a huge unsigned size and throw off every block after it.
    listed.push_back({entry->BlockId.c_str(), entry->Size < 0 ? 0u : static_cast<uint64_t>(entry->Size)});
  }
  // A negative MapSize is raised to 0 for the same reason. The check runs after the dump, so a
  // file with a misplaced block is still printed, but the exit code is 1.
  const std::string misplaced =
      FirstMisplacedBlock(bytes, trace.Map->RevisionNo, static_cast<uint64_t>(std::max(trace.Map->MapSize, 0)), listed);
  if (!misplaced.empty()) {
    std::fprintf(stderr, "sordump: %s: the block %s is not where the Map places it\n", path, misplaced.c_str());
    return 1;
  }
  return 0;
}
