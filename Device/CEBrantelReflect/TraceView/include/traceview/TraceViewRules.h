// The rules of the main trace view that stand apart from its windows: the
// base name in the save question, the next visible trace, the no-fibre test,
// the regime key's picture and the restarts of live mode after errors.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CRefList;
class TSorData;

// The name of a measured trace without its wavelength and one delimiter
// before it, each only when it is there: "01_Изм_1550" with 1550 gives
// "01_Изм", "Trace1550" gives "Trace", "a_1310" with 1550 stays.
CString MeasurementBaseName(const CString& name, int wavelength);
// The visible trace after the active one, else the first visible one before
// it; -1 when there is none but the active one.
int NextVisibleTrace(const CRefList& list);
// Fewer than two key events, or two whose loss markers meet in one point,
// are no fibre.
bool TraceHasRealEvents(const TSorData& data);
// The regime key's picture for a regime 1..5; fatal for another.
UINT RegimeKeyBitmap(int regime);

// Live mode measures again after an error. Only the failed run's own trace
// makes way for the repeated one, and errors that come back at once end the
// repetition.
class CLiveModeRestart {
public:
  static constexpr int kMaxRestartsInRow = 3;

  void RunStarted(int32_t run) { currentRun = run; }
  void RunFailed() { failedRun = currentRun; }
  // A run that ended normally clears the count.
  void RunFinished() { restartsInRow = 0; }
  // At the restart: true when one more may start (it is counted).
  bool TakeRestart();
  // The index of the list's last trace when the failed run made it, else -1.
  int TraceToReplace(const CRefList& list) const;
  int RestartsInRow() const { return restartsInRow; }

private:
  int32_t currentRun = -1;
  int32_t failedRun = -1;
  int restartsInRow = 0;
};
