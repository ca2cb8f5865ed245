// Checks of programming errors: a failed one reports the expression, the
// source file and the line, and ends the process. Active in every build.
#pragma once

namespace rengine {

[[noreturn]] void ReportAssert(const char* expression, const char* file, int line);

}  // namespace rengine

#define RENGINE_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::rengine::ReportAssert(#expr, __FILE__, __LINE__))
