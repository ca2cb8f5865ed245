// Round values between lo and hi for a ruler, at most about n of them.
#pragma once

#include <vector>

namespace treport {

std::vector<double> ComputeTicks(unsigned n, double lo, double hi);

}  // namespace treport
