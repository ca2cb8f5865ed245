// Polls the optical power at the OTDR port through the measurement
// module's service 15: light from outside locks OTDR measurements and
// shows the warning; in service mode the reading itself is shown and the
// zero level can be calibrated.
#pragma once

#include "utility/TString.h"
#include "vcl/TThread.h"

class TOTDR;
class TfrmPowerMeas;
struct TInstrumentLinkFlags;

class TPowerMeasure : public vcl::TThread {
public:
  TPowerMeasure(bool CreateSuspended, TfrmPowerMeas* window, TOTDR* instrument, TInstrumentLinkFlags* flags);
  ~TPowerMeasure() override;

  // On the user-interface thread, with the reading of Value and ModeWord.
  void Show();

  TString Key;  // "oPW_" + the unit's OMSN
  TOTDR* Instrument;
  TfrmPowerMeas* Window;
  TInstrumentLinkFlags* Flags;
  int Value = 0;     // 0.001 dBm
  int ModeWord = 0;  // 1 normal, -1 linear; the photodiode index while shown

protected:
  void Execute() override;

private:
  TString ThresholdsFile() const;
};
