// The main window's words that the instrument link's worker threads read
// or that its user-interface handlers change while a worker runs.
#pragma once

#include <atomic>

struct TInstrumentLinkFlags {
  std::atomic<bool> Connected{false};
  std::atomic<bool> Measuring{false};
  // Cleared while light from outside is in the fibre: measurements are
  // then refused.
  std::atomic<bool> NoExternalSignal{true};
};
