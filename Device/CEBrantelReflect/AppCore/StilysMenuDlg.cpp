/*
 * A strip of four picture buttons that stand in for keys when the stylus is used. Each tap arrives
 * as a click of a static control and is passed on: to a callback if one is set, to the owner's
 * main menu, or to the owner as a posted Space key. Saving first works out a folder and a name
 * from the last saved path.
 */
#include "appcore/StilysMenuDlg.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/ReflectDialog.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "StilysMenuDlg";

struct StylusButton {
  int control;
  UINT bitmap;
};
// Left to right.
constexpr StylusButton kButtons[CStilysMenuDlg::kButtonCount] = {
    {IDC_STYLUS_NO_ZOOM, IDB_STYLUS_NO_ZOOM},
    {IDC_STYLUS_MENU, IDB_STYLUS_MENU},
    {IDC_STYLUS_CHANGE_MARKER, IDB_STYLUS_CHANGE_MARKER},
    {IDC_STYLUS_SAVE, IDB_STYLUS_SAVE},
};
}  // namespace

IMPLEMENT_DYNAMIC(CStilysMenuDlg, CDialog)

BEGIN_MESSAGE_MAP(CStilysMenuDlg, CDialog)
ON_WM_SIZE()
ON_STN_CLICKED(IDC_STYLUS_NO_ZOOM, &CStilysMenuDlg::OnNoZoom)
ON_STN_CLICKED(IDC_STYLUS_MENU, &CStilysMenuDlg::OnMenu)
ON_STN_CLICKED(IDC_STYLUS_CHANGE_MARKER, &CStilysMenuDlg::OnChangeMarker)
ON_STN_CLICKED(IDC_STYLUS_SAVE, &CStilysMenuDlg::OnSave)
END_MESSAGE_MAP()

CStilysMenuDlg::CStilysMenuDlg(CReflectDialog* owner) : CDialog(IDD, owner), owner(owner) {}

CStilysMenuDlg::~CStilysMenuDlg() = default;

BOOL CStilysMenuDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  for (int i = 0; i < kButtonCount; ++i) {
    CStaticPictureButton& button = buttons[i];
    FATAL_ASSERT(button.SubclassDlgItem(kButtons[i].control, this));
    // The old type bits are cleared first, since the static types are values and not flags that
    // can be combined. Without SS_NOTIFY a static sends no STN_CLICKED and the handlers above
    // would stay silent.
    button.ModifyStyle(SS_TYPEMASK, SS_BITMAP | SS_NOTIFY | SS_CENTERIMAGE);
    button.SetBitmapId(kButtons[i].bitmap);
  }
  return TRUE;
}

void CStilysMenuDlg::OnSize(UINT nType, int cx, int cy)
{
  CDialog::OnSize(nType, cx, cy);
  // Whole pixels only: a width of 319 gives four buttons of 79 and leaves 3 pixels free at the
  // right.
  const int width = cx / kButtonCount;
  for (int i = 0; i < kButtonCount; ++i) {
    // WM_SIZE can arrive before OnInitDialog has attached the buttons.
    if (buttons[i].m_hWnd != nullptr)
      buttons[i].MoveWindow(i * width, 0, width, cy, TRUE);
  }
}

void CStilysMenuDlg::OnNoZoom()
{
  if (wholeTraceZoom)
    wholeTraceZoom();
}

void CStilysMenuDlg::OnMenu()
{
  FATAL_ASSERT(owner);
  CMainMenuDialog& menu = owner->GetMainMenuDialog();
  menu.ShowMenu(!menu.IsWindowVisible());
}

void CStilysMenuDlg::OnChangeMarker()
{
  FATAL_ASSERT(owner);
  // The trace view's Space key changes the active marker.
  owner->PostMessage(WM_KEYDOWN, VK_SPACE, 0);
  // Posted, not sent, so the owner handles press and release in this order after the click handler
  // has returned.
  owner->PostMessage(WM_KEYUP, VK_SPACE, 0);
}

void CStilysMenuDlg::OnSave()
{
  FATAL_ASSERT(owner);
  owner->GetMainMenuDialog().ShowMenu(false);
  const StylusSaveTarget target =
      GetStylusSaveTarget(GetAppConfiguration().GetLastSavedPath(), GetAppFileSystem().GetDataDirectoryPath());
  if (saveRefs)
    saveRefs(target.folder, target.name);
}

StylusSaveTarget GetStylusSaveTarget(const CString& lastSavedPath, const CString& dataDirectory)
{
  // A stored path that is not absolute, or of which nothing exists any more
  // (a removed card), cannot name a folder: the data folder serves then.
  CString path = lastSavedPath;
  if (path.IsEmpty() || !CWindowsPathUtils::IsAbsolutePath(path) ||
      CWindowsPathUtils::GetNearestExistingDirectory(path).IsEmpty())
    path = dataDirectory;
  StylusSaveTarget target;
  target.folder = CWindowsPathUtils::GetNearestExistingDirectory(path);
  // An existing file gives its name without extensions; for any other path, the data folder
  // included, the last component is taken as it is.
  target.name = CWindowsPathUtils::IsExistentFile(path) ? CWindowsPathUtils::GetFileNameWithoutExtensions(path)
                                                        : CWindowsPathUtils::GetLastPathComponent(path);
  return target;
}
