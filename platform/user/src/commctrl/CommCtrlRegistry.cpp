// InitCommonControls(Ex): registers the common control classes of the
// groups asked for, each once per process.
#include "commctrl/CommCtrlRegistry.h"

#include <mutex>

#include "commctrl/Header.h"
#include "commctrl/ListView.h"
#include "commctrl/TabControl.h"
#include "commctrl/ToolTip.h"
#include "commctrl/TreeView.h"
#include "controls/ControlCommon.h"
#include "win/CommCtrlDateTime.h"

namespace win::user::commctrl {
namespace {

// Pairs each common control class with the group bit that asks for it. InitCommonControlsEx walks
// the table, picks the rows whose bit is in the caller's mask and registers those that a lookup
// does not find yet. InitCommonControls does the same with a fixed mask.
struct CommonClass {
  DWORD group;  // ICC_* that registers it
  const char16_t* name;
  WNDPROC proc;
  UINT style;
};

// One row per class; rows of other controls are added beside these.
const CommonClass kClasses[] = {
    {ICC_UPDOWN_CLASS, UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW},
    {ICC_PROGRESS_CLASS, PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW},
    {ICC_BAR_CLASSES, TRACKBAR_CLASSW, TrackBarProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS},
    {ICC_BAR_CLASSES, STATUSCLASSNAMEW, StatusBarProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS},
    {ICC_TREEVIEW_CLASSES, WC_TREEVIEWW, TreeViewProc, CS_DBLCLKS},
    {ICC_LISTVIEW_CLASSES, WC_LISTVIEWW, ListViewProc, CS_DBLCLKS},
    {ICC_LISTVIEW_CLASSES, WC_HEADERW, HeaderProc, CS_DBLCLKS},
    {ICC_TAB_CLASSES, WC_TABCONTROLW, TabControlProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {ICC_TAB_CLASSES, TOOLTIPS_CLASSW, ToolTipProc, CS_SAVEBITS},
    {ICC_LINK_CLASS, WC_LINK, SysLinkProc, CS_HREDRAW | CS_VREDRAW},
    {ICC_DATE_CLASSES, DATETIMEPICK_CLASSW, DateTimePickerProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
};

std::mutex& RegistryLock()
{
  static std::mutex m;
  return m;
}

}  // namespace
}  // namespace win::user::commctrl

extern "C" {

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
  using namespace win::user::commctrl;
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held across both lookup and registration; otherwise two threads could both miss a class, and
  // the second would fail with a duplicate.
  std::lock_guard g(RegistryLock());
  for (const CommonClass& c : kClasses) {
    if (!(picce->dwICC & c.group))
      continue;
    WNDCLASSEXW probe{};
    probe.cbSize = sizeof(probe);
    // A class of this name found by any route, even one that another module registered, counts as
    // present and is left alone.
    if (GetClassInfoExW(nullptr, c.name, &probe))
      continue;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Global, so that windows of any module find the class whatever instance they pass.
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = win::user::controls::kStateBytes;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = c.name;
    // Rows registered before the failure stay, and a later call skips them.
    if (!RegisterClassExW(&wc))
      return FALSE;
  }
  return TRUE;
}

void WINAPI InitCommonControls()
{
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
}

}  // extern "C"
