// The installer's device link: queuing exports that record device steps and
// the worker that runs them once the instrument is connected over the
// remote API, reporting on the installer page's controls.
#include <windows.h>
#include "win/user.h"

#include <memory>

#include "AgentTasks.h"
#include "DeviceAgent.h"
#include "FileTransfer.h"
#include "FontUpdate.h"
#include "LinkTasks.h"
#include "NsisFrame.h"
#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/rapi.h"

namespace {

CopyList& Copies()
{
  static CopyList list;
  return list;
}

TaskRunner& Runner()
{
  static TaskRunner runner;
  static const bool wired = (
      runner.onRunEnd = [] { Copies().Clear(); }, true);
  (void)wired;
  return runner;
}

DeviceAgent& Agent()
{
  static DeviceAgent agent(Runner());
  return agent;
}

FontState& Fonts()
{
  static FontState fonts;
  return fonts;
}

HINSTANCE& Module()
{
  static HINSTANCE module = nullptr;
  return module;
}

HWND PopHandle() { return reinterpret_cast<HWND>(static_cast<intptr_t>(nsis::PopNumber())); }

std::unique_ptr<InstallTask> Task(TaskRoutine run)
{
  auto task = std::make_unique<InstallTask>();
  task->run = std::move(run);
  return task;
}

#define FRAME()                                                   \
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop); \
  (void)extra

// A page-control step that pops its one control into the given field.
template <HWND InstallTask::*Field>
void QueueOnControl(int (*run)(TaskQueue&, size_t, InstallTask&))
{
  auto task = Task(run);
  (*task).*Field = PopHandle();
  Runner().Queue(std::move(task));
}

}  // namespace

NSIS_EXPORT(Load)
{
  FRAME();
  Runner().Clear();
  Copies().Clear();
  // The digest of the agent this installer ships, from the setting beside
  // the plug-in.
  char16_t file[1024] = {};
  if (GetModuleFileNameW(Module(), file, 1024) > 0)
    Agent().ReadSetting(file);
  nsis::PushText("loaded");
}

NSIS_EXPORT(SetActive)
{
  FRAME();
  // A second run while one goes on is refused: it would run the same steps.
  Runner().Start();
}

NSIS_EXPORT(Unload)
{
  FRAME();
  HideInstallationScreenNow(Runner(), Agent());
  // The worker is stopped and has ended before its records go.
  Runner().StopAndWait();
  Runner().Clear();
  CeRapiUninit();
  Runner().connected = false;
}

