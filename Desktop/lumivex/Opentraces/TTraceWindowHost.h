// What a trace window asks of the program around it: the open traces it
// shares with the other windows and the event table, the settings it is
// shown and saved with, the file, spreadsheet and instrument services, and
// the frame that holds the windows. The main window gives one to each.
#pragma once

#include <array>

#include "vcl/UnicodeString.h"

class TAlertPlayer;
class TModuleFiles;
class TOTDR;
class TOpenTraces;
class TRefPreferences;
class TSorData;
class TViewColors;
class TfrmChild;
class TfrmCloseConfirm;
namespace vcl {
class TImageList;
class TForm;
}  // namespace vcl

class TTraceWindowHost {
public:
  virtual ~TTraceWindowHost() = default;

  virtual TOpenTraces& OpenTraces() = 0;

  // Settings.
  virtual TRefPreferences& Preferences() = 0;
  virtual TViewColors& ViewColors() = 0;
  virtual vcl::TImageList* EventImages() = 0;
  // The temperature thresholds drawn on temperature traces.
  virtual const std::array<double, 3>& TemperatureThresholds() = 0;
  virtual TAlertPlayer* AlertPlayer() = 0;
  // The place of the next trace of a multi-wavelength measurement.
  virtual int WavelengthStepIndex() = 0;

  // Files, the spreadsheet copy of saved traces, the instrument.
  virtual TModuleFiles* Files() = 0;
  virtual bool SpreadsheetExportEnabled() = 0;
  virtual void ExportToSpreadsheet(TSorData* data, const vcl::UnicodeString& target) = 0;
  // A name was saved during this run: Save As may propose the next number.
  virtual bool NameWasSaved() = 0;
  virtual void NoteNameSaved() = 0;
  virtual TOTDR* Instrument() = 0;

  // The frame.
  virtual bool IsActiveWindow(const vcl::TForm* window) = 0;
  // The trace window just behind the active one; null without one.
  virtual TfrmChild* WindowBehind() = 0;
  virtual bool IsClosing() = 0;
  virtual void SetTitle(const vcl::UnicodeString& fileName) = 0;
  virtual void RegimeChanged(int regime) = 0;
  virtual void ResetActiveControl() = 0;
  // The one trace shift window, not modal.
  virtual void ShowShiftWindow() = 0;
  // Closing: the save question, the "no to all" answer that spares the
  // other windows the question, the window closed, the window gone.
  virtual TfrmCloseConfirm* CloseConfirm() = 0;
  virtual bool NoToAllGiven() = 0;
  virtual void GiveNoToAll() = 0;
  virtual void WindowClosed(TfrmChild* window) = 0;
  virtual void WindowDestroyed(TfrmChild* window) = 0;
};
