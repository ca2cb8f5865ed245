/*
 * Starts helper programs as separate processes and cleans up after them. The meter and scope
 * programs share one routine that disables the caller's window, shows a progress dialog, waits for
 * the process and returns its exit code, which the caller turns into a message. The bridge runs
 * around the enabling of remote control and is then terminated, while a control panel program is
 * waited for without touching a window. Paths grow from the two folders collected by
 * GetStartedProgramFolders. The meter and the bridge run under the instrument lock, the scope does
 * not.
 */
#include "appcore/StartedPrograms.h"

#include <windows.h>

#include "appcore/ApplicationMembers.h"
#include "appcore/InstrumentLock.h"
#include "appcore/OptionsResources.h"
#include "appcore/ReflectApplication.h"
#include "appcore/RemoteControl.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/WindowsPathUtils.h"
#include "win/process.h"

namespace {
constexpr const char* kAssertSource = "StartedPrograms";
// Exit codes belong to one program each: 1 from the meter means it could not be initialised, while
// 1 from the scope means no scope, so the two sets must not be mixed.
constexpr DWORD kMeterNotInitialised = 1;
constexpr DWORD kNoMeterFound = 2;
constexpr DWORD kNoScope = 1;
constexpr DWORD kBridgeStartPauseMs = 1000;

// Started without a command line, inheriting nothing; the handles are the
// caller's to close.
bool StartProgram(const CString& path, PROCESS_INFORMATION& process)
{
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  process = PROCESS_INFORMATION{};
  return CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != FALSE;
}

// Clearing the structure at the end makes a second call do nothing, and the null tests let it
// accept a structure that no process ever filled.
void CloseProcessHandles(PROCESS_INFORMATION& process)
{
  if (process.hThread != nullptr)
    CloseHandle(process.hThread);
  if (process.hProcess != nullptr)
    CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
}
}  // namespace

StartedProgramFolders GetStartedProgramFolders()
{
  StartedProgramFolders folders;
  folders.moduleFolder = CReflectApplication::GetAppPath();
  folders.storageRoot = GetAppFileSystem().GetFlashFolderPath();
  return folders;
}

// started and exitCode are filled in only after the process has ended. When it can't be started
// the untouched result goes back, so callers must test started before they read the exit code.
ProgramRunResult RunProgramAndWait(CWnd* window, const CString& path)
{
  // Only a window that was in the topmost band goes back into it: a screen
  // made topmost here would cover the boxes it opens later.
  const bool topmost = (window->GetExStyle() & WS_EX_TOPMOST) != 0;
  // A topmost window would stay above the ordinary windows of the started program, so it leaves
  // that band for the run.
  window->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  // The thread blocks below, so the window is disabled to keep out input; it is enabled again
  // whether or not the program started.
  window->EnableWindow(FALSE);
  ProcessingDialogHolder progress;
  CreateEmptyProcessingDialog(progress, window);
  ProgramRunResult result;
  PROCESS_INFORMATION process{};
  if (StartProgram(path, process)) {
    // The wait sits inside the check, so the checked expression must be evaluated in every build.
    // It has no time limit, and the exit code is final only after it.
    FATAL_ASSERT_TEXT(WaitForSingleObject(process.hProcess, INFINITE) != WAIT_FAILED,
                      "WaitForSingleObject( procInfo.hProcess, INFINITE ) != WAIT_FAILED");
    DWORD exitCode = 0;
    FATAL_ASSERT_TEXT(GetExitCodeProcess(process.hProcess, &exitCode),
                      "GetExitCodeProcess( procInfo.hProcess, &exitCode )");
    result.started = true;
    result.exitCode = exitCode;
    CloseProcessHandles(process);
  }
  CloseProcessingDialog(std::move(progress));
  window->EnableWindow(TRUE);
  if (topmost)
    window->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  window->SetFocus();
  return result;
}

