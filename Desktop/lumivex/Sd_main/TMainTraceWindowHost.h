// The main window as the host of its trace windows.
#pragma once

#include "Opentraces/TTraceWindowHost.h"

// Implements the trace windows' host interface on top of TfrmMain, which a forward declaration
// covers because only a reference is held.
class TfrmMain;

class TMainTraceWindowHost : public TTraceWindowHost {
public:
  // TfrmMain's constructor passes itself here while still being built, so this may store the
  // reference but must not call anything on it.
  explicit TMainTraceWindowHost(TfrmMain& main) : Main(main) {}

  TOpenTraces& OpenTraces() override;
  TRefPreferences& Preferences() override;
  TViewColors& ViewColors() override;
  vcl::TImageList* EventImages() override;
  const std::array<double, 3>& TemperatureThresholds() override;
  TAlertPlayer* AlertPlayer() override;
  int WavelengthStepIndex() override;
  TModuleFiles* Files() override;
  bool SpreadsheetExportEnabled() override;
  void ExportToSpreadsheet(TSorData* data, const vcl::UnicodeString& target) override;
  bool NameWasSaved() override;
  void NoteNameSaved() override;
  TOTDR* Instrument() override;
  bool IsActiveWindow(const vcl::TForm* window) override;
  TfrmChild* WindowBehind() override;
  bool IsClosing() override;
  void SetTitle(const vcl::UnicodeString& fileName) override;
  void RegimeChanged(int regime) override;
  void ResetActiveControl() override;
  void ShowShiftWindow() override;
  TfrmCloseConfirm* CloseConfirm() override;
  bool NoToAllGiven() override;
  void GiveNoToAll() override;
  void WindowClosed(TfrmChild* window) override;
  void WindowDestroyed(TfrmChild* window) override;

private:
  // Not owned: the main window owns this host through windowHost_, so the reference must not be
  // used once that window is gone.
  TfrmMain& Main;
};
