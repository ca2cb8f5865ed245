// Fatal checks of the plot layer: the failed expression, the file and the
// line go to the error stream and the process ends with exit code 1.
#pragma once

namespace treport {
[[noreturn]] void PlotAssertFailed(const char* expression, const char* file, int line);
}  // namespace treport

#define PLOT_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::treport::PlotAssertFailed(#expr, __FILE__, __LINE__))
