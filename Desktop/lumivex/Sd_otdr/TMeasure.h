// One remote measurement of the connected instrument: the module's step
// function in a loop on this thread, the growing trace shown at each
// update on the user-interface thread, stop requests honoured, and at the
// end the analysis, the share files and what follows a measurement.
// Automatic set-up passes come first when the laser's preset asks for them.
#pragma once

#include "utility/TString.h"
#include "vcl/TThread.h"

class TMeasureHost;
class TOTDR;
class TSorData;

class TMeasure : public vcl::TThread {
public:
  TMeasure(bool CreateSuspended, TMeasureHost* host, TOTDR* instrument);

  // On the user-interface thread.
  void IndicatorOn();
  void ShowProgress();
  void Finish();

  TMeasureHost* Host;
  TOTDR* Instrument;
  TString ShareFolder;
  TString VersionText;  // the program's; empty when it cannot be read
  int Passes = 0;
  int Updates = 0;
  int FinalState = 1;
  int TraceIndex = 0;
  int FullAnalysis = 0;
  int DoBeep = 1;
  int AutomaticSetup = 1;
  int Continuation = 0;
  int TemperaturePlus = 0;
  int AutoZoom = 0;  // set only when another trace window exists

protected:
  void Execute() override;

private:
  void RunPass();
  void FirstUpdate(TSorData* target);
  void MarkSupplier(TSorData* target);
  void AdvanceProgress(TSorData* target);
  void AverageEmbeddedGroupIndex(TSorData* target);
  void ContinueBox(TSorData* target);
  void ZoomLikeThePreviousView();
  bool FinishSetup(TSorData* target);
  void Analyse(TSorData* target);
};
