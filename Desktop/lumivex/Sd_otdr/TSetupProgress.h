// What the measurement shows of the automatic setup: the steps of the
// probe measurements, the setup's end, and the warning of a bad fibre
// connection kept for the end of the sequence. The setup window is one.
#pragma once

class TSetupProgress {
public:
  virtual ~TSetupProgress() = default;

  // A probe measured: the bar moves on by steps.
  virtual void AdvanceSetup(int steps) = 0;
  // The setup is over; a bad connection keeps the warning for later.
  virtual void EndSetup(bool badConnection) = 0;
  // The measurement itself began.
  virtual void HideSetup() = 0;
  // The sequence is over: a kept warning is shown, once.
  virtual void ShowKeptWarning() = 0;
};
