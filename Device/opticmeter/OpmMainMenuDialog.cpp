/*
 * Runs the modeless strip of function keys laid over a power meter screen. Key notifications all
 * lead to RunCommand, which hides the strip, carries out the command and hands the focus back to
 * the parent. The first key has three variants sharing one command; the auto-save setting and the
 * running flag decide which is shown and what it does. Auto-save state is global to this file, so
 * it outlives a strip and is seen by the next one.
 */
#include "OpmMainMenuDialog.h"

#include "OPMDialog.h"
#include "OPMFileSystemDialog.h"
#include "OpticmeterContext.h"
#include "OpticmeterDeviceManager.h"
#include "OpticmeterParamDialog.h"
#include "OpticmeterResources.h"
#include "PMDocument.h"
#include "ResultFileDialog.h"
#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKeyFactory.h"

namespace {

constexpr const char* kAssertSource = "OpmMainMenuDialog.cpp";
constexpr const char16_t* kAutoSaveValue = u"Opticmeter_AutoSave";
constexpr const char16_t* kAutoSaveIndexValue = u"Opticmeter_AutoSaveIndex";
constexpr COLORREF kBackground = RGB(50, 138, 127);
constexpr COLORREF kTextColour = RGB(0, 0, 128);

// Periodic saving belongs to the process, not to one strip.
UINT_PTR autoSaveTimer = 0;
// Changes together with the timer identifier: the save command sets both and StopAutoSave clears
// both.
bool autoSaveRunning = false;

}  // namespace

BEGIN_MESSAGE_MAP(COpmMainMenuDialog, CMenuDialog)
ON_WM_CTLCOLOR()
ON_NOTIFY_REFLECT(COpmMainMenuDialog::kTableCommand, &COpmMainMenuDialog::OnTableKey)
ON_NOTIFY_REFLECT(COpmMainMenuDialog::kSaveCommand, &COpmMainMenuDialog::OnSaveKey)
ON_NOTIFY_REFLECT(COpmMainMenuDialog::kParametersCommand, &COpmMainMenuDialog::OnParametersKey)
ON_NOTIFY_REFLECT(COpmMainMenuDialog::kFileCommand, &COpmMainMenuDialog::OnFileKey)
END_MESSAGE_MAP()

COpmMainMenuDialog::COpmMainMenuDialog(CPMDialog* parent) : CMenuDialog(IDD_OPM_MAIN_MENU, parent), parent(parent)
{
  backgroundBrush.CreateSolidBrush(kBackground);
}

COpmMainMenuDialog::~COpmMainMenuDialog()
{
  tableKey = saveValueKey = parametersKey = fileKey = startAutoSaveKey = stopAutoSaveKey = nullptr;
}

BOOL COpmMainMenuDialog::Create(UINT templateId, CWnd* parentWindow)
{
  // OnInitDialog positions the strip through GetParent, so a parent is required.
  FATAL_ASSERT(parentWindow);
  return CDialog::Create(templateId, parentWindow);
}

INT_PTR COpmMainMenuDialog::DoModal()
{
  FATAL_ASSERT_TEXT(false, "false && \"This dialog shouldn't be used in modal state\"");
  return IDCANCEL;
}

