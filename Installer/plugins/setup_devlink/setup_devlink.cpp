// The installer's device link: queuing exports that record device steps and
// the worker that runs them once the instrument is connected over the
// remote API, reporting on the installer page's controls.
#include <windows.h>
#include "win/user.h"

#include <memory>

#include "FileTransfer.h"
#include "LinkTasks.h"
#include "NsisFrame.h"
#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/rapi.h"

namespace {

// The one copy list shared by the steps that add to it, the step that copies from it and the
// run-end hook that empties it. Built at the first call.
CopyList& Copies()
{
  static CopyList list;
  return list;
}

// Built on first use. The static beside it makes the hook's assignment run once, however often
// this is called. The hook empties the copy list at the end of a run, so the next run does not
// copy the same files again.
TaskRunner& Runner()
{
  static TaskRunner runner;
  static const bool wired = (
      runner.onRunEnd = [] { Copies().Clear(); }, true);
  (void)wired;
  return runner;
}

// Window handles travel on the script's stack as numbers; intptr_t widens the int with its sign to
// pointer size.
HWND PopHandle() { return reinterpret_cast<HWND>(static_cast<intptr_t>(nsis::PopNumber())); }

std::unique_ptr<InstallTask> Task(TaskRoutine run)
{
  auto task = std::make_unique<InstallTask>();
  task->run = std::move(run);
  return task;
}

// Stands first in each export, because the pops and pushes after it work on the stack handed over
// here.
#define FRAME()                                                   \
  nsis::StoreFrame(hwndParent, string_size, variables, stacktop); \
  (void)extra

// A page-control step that pops its one control into the given field.
template <HWND InstallTask::*Field>
void QueueOnControl(int (*run)(TaskQueue&, size_t, InstallTask&))
{
  // The field is a member pointer fixed at compile time. Steps that fill control3 have it
  // published as the runner's progressBar while they run; steps that fill control4 leave that
  // null.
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
  // The worker is stopped and has ended before its records go.
  Runner().StopAndWait();
  Runner().Clear();
  // The remote API is closed after the worker has ended, so that no running step loses it midway.
  CeRapiUninit();
  Runner().connected = false;
}

NSIS_EXPORT(StartWaitForConnection)
{
  FRAME();
  auto task = Task(ConnectTask(Runner()));
  // The order of the pops is the script's calling convention: three controls, then the text.
  // Swapping two lines would put values into the wrong fields.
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
  // Raises a flag the worker can see at once; nothing is queued, so it also acts in the middle of
  // a run.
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
  // The installer window itself is the target, so nothing is popped.
  task->control4 = hwndParent;
  Runner().Queue(std::move(task));
}

NSIS_EXPORT(AddFileToCopyList)
{
  FRAME();
  // All three values are popped before any check, so a refused entry still leaves the stack
  // balanced.
  const std::string source = nsis::PopString();
  std::string destination = nsis::PopString();
  const bool noPrompt = nsis::PopNumber() != 0;
  // "\Hard Disk\" becomes "\Hard Disk", while a lone "\" becomes empty and is refused below.
  if (!destination.empty() && (destination.back() == '\\' || destination.back() == '/'))
    destination.pop_back();
  if (source.empty() || destination.empty())
    return;
  CopyEntry entry{win::MultiByteToWide(CP_ACP, source), win::MultiByteToWide(CP_ACP, destination), 0, noPrompt};
  // The entry joins the list when this step runs, not now, which keeps additions in sequence with
  // the copy steps queued around them.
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

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  OutputDebugStringA("Load/Unload\n");
  if (reason == DLL_PROCESS_DETACH)
    Runner().stop = true;
  return TRUE;
}
