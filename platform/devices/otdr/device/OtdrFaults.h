// Faults a test can inject into the simulated OTDR. Each counter says how
// many of the next occasions go wrong; it counts down as they do.
#pragma once

#include <cstdint>

struct OtdrFaults {
  // Replies that carry a check word or an acknowledge get a wrong one.
  int32_t badChecks = 0;
  // The next replies lose their last droppedBytes bytes.
  int32_t shortReplies = 0;
  int32_t droppedBytes = 1;
  // The next replies never come (the host sees a time-out).
  int32_t lostReplies = 0;
  // The next WriteFile calls succeed without taking a byte.
  int32_t stalledWrites = 0;
};