CString GetMeterProgramName()
{
  // Opening the driver is the test for a light source. The handle is closed again before the name
  // is returned, so this process does not hold the device while the meter program runs.
  HANDLE lightSource = CreateFileW(u"SOT1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (lightSource == INVALID_HANDLE_VALUE)
    return CString(u"opticmeter.exe");
  CloseHandle(lightSource);
  return CString(u"opticmeter_src.exe");
}

CString GetMeterProgramPath(const StartedProgramFolders& folders)
{
  return CWindowsPathUtils::AppendFileName(folders.moduleFolder, GetMeterProgramName());
}

CString GetScopeProgramPath(const StartedProgramFolders& folders)
{
  return CWindowsPathUtils::AppendRelativePath(folders.storageRoot, CString(u"Software/Reflect/BrantelScope.exe"));
}

bool IsScopeProgramPresent(const StartedProgramFolders& folders)
{
  return CWindowsPathUtils::IsExistentFile(GetScopeProgramPath(folders));
}

bool IsMeterProgramPresent(const StartedProgramFolders& folders)
{
  return CWindowsPathUtils::IsExistentFile(GetMeterProgramPath(folders));
}

CProgramInstrumentLock::CProgramInstrumentLock() : locked_(LockInstrumentServingMessages(INFINITE)) {}

// Unlocks only what the constructor obtained; a failed lock leaves nothing to release.
CProgramInstrumentLock::~CProgramInstrumentLock()
{
  if (locked_)
    InstrumentLock().Unlock();
}

void RunPowerMeterProgram(CWnd* window, const StartedProgramFolders& folders, const std::function<void()>& beforeRun)
{
  // Taken before beforeRun and held until the function returns, so the message boxes below are
  // still shown under it.
  CProgramInstrumentLock lock;
  if (beforeRun)
    beforeRun();
  const ProgramRunResult run = RunProgramAndWait(window, GetMeterProgramPath(folders));
  if (!run.started)
    return;
  if (run.exitCode == kMeterNotInitialised)
    ShowMessageText(CString(u"Power meter can't be initialized"), window);
  else if (run.exitCode == kNoMeterFound)
    ShowMessageText(CString(u"No power meter or light source was found"), window);
}

void RunScopeProgram(CWnd* window, const StartedProgramFolders& folders, const std::function<void()>& beforeRun)
{
  if (beforeRun)
    beforeRun();
  const ProgramRunResult run = RunProgramAndWait(window, GetScopeProgramPath(folders));
  // A scope program that did not start, or that ends with another code, brings up no message.
  if (run.started && run.exitCode == kNoScope)
    ShowMessageById(IDS_SCOPE_NOT_CONNECTED, window);
}

void RunBluetoothBridge(CWnd* window, const StartedProgramFolders& folders, CCEMorvikReflectConfig& config)
{
  CProgramInstrumentLock lock;
  PROCESS_INFORMATION bridge{};
  const bool started =
      StartProgram(CWindowsPathUtils::AppendFileName(folders.moduleFolder, CString(u"otdrnetd.exe")), bridge);
  // Gives the bridge a second to come up before remote control is enabled; without a bridge there
  // is nothing to wait for, and remote control is enabled all the same.
  if (started)
    Sleep(kBridgeStartPauseMs);
  window->SetForegroundWindow();
  EnableRemoteControl(config, true);
  if (started) {
    // The bridge is ended by force and gets no chance to clean up. Its handle is needed for that,
    // so the handles are closed afterwards.
    TerminateProcess(bridge.hProcess, 0);
    CloseProcessHandles(bridge);
  }
}

// The folder and the relative path are joined as they stand, so one of them must bring the
// separator. True means the program ran and ended; its exit code serves only to leave the loop.
bool RunControlPanelProgram(const StartedProgramFolders& folders, const CString& relativePath)
{
  PROCESS_INFORMATION panel{};
  if (!StartProgram(folders.moduleFolder + relativePath, panel))
    return false;
  DWORD exitCode = STILL_ACTIVE;
  do {
    WaitForSingleObject(panel.hProcess, INFINITE);
  } while (!GetExitCodeProcess(panel.hProcess, &exitCode) || exitCode == STILL_ACTIVE);
  CloseProcessHandles(panel);
  return true;
}

void OpenSystemBluetoothPanel()
{
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // With this flag the call hands back a process handle that is ours to close. It can be null even
  // on success, hence the second test below; the panel is not waited for.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"CTLPNL.EXE";
  info.lpParameters = u"CPLMAIN.CPL 9";
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info) && info.hProcess != nullptr)
    CloseHandle(info.hProcess);
}
