// One queued step of the device installation and the queue the worker runs.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

struct InstallTask;
using TaskQueue = std::vector<std::unique_ptr<InstallTask>>;
// Carries the step out; nonzero goes on, 0 stops the run (the failure was
// recorded into the task).
using TaskRoutine = std::function<int(TaskQueue& queue, size_t position, InstallTask& task)>;

struct InstallTask {
  int value = 0;
  HWND control1 = nullptr;  // disabled while a timed wait tries
  HWND control2 = nullptr;  // the status label
  HWND control3 = nullptr;  // the progress bar
  HWND control4 = nullptr;  // a further control
  uint32_t pcError = 0;
  uint32_t deviceError = 0;
  std::string text1;  // label on success
  std::string text2;  // label on failure or time-out
  std::string text3;
  std::string text4;
  std::u16string errorText;
  std::u16string deviceErrorText;
  std::list<std::string> extraTexts;
  TaskRoutine run;
};

// A failure of a step: its message, the desktop's and the device's last
// error codes and the device agent's description.
void RecordFailure(InstallTask& task, const std::string& message, const std::u16string& agentDescription = {});
// The text of the failure box.
std::u16string FailureReport(const InstallTask& task);
