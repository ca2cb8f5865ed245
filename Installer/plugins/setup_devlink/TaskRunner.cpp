/*
 * Runs the queued install steps one after another on a worker thread and shows a failed step as
 * one message box. Start hands the queue to the worker. Run stops at the first step that returns
 * 0, calls the run-end hook, empties the queue and clears the running flag last. StopAndWait and
 * Clear go by that flag to tell when the records may be touched.
 */
#include "TaskRunner.h"

#include <windows.h>
#include "win/user.h"

#include <vector>

#include "win/codepage.h"
#include "win/formatmsg.h"
#include "win/rapi.h"

void RecordFailure(InstallTask& task, const std::string& message, const std::u16string& agentDescription)
{
  // Read before anything else, as the calls below may overwrite the thread's last error.
  task.pcError = GetLastError();
  task.deviceError = CeGetLastError();
  task.deviceErrorText = agentDescription;
  task.errorText = win::MultiByteToWide(CP_ACP, message);
}

std::u16string FailureReport(const InstallTask& task)
{
  std::u16string text = task.errorText;
  if (task.pcError != 0) {
    char message[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, task.pcError, LANG_USER_DEFAULT, message, sizeof message,
                   nullptr);
    text += u"\n\n";
    text += win::MultiByteToWide(CP_ACP, message);
  }
  text += task.deviceErrorText;
  return text;
}

TaskRunner::~TaskRunner()
{
  StopAndWait();
  Clear();
}

void TaskRunner::Queue(std::unique_ptr<InstallTask> task) { queue_.push_back(std::move(task)); }

bool TaskRunner::Start()
{
  // One run at a time: a second worker would run the same records.
  if (running_)
    return false;
  // A worker that has ended is still joinable until joined, and assigning over a joinable
  // std::thread terminates the program.
  Join();
  running_ = true;
  worker_ = std::thread([this] { Run(); });
  return true;
}

void TaskRunner::Run()
{
  // The size is read anew on each pass because a step receives the queue and may insert further
  // steps behind itself.
  for (size_t position = 0; position < queue_.size(); ++position) {
    InstallTask& task = *queue_[position];
    progressBar = task.control3;
    if (!task.run || task.run(queue_, position, task) == 0) {
      const std::u16string report = FailureReport(task);
      MessageBoxW(nullptr, report.c_str(), nullptr, MB_OK | MB_ICONERROR);
      break;
    }
  }
  if (onRunEnd)
    onRunEnd();
  queue_.clear();
  running_ = false;
}

void TaskRunner::Join()
{
  if (worker_.joinable())
    worker_.join();
}

void TaskRunner::StopAndWait()
{
  stop = true;
  retry = true;
  // The worker may be sending to the caller's windows: serve it meanwhile.
  while (running_) {
    // With no handles given this wakes on input or after 10 ms, so the running flag is polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  Join();
}

void TaskRunner::Clear()
{
  if (!running_)
    queue_.clear();
}
