// Prints a trace file as the text dump of the blocks it holds, with the
// checksum verdict and what the reader changes on its way to the model.
//   sordump FILE.sor
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "SorFileDump.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: sordump FILE.sor\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sordump: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TSorData trace;
  int32_t status = SorStatusOk;
  bool aborted = false;
  try {
    TSorFile stream("m");
    stream.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
    trace.Read(stream);
    status = stream.GetStatus();
  } catch (...) {
    aborted = true;
  }
  // What was read is shown even when the file is damaged.
  DumpFileAsHeld(trace, stdout);
  if (const std::string warning = trace.ReadChecksum.Warning(); !warning.empty())
    std::fprintf(stderr, "sordump: %s: warning: %s\n", argv[1], warning.c_str());
  if (aborted) {
    std::fprintf(stderr, "sordump: %s: impossible count in the file, read aborted\n", argv[1]);
    return 1;
  }
  if (status != SorStatusOk) {
    std::fprintf(stderr, "sordump: %s: read ended with status %d\n", argv[1], status);
    return 1;
  }
  return 0;
}
