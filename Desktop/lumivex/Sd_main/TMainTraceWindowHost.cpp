/*
 * Answers the trace windows' requests out of the main window, keeping no state but the reference
 * to it. Simple queries and notices pass straight through; an export runs as a fixed start,
 * export, stop sequence, and a closing window also has its traces removed from the main window's
 * pages, title and commands.
 */
#include "TMainTraceWindowHost.h"

#include "Ribbonpagehandler/TTracePages.h"
#include "Sd_main/TfrmMain.h"
#include "TfrmChild.h"
#include "TfrmRefShift.h"

using namespace vcl;

TOpenTraces& TMainTraceWindowHost::OpenTraces() { return Main.OpenTraces(); }
TRefPreferences& TMainTraceWindowHost::Preferences() { return Main.Preferences(); }
TViewColors& TMainTraceWindowHost::ViewColors() { return Main.ViewColors(); }
TImageList* TMainTraceWindowHost::EventImages() { return Main.EventImageList; }
const std::array<double, 3>& TMainTraceWindowHost::TemperatureThresholds() { return Main.ThermoThresholds; }
TAlertPlayer* TMainTraceWindowHost::AlertPlayer() { return Main.GetAlertPlayer(); }
int TMainTraceWindowHost::WavelengthStepIndex() { return Main.WavelengthStepIndex(); }
TModuleFiles* TMainTraceWindowHost::Files() { return Main.Files(); }
bool TMainTraceWindowHost::SpreadsheetExportEnabled() { return Main.SpreadsheetExportEnabled(); }

void TMainTraceWindowHost::ExportToSpreadsheet(TSorData* data, const UnicodeString& target)
{
  // The main window keeps a separate spreadsheet program for each calling thread, so these three
  // calls must stay in this order on one thread.
  Main.StartExcel();
  Main.ExportToExcel(data, target);
  Main.StopExcel();
}

bool TMainTraceWindowHost::NameWasSaved() { return Main.NameSaved; }
void TMainTraceWindowHost::NoteNameSaved() { Main.NameSaved = true; }
TOTDR* TMainTraceWindowHost::Instrument() { return Main.Instrument(); }
bool TMainTraceWindowHost::IsActiveWindow(const TForm* window) { return Main.ActiveMDIChild() == window; }

TfrmChild* TMainTraceWindowHost::WindowBehind()
{
  // Index 0 is the front window, so 1 is the next behind it; a lone window, or a neighbour that is
  // no TfrmChild, gives null.
  return Main.MDIChildCount() > 1 ? dynamic_cast<TfrmChild*>(Main.MDIChildren(1)) : nullptr;
}

bool TMainTraceWindowHost::IsClosing() { return Main.IsClosing(); }
void TMainTraceWindowHost::SetTitle(const UnicodeString& fileName) { Main.SetTitle(fileName); }
void TMainTraceWindowHost::RegimeChanged(int regime) { Main.RegimeChanged(regime); }
void TMainTraceWindowHost::ResetActiveControl() { Main.ResetActiveControl(); }
void TMainTraceWindowHost::ShowShiftWindow()
{
  if (Main.TracePages() != nullptr && Main.TracePages()->RefShift != nullptr)
    Main.TracePages()->RefShift->Show();
}

TfrmCloseConfirm* TMainTraceWindowHost::CloseConfirm() { return Main.CloseConfirm(); }
bool TMainTraceWindowHost::NoToAllGiven() { return Main.NoToAll; }
void TMainTraceWindowHost::GiveNoToAll() { Main.NoToAll = true; }

void TMainTraceWindowHost::WindowClosed(TfrmChild* window)
{
  // The last window closing leaves the trace commands off and no title.
  if (Main.MDIChildCount() <= 1) {
    // The closing window is still counted at this point, so a count of 1 means that none will
    // remain.
    Main.EnableTraceControls(false);
    Main.SetTitle(UnicodeString());
  }
  Main.ForgetChildPages(window);
  // A "no to all" lasts until a window has closed, so it does not carry over into a later close.
  Main.NoToAll = false;
}

void TMainTraceWindowHost::WindowDestroyed(TfrmChild* window) { Main.ForgetChild(window); }
