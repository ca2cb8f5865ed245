#include "PlotAssert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace treport {

void PlotAssertFailed(const char* expression, const char* file, int line)
{
  // A library that only draws into memory has no window to show this in: the
  // text goes to the error stream, which the debugger output also reaches.
  const std::string text =
      std::string(expression) + "\nFile: " + file + "\nLine: " + std::to_string(line) + "\nApplication will be closed";
  std::fprintf(stderr, "Unrecoverable error: %s\n", text.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace treport
