/*
 * Gathers the start-up steps of the panel dialogs and their single-instance lock.
 * RequireResourceLibrary has to succeed before LoadPanelTexts can find its strings in the language
 * library. The lock is a named mutex held through a CSingleLock from TryAcquire until Release or
 * destruction.
 */
#include "panelframe/PanelFrame.h"

#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"
#include "panelframe/FontsUtils.h"
#include "panelframe/ResourcesUtils.h"
#include "win/registry.h"

namespace {

constexpr const char* kAssertSource = "PanelFrame";
constexpr UINT kProgramIcon = 128;
constexpr LPCTSTR kSingleInstanceName = u"panel_clock.exe";
constexpr DWORD kLockWaitMs = 1;

}  // namespace

void RequireResourceLibrary()
{
  FATAL_ASSERT_TEXT(impl::LoadResourceDllAndMakeItCurrent(), "impl::LoadResourceDllAndMakeItCurrent()");
}

void InitPanelDialog(CDialog& dialog, CFont& font, PanelDialogSetup setup)
{
  if (setup.icon) {
    HICON icon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kProgramIcon));
    dialog.SetIcon(icon, TRUE);
    dialog.SetIcon(icon, FALSE);
  }
  dialog.ModifyStyleEx(kCaptionOkButton, 0);
  ApplyPanelFont(dialog, font);
  if (setup.centre)
    dialog.CenterWindow();
}

void LoadPanelTexts(CWnd& dialog, UINT captionId, std::initializer_list<std::pair<int, UINT>> controls)
{
  dialog.SetWindowText(LoadResourceString(captionId));
  for (const auto& [control, text] : controls)
    dialog.SetDlgItemText(control, LoadResourceString(text));
}

void FlushRegistryHives()
{
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    RegFlushKey(root);
}

CPanelSingleInstance::CPanelSingleInstance()
    : mutex_(std::make_unique<CMutex>(FALSE, kSingleInstanceName)), lock_(std::make_unique<CSingleLock>(mutex_.get()))
{}

CPanelSingleInstance::~CPanelSingleInstance() { Release(); }

// Waits 1 ms at most, so a second program gets its false almost at once. After Release the lock is
// gone and the answer stays false.
bool CPanelSingleInstance::TryAcquire() { return lock_ != nullptr && lock_->Lock(kLockWaitMs); }

void CPanelSingleInstance::Release()
{
  if (lock_ != nullptr) {
    lock_->Unlock();
    // The lock points at the mutex and has to go first. The null pointers left behind make the
    // destructor's repeated Release harmless.
    lock_.reset();
  }
  mutex_.reset();
}
