#include "rengine/ReportAssert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rengine {

// The engine runs without a window system: no message box, the text goes to
// the error stream (the debugger output of this platform) and the process ends.
void ReportAssert(const char* expression, const char* file, int line)
{
  std::string message = std::string(expression ? expression : "") + "\n" + "File: " + (file ? file : "") + "\n" +
                        "Line:" + std::to_string(line) + "\n" + "Application will be closed";
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace rengine
