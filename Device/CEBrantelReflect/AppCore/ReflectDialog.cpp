#include "appcore/ReflectDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "ReflectDialog";
}

IMPLEMENT_DYNAMIC(CReflectDialog, CBaseDialog)

BEGIN_MESSAGE_MAP(CReflectDialog, CBaseDialog)
ON_MESSAGE(CReflectDialog::kLiveFiberStartedMessage, &CReflectDialog::OnLiveFiberStarted)
ON_MESSAGE(CReflectDialog::kLiveFiberStoppedMessage, &CReflectDialog::OnLiveFiberStopped)
END_MESSAGE_MAP()

CReflectDialog::CReflectDialog(UINT templateId, CWnd* parent, CCEMorvikReflectDoc& document)
    : CBaseDialog(templateId, parent), document(document)
{
  // Without a touch screen nobody can tap the exit cross.
  if (!GetAppConfiguration().IsTouchPresent())
    GetBatteryBar().DisableCloseButton();
}

CReflectDialog::~CReflectDialog()
{
  // A screen used without a window (the template editor's silent set-up)
  // never made its bar.
  if (mainMenuDialog && mainMenuDialog->m_hWnd != nullptr)
    mainMenuDialog->DestroyWindow();
  mainMenuDialog.reset();
  registrations.Clear();
}

BOOL CReflectDialog::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  CreateMainMenu();
  // The live-fibre detector comes with the device manager; until one runs
  // the mark stays off and nothing is registered.
  SetLiveFiberMark(false);
  return FALSE;
}

void CReflectDialog::CreateMainMenu()
{
  mainMenuDialog = std::make_unique<CMainMenuDialog>(this, document);
  FATAL_ASSERT(mainMenuDialog->Create(IDD_MAIN_MENU, this));
  CRect bar;
  mainMenuDialog->GetWindowRect(&bar);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  mainMenuDialog->MoveWindow(0, screenHeight - bar.Height(), bar.Width(), bar.Height(), TRUE);
}

CMainMenuDialog& CReflectDialog::GetMainMenuDialog() const
{
  FATAL_ASSERT(mainMenuDialog);
  return *mainMenuDialog;
}

BOOL CReflectDialog::PreTranslateMessage(MSG* pMsg)
{
  const BOOL result = CBaseDialog::PreTranslateMessage(pMsg);
  // The key still reaches the application object, which starts the measurement.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9)
    EndModalLoop(IDCANCEL);
  return result;
}

BOOL CReflectDialog::OnTabKey()
{
  GetMainMenuDialog().ShowMenu(true);
  return TRUE;
}

void CReflectDialog::UpdateCaption()
{
  const CRefList& refs = document.refsList;
  const CString caption = refs.HasVisibleRefs() ? refs.GetActiveRef().GetName() : CString(u"No files");
  if (GetBatteryBar().m_hWnd != nullptr)
    SetBatteryBarFileName(caption);
}

void CReflectDialog::SetLiveFiberMark(bool on)
{
  CBattaryBar& bar = GetBatteryBar();
  bar.SetLiveFiberMark(on);
  if (bar.m_hWnd != nullptr)
    bar.Invalidate(TRUE);
}

LRESULT CReflectDialog::OnLiveFiberStarted(WPARAM, LPARAM)
{
  SetLiveFiberMark(true);
  return 0;
}

LRESULT CReflectDialog::OnLiveFiberStopped(WPARAM, LPARAM)
{
  SetLiveFiberMark(false);
  return 0;
}
