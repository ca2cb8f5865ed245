// Connecting to the instrument off the user-interface thread: the link
// library named by the port configuration, the port, the identification
// and the measurement module's initialisation, each step ending the
// sequence with its state when it fails.
#pragma once

#include "vcl/TThread.h"

class TOTDR;

class TDeviceConnectionThread : public vcl::TThread {
public:
  explicit TDeviceConnectionThread(TOTDR* instrument);
  ~TDeviceConnectionThread() override;

  // Unless terminated: the state text first, then the status (1 success,
  // 2 failure), so that a reader who sees the status sees the whole text.
  void Finish(int status, int state);

protected:
  void Execute() override;

private:
  TOTDR* instrument_;
};
