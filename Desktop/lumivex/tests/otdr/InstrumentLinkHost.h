// The main window's part in the instrument link, for the tests and the
// host program: a new instrument for every connection attempt, the
// connection window, the parameter file written after a connection, the
// power polling and the two small windows.
#pragma once

#include <memory>

#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TInstrumentLinkFlags.h"
#include "Sd_otdr/TPowerMeasure.h"
#include "Sd_otdr/TfrmConnection.h"
#include "Sd_otdr/TfrmPowerMeas.h"
#include "Sd_otdr/TfrmProgress.h"
#include "Vcl_util/TOTDR.h"

class InstrumentLinkHost {
public:
  // programFolder as the program names it, with its final separator.
  explicit InstrumentLinkHost(const TString& programFolder);
  ~InstrumentLinkHost();

  // Stops polling, replaces the instrument and starts its connection.
  TOTDR& BeginConnect();
  // What the main window does with the connection window's result.
  void EndConnect(int modalResult);
  // BeginConnect, the window shown modally, EndConnect; the modal result.
  int Connect();
  // The parameter set of the connected instrument into the FMEAS file;
  // the ini layer's save result.
  int WriteParameterFile();
  // When the instrument is initialised and service 15 answers.
  bool StartPowerPolling();
  void StopPowerPolling();
  // The power meter's menu action: the reading in service mode.
  void ShowPowerMeter();

  TString ProgramFolder;
  std::unique_ptr<TOTDR> Instrument;
  TInstrumentLinkFlags Flags;
  std::unique_ptr<lumivex::TArrayParameters> Parameters;
  std::unique_ptr<TfrmPowerMeas> PowerWindow;
  std::unique_ptr<TfrmProgress> ProgressWindow;
  std::unique_ptr<TPowerMeasure> Power;
  std::unique_ptr<TfrmConnection> ConnectionWindow;
};
