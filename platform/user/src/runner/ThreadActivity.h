// Whether a thread of this process is at work, as the host's scheduler sees
// it: the virtual clock does not run ahead of a worker that is still busy.
#pragma once

#include <vector>

#include "win/types.h"

namespace win::user::detail {

// True when a thread of the process other than the caller and `except` is
// running or ready to run (or in an uninterruptible wait of the host), not
// blocked in a wait.
bool OtherThreadRuns(const std::vector<DWORD>& except);

}  // namespace win::user::detail
