/*
 * Runs the Windows printer setup dialog and keeps its device blocks for the life of the process,
 * so the next showing starts from the last settings. The blocks are shared by all dialog objects
 * and guarded by one mutex. CurrentSettings reads the choice from them, or gives defaults before
 * there is one.
 */
#include "vcl/TPrinterSetupDialog.h"

#include <mutex>

#include "win/commdlg.h"
#include "win/heap.h"

namespace vcl {
namespace {

struct Kept {
  std::mutex mutex;
  HGLOBAL devMode = nullptr;
  HGLOBAL devNames = nullptr;
};

Kept& TheSettings()
{
  static Kept kept;
  return kept;
}

}  // namespace

bool TPrinterSetupDialog::Execute(HWND ParentWnd)
{
  Kept& kept = TheSettings();
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = ParentWnd;
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    // The handles are taken out of the shared record while the dialog runs, because PrintDlgW may
    // free or replace them. The lock is not held during the dialog, so CurrentSettings can be
    // called meanwhile and finds defaults.
    pd.hDevMode = kept.devMode;
    pd.hDevNames = kept.devNames;
    kept.devMode = kept.devNames = nullptr;
  }
  pd.Flags = PD_PRINTSETUP;
  DoShow();
  BOOL ok = PrintDlgW(&pd);
  DoClose();
  std::lock_guard<std::mutex> lock(kept.mutex);
  // The blocks stay ours whether or not the dialog was accepted.
  kept.devMode = pd.hDevMode;
  kept.devNames = pd.hDevNames;
  return ok != FALSE;
}

TPrinterSettings TPrinterSetupDialog::CurrentSettings()
{
  Kept& kept = TheSettings();
  std::lock_guard<std::mutex> lock(kept.mutex);
  TPrinterSettings s;
  s.Device = SimulatedPrinterName;
  s.Orientation = DMORIENT_PORTRAIT;
  s.PaperSize = DMPAPER_A4;
  if (!kept.devMode)
    return s;
  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(kept.devMode));
  if (mode) {
    s.Device = UnicodeString(mode->dmDeviceName);
    // dmFields tells which members are valid; an unmarked one keeps its default.
    if (mode->dmFields & DM_ORIENTATION)
      s.Orientation = mode->dmOrientation;
    if (mode->dmFields & DM_PAPERSIZE)
      s.PaperSize = mode->dmPaperSize;
    GlobalUnlock(kept.devMode);
  }
  return s;
}

}  // namespace vcl