BOOL COpmMainMenuDialog::OnInitDialog()
{
  CMenuDialog::OnInitDialog();
  button1005.SubclassDlgItem(IDC_OPM_BUTTON_1005, this);
  button1005.LoadBitmaps(IDB_OPM_BUTTON_554);
  button1005.ShowWindow(SW_HIDE);
  button1006.SubclassDlgItem(IDC_OPM_BUTTON_1006, this);
  button1006.LoadBitmaps(IDB_OPM_BUTTON_587);
  button1006.ShowWindow(SW_HIDE);
  CreateCommonFont(captionFont, 14, 700);
  CWnd* autoTestStatic = GetDlgItem(IDC_OPM_AUTOTEST);
  FATAL_ASSERT(autoTestStatic);
  autoTestStatic->SetFont(&captionFont);
  CString autoTestString;
  FATAL_ASSERT(autoTestString.LoadString(IDS_STRING_AUTOTEST));
  autoTestStatic->SetWindowText(autoTestString);
  autoTestStatic->ShowWindow(SW_HIDE);
  layouter.Init(this);
  // The window rectangle is in screen coordinates while a child is moved in its parent's client
  // coordinates. The strip is widened to the full screen, and the layout is redone because the
  // layouter was set up at the template's width.
  CRect rect;
  GetWindowRect(&rect);
  GetParent()->ScreenToClient(&rect);
  MoveWindow(rect.left, rect.top, ::GetSystemMetrics(SM_CXSCREEN), rect.Height(), FALSE);
  GetLayouter().Relayout();
  // The strip starts without claiming the focus; ShowMenu takes it when the strip is shown.
  return FALSE;
}

// Transparent text mode lets the returned brush show behind the letters. The brush is a member
// because Windows uses the handle after this handler returns.
HBRUSH COpmMainMenuDialog::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor)
{
  if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_STATIC) {
    pDC->SetTextColor(kTextColour);
    pDC->SetBkMode(TRANSPARENT);
  }
  return static_cast<HBRUSH>(backgroundBrush.GetSafeHandle());
}

// Six keys are created but only four are placed. The unused save variants stay registered with the
// bar, ready for ShowMenu to swap in.
MenuKeys COpmMainMenuDialog::CreateMenuKeys()
{
  CMenuCtrl& bar = GetMenuCtrl();
  tableKey = bar.AddKey(CreateMainMenuKey(kTableCommand, IDB_OPM_KEY_TABLE));
  saveValueKey = bar.AddKey(CreateMainMenuKey(kSaveCommand, IDB_OPM_KEY_SAVE_VALUE));
  parametersKey = bar.AddKey(CreateMainMenuKey(kParametersCommand, IDB_OPM_KEY_PARAMETERS));
  fileKey = bar.AddKey(CreateMainMenuKey(kFileCommand, IDB_OPM_KEY_FILE));
  startAutoSaveKey = bar.AddKey(CreateMainMenuKey(kSaveCommand, IDB_OPM_KEY_START_AUTOSAVE));
  stopAutoSaveKey = bar.AddKey(CreateMainMenuKey(kSaveCommand, IDB_OPM_KEY_STOP_AUTOSAVE));
  return {WantedF1Key(), tableKey, fileKey, parametersKey};
}

// With auto-save off, the key saves a single value; with it on, the key offers stop while saving
// runs and start otherwise.
CMenuKey* COpmMainMenuDialog::WantedF1Key() const
{
  if (!GetAutoSave())
    return saveValueKey;
  return autoSaveRunning ? stopAutoSaveKey : startAutoSaveKey;
}

// Puts the right variant in the first slot before the strip is used. After auto-save starts, for
// example, the start key is still current and is replaced by the stop key. RunCommand hides the
// strip before changing the state, so the swap happens at the next call.
void COpmMainMenuDialog::ShowMenu(bool show)
{
  ShowWindow(show ? SW_SHOW : SW_HIDE);
  CMenuKey* wanted = WantedF1Key();
  for (CMenuKey* variant : {saveValueKey, startAutoSaveKey, stopAutoSaveKey})
    if (variant != wanted && variant != nullptr && IsCurrentMenuKey(variant))
      ReplaceMenuKey(variant, wanted);
  // Only the stacking order changes here; position and size are left alone.
  if (show) {
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus();
  }
}

void COpmMainMenuDialog::HideAndFocusParent()
{
  ShowMenu(false);
  if (parent != nullptr)
    parent->SetFocus();
}

BOOL COpmMainMenuDialog::OnTabKey()
{
  HideAndFocusParent();
  return TRUE;
}

BOOL COpmMainMenuDialog::OnEscapeKey()
{
  HideAndFocusParent();
  return TRUE;
}

