// Writes a trace that carries every block the model knows, the fixture of
// the dump check.
//   sor_make_full_trace FILE.sor
#include <cstdio>

#include "../../sor/tests/SorFullTrace.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: sor_make_full_trace FILE.sor\n");
    return 2;
  }
  auto trace = SorTestFullTrace();
  const int32_t status = trace->WriteToFile(argv[1], "wb");
  if (status != SorStatusOk) {
    std::fprintf(stderr, "sor_make_full_trace: cannot write %s (status %d)\n", argv[1], status);
    return 1;
  }
  return 0;
}
