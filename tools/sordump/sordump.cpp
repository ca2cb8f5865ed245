// Prints a trace file as the text dump of its blocks.
//   sordump FILE.sor
#include <cstdio>
#include <exception>
#include <new>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: sordump FILE.sor\n");
    return 2;
  }
  TSorFile stream("rb", argv[1]);
  if (stream.GetStatus() == SorStatusOpenFailed) {
    std::fprintf(stderr, "sordump: cannot open %s\n", argv[1]);
    return 1;
  }
  TSorData trace;
  int32_t status = SorStatusOk;
  bool aborted = false;
  try {
    trace.Read(stream);
    status = stream.GetStatus();
  } catch (const std::bad_alloc&) {
    aborted = true;
  } catch (...) {
    aborted = true;
  }
  // What was read is shown even when the file is damaged.
  trace.Dump(stdout);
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
