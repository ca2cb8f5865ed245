/*
 * Base of the meter screen that owns the main menu and keeps it at the bottom edge of the display.
 * The menu is created in OnInitDialog; PlaceMainMenu and the destructor require it to exist.
 */
#include "PMDialog.h"

#include "OpmMainMenuDialog.h"
#include "OpticmeterContext.h"
#include "OpticmeterDeviceManager.h"
#include "OpticmeterResources.h"
#include "PMDocument.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "PMDialog.cpp";
}

CPMDialog::CPMDialog(UINT templateId, CWnd* parent) : CBaseDialog(templateId, parent) {}

CPMDialog::~CPMDialog()
{
  FATAL_ASSERT(mainMenuDialog);
  // The window is destroyed while its C++ object is still complete, so its handlers can run during
  // the teardown.
  if (mainMenuDialog->GetSafeHwnd() != nullptr)
    mainMenuDialog->DestroyWindow();
  mainMenuDialog.reset();
}

BOOL CPMDialog::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  mainMenuDialog = std::make_unique<COpmMainMenuDialog>(this);
  mainMenuDialog->Create(IDD_OPM_MAIN_MENU, this);
  PlaceMainMenu();
  return FALSE;
}

void CPMDialog::PlaceMainMenu()
{
  FATAL_ASSERT(mainMenuDialog);
  CRect rect;
  mainMenuDialog->GetWindowRect(&rect);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  // On a screen 480 high, a menu 60 high is placed at y = 420.
  mainMenuDialog->MoveWindow(0, screenHeight - rect.Height(), rect.Width(), rect.Height(), TRUE);
}

CString CPMDialog::CaptionText()
{
  const CString name = GetOpticmeterDocument().GetFileName();
  return name.IsEmpty() ? CString(u"No files") : name;
}

void CPMDialog::UpdateCaption() { SetBatteryBarFileName(CaptionText()); }

BOOL CPMDialog::OnTabKey()
{
  OpticmeterDeviceManager* manager = GetOpticmeterDeviceManager();
  FATAL_ASSERT_TEXT(manager, "opticmeterDeviceManager");
  // Without a power meter the key is reported as not handled. With one it is consumed even while
  // the menu is disabled.
  if (manager->GetOpmMeter() == nullptr)
    return FALSE;
  if (mainMenuKeyEnabled && mainMenuDialog)
    mainMenuDialog->ShowMenu(true);
  return TRUE;
}