NSIS_EXPORT(StartWaitForConnection)
{
  FRAME();
  auto task = Task(ConnectTask(Runner()));
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->control3 = PopHandle();
  task->text1 = nsis::PopString();
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(StartWaitForConnectionTimeout)
{
  FRAME();
  auto task = Task(TimedConnectTask(Runner()));
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->control3 = PopHandle();
  task->control4 = PopHandle();
  task->text1 = nsis::PopString();
  task->text2 = nsis::PopString();
  task->extraTexts.push_back(nsis::PopString());
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(Reconnect)
{
  FRAME();
  Runner().retry = true;
}

NSIS_EXPORT(CanInstallToDevice)
{
  FRAME();
  nsis::PushNumber(Runner().connected ? 1 : 0);
}

NSIS_EXPORT(SetProgressBarMarquee)
{
  FRAME();
  QueueOnControl<&InstallTask::control3>(MarqueeTask);
}

NSIS_EXPORT(SetProgressBarSmooth)
{
  FRAME();
  QueueOnControl<&InstallTask::control3>(SmoothTask);
}

NSIS_EXPORT(ShowProgressBar)
{
  FRAME();
  QueueOnControl<&InstallTask::control3>(ShowBarTask);
}

NSIS_EXPORT(ShutDownProgressBar)
{
  FRAME();
  QueueOnControl<&InstallTask::control3>(ShutDownBarTask);
}

NSIS_EXPORT(SetControlText)
{
  FRAME();
  auto task = Task(ControlTextTask);
  task->control2 = PopHandle();
  task->text3 = nsis::PopString();
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(EnableNsisDialogControl)
{
  FRAME();
  QueueOnControl<&InstallTask::control4>(EnableControlTask);
}

NSIS_EXPORT(DisableNsisDialogControl)
{
  FRAME();
  QueueOnControl<&InstallTask::control4>(DisableControlTask);
}

NSIS_EXPORT(SimulateNextButtonClick)
{
  FRAME();
  auto task = Task(NextButtonTask);
  task->control4 = hwndParent;
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(AddFileToCopyList)
{
  FRAME();
  const std::string source = nsis::PopString();
  std::string destination = nsis::PopString();
  const bool noPrompt = nsis::PopNumber() != 0;
  if (!destination.empty() && (destination.back() == '\\' || destination.back() == '/'))
    destination.pop_back();
  if (source.empty() || destination.empty())
    return;
  CopyEntry entry{win::MultiByteToWide(CP_ACP, source), win::MultiByteToWide(CP_ACP, destination), 0, noPrompt};
  Runner().Queue(Task(AddToCopyListTask(Copies(), std::move(entry))));
}

NSIS_EXPORT(StartCopyFilesToDevice)
{
  FRAME();
  auto task = Task(CopyFilesTask(Runner(), Copies()));
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->control3 = PopHandle();
  task->text1 = nsis::PopString();
  task->text2 = nsis::PopString();
  task->value = nsis::PopNumber() != 0 ? 1 : 0;
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(DeleteFileFromDevice)
{
  FRAME();
  auto task = Task(DeleteDeviceFileTask(Runner()));
  task->text3 = nsis::PopString();
  Runner().Queue(std::move(task));
}

namespace {

// A queued device step with its controls and labels: control1, control2,
// control3, then text1 and text2 (the order most of them pop).
void PopControlsAndLabels(InstallTask& task)
{
  task.control1 = PopHandle();
  task.control2 = PopHandle();
  task.control3 = PopHandle();
  task.text1 = nsis::PopString();
  task.text2 = nsis::PopString();
}

void QueueWithText3(TaskRoutine run)
{
  auto task = Task(std::move(run));
  task->text3 = nsis::PopString();
  Runner().Queue(std::move(task));
}

void QueueExtraTexts(TaskRoutine run, int count)
{
  auto task = Task(std::move(run));
  for (int i = 0; i < count; ++i)
    task->extraTexts.push_back(nsis::PopString());
  Runner().Queue(std::move(task));
}

}  // namespace

NSIS_EXPORT(CheckFreeSpace)
{
  FRAME();
  const uint64_t needed = ReadByteCount(nsis::PopString());
  nsis::PushNumber(CheckFreeSpace(Runner(), Agent(), needed));
}

NSIS_EXPORT(GetBootLoaderVersion)
{
  FRAME();
  nsis::PushText(BootLoaderVersion(Runner(), Agent()).c_str());
}

NSIS_EXPORT(StartUpdateFirmware)
{
  FRAME();
  auto task = Task(FirmwareTask(Runner(), Agent()));
  for (int i = 0; i < 10; ++i)
    task->extraTexts.push_back(nsis::PopString());
  nsis::PopNumber();  // read and not used
  PopControlsAndLabels(*task);
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(UpdateSplashScreen)
{
  FRAME();
  auto task = Task(SplashScreenTask(Runner(), Agent()));
  for (int i = 0; i < 3; ++i)
    task->extraTexts.push_back(nsis::PopString());
  PopControlsAndLabels(*task);
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(StartInstallCabToDevice)
{
  FRAME();
  auto task = Task(InstallCabTask(Runner(), Agent()));
  task->text3 = nsis::PopString();
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->control3 = PopHandle();
  task->text4 = nsis::PopString();
  task->text1 = nsis::PopString();
  task->text2 = nsis::PopString();
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(StartWaitForDevicePowerOff)
{
  FRAME();
  auto task = Task(PowerOffWaitTask(Runner(), Agent()));
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->text1 = nsis::PopString();
  task->text2 = nsis::PopString();
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(DevicePowerOff)
{
  FRAME();
  PowerOffNow(Runner(), Agent());
}

NSIS_EXPORT(TerminateUserProcesses)
{
  FRAME();
  EndUserProgramsNow(Runner(), Agent());
}

NSIS_EXPORT(TerminateUserProcessesAsync)
{
  FRAME();
  Runner().Queue(Task(EndUserProgramsTask(Runner(), Agent())));
}

NSIS_EXPORT(RunDeviceReflectApp)
{
  FRAME();
  Runner().Queue(Task(DeviceAppTask(Runner(), Agent())));
}

NSIS_EXPORT(RemoveDirectoryFromDevice)
{
  FRAME();
  QueueWithText3(RemoveFolderTask(Runner(), Agent()));
}

NSIS_EXPORT(ShowInstallationScreen)
{
  FRAME();
  ShowInstallationScreenNow(Runner(), Agent());
}

NSIS_EXPORT(ShowInstallationScreenAsync)
{
  FRAME();
  Runner().Queue(Task(ScreenTask(Runner(), Agent(), u"ShowInstallationScreen", true)));
}

NSIS_EXPORT(HideInstallationScreen)
{
  FRAME();
  Runner().Queue(Task(ScreenTask(Runner(), Agent(), u"HideInstallationScreen", false)));
}

NSIS_EXPORT(ShowShutdownScreen)
{
  FRAME();
  Runner().Queue(Task(ScreenTask(Runner(), Agent(), u"ShowShutdownScreen", false)));
}

NSIS_EXPORT(HideShutdownScreen)
{
  FRAME();
  Runner().Queue(Task(ScreenTask(Runner(), Agent(), u"HideShutdownScreen", false)));
}

NSIS_EXPORT(SynchronizeDateTime)
{
  FRAME();
  Runner().Queue(Task(ClockTask(Runner(), Agent())));
}

NSIS_EXPORT(DeviceRegCreateKey)
{
  FRAME();
  QueueWithText3(RegCreateKeyTask(Runner(), Agent()));
}

NSIS_EXPORT(DeviceRegDeleteKey)
{
  FRAME();
  QueueWithText3(RegDeleteKeyTask(Runner(), Agent()));
}

NSIS_EXPORT(DeviceRegSetValue)
{
  FRAME();
  QueueExtraTexts(RegSetValueTask(Runner(), Agent()), 3);
}

NSIS_EXPORT(AddFileToFontsList)
{
  FRAME();
  Runner().Queue(Task(AddFontTask(Fonts(), win::MultiByteToWide(CP_ACP, nsis::PopString()))));
}

NSIS_EXPORT(CheckFontsForUpdates)
{
  FRAME();
  auto task = Task(CheckFontsTask(Runner(), Agent(), Fonts(), Copies()));
  task->control1 = PopHandle();
  task->control2 = PopHandle();
  task->control3 = PopHandle();
  task->text3 = nsis::PopString();  // read and not used
  task->text4 = nsis::PopString();
  for (int i = 0; i < 4; ++i)
    task->extraTexts.push_back(nsis::PopString());
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(RegisterFontResources)
{
  FRAME();
  QueueWithText3(RegisterFontsTask(Runner(), Agent()));
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  OutputDebugStringA("Load/Unload\n");
  if (reason == DLL_PROCESS_ATTACH)
    Module() = instance;
  if (reason == DLL_PROCESS_DETACH)
    Runner().stop = true;
  return TRUE;
}