bool COpmMainMenuDialog::GetAutoSave() { return GetOpticmeterSettings().QueryBool(kAutoSaveValue).value_or(false); }

UINT COpmMainMenuDialog::GetAutoSavePeriod()
{
  const int index = GetOpticmeterSettings().QueryInt(kAutoSaveIndexValue).value_or(0);
  // A missing or out-of-range index selects the first period.
  return kAutoSavePeriods[index >= 0 && index < kAutoSavePeriodsNum ? index : 0];
}

bool COpmMainMenuDialog::IsAutoSaveRunning() { return autoSaveRunning; }

void COpmMainMenuDialog::StopAutoSave()
{
  // The timer belongs to no window, so it is killed by the identifier that SetTimer returned; zero
  // means there is none.
  if (autoSaveTimer != 0)
    ::KillTimer(nullptr, autoSaveTimer);
  autoSaveTimer = 0;
  autoSaveRunning = false;
}

// Called from the message loop of the thread that set the timer, so saving depends on that thread
// dispatching messages. The setting is read again at each tick, which is how switching it off in
// the parameters ends a running timer.
void CALLBACK COpmMainMenuDialog::AutoSaveTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
  if (!GetAutoSave())
    StopAutoSave();
  else
    autoSaveRunning = true;
  GetOpticmeterDocument().AddCurrentResult();
}

// Hides the strip first so the command's dialog does not open beneath it. A parent that is not the
// full power meter screen is told to close; EndDialog only marks it, and its modal loop ends after
// this call returns.
void COpmMainMenuDialog::RunCommand(UINT command)
{
  HideAndFocusParent();
  COPMDialog* screen = dynamic_cast<COPMDialog*>(parent);
  if (screen == nullptr && parent != nullptr)
    parent->EndDialog(IDCANCEL);
  CWnd* owner = parent;
  switch (command) {
  case kParametersCommand:
    RunOpticmeterParamDialog(GetOpticmeterSettings(), owner);
    break;
  case kFileCommand:
    ShowResultFilesDialog(GetOpticmeterDocument(), owner);
    break;
  case kSaveCommand:
    // Three cases share the command: start when auto-save is on but idle, add one result when it
    // is off, stop when it is running. Starting saves nothing at once; the first result comes
    // after one full period.
    if (GetAutoSave() && !autoSaveRunning) {
      autoSaveRunning = true;
      autoSaveTimer = ::SetTimer(nullptr, 0, GetAutoSavePeriod(), &COpmMainMenuDialog::AutoSaveTimerProc);
    } else if (!GetAutoSave()) {
      GetOpticmeterDocument().AddCurrentResult();
    } else {
      StopAutoSave();
    }
    break;
  case kTableCommand: {
    OpticmeterDeviceManager* manager = GetOpticmeterDeviceManager();
    FATAL_ASSERT_TEXT(manager, "opticmeterDeviceManager.get()");
    QdOPMMeter* meter = manager->GetOpmMeter();
    // The meter pauses while the table is open, except during auto-save, which goes on adding
    // results.
    const bool pause = meter != nullptr && !(GetAutoSave() && autoSaveRunning);
    if (pause)
      meter->Stop();
    RunResultFileDialog(GetOpticmeterDocument(), owner);
    if (pause) {
      Sleep(1000);
      meter->Start();
    }
    break;
  }
  default:
    break;
  }
  if (parent != nullptr) {
    // The dialogs give the focus back to the hidden strip: the screen takes it.
    parent->SetActiveWindow();
    parent->SetFocus();
    parent->UpdateCaption();
  }
}

void COpmMainMenuDialog::OnTableKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunCommand(kTableCommand);
}

// The save, start and stop keys all arrive here, and RunCommand tells them apart by the auto-save
// state, not by the key.
void COpmMainMenuDialog::OnSaveKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunCommand(kSaveCommand);
}

void COpmMainMenuDialog::OnParametersKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunCommand(kParametersCommand);
}

void COpmMainMenuDialog::OnFileKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunCommand(kFileCommand);
}
