/*
 * Writes a caught exception's text to stderr and flushes it at once.
 */
#include "ReportgenObjects.h"

#include <cstdio>

namespace reportgen {

void PrintException(const std::exception& e)
{
  std::fprintf(stderr, "C++ exception caught in reportgen library: %s\n", e.what());
  std::fflush(stderr);
}

}  // namespace reportgen
