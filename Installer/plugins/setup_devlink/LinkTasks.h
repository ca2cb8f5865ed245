// The steps that wait for the instrument's connection and the steps that
// only touch the installer page.
#pragma once

#include "InstallTask.h"

class TaskRunner;

// One attempt at the remote-API connection: up within 2000 ms, or ended.
bool ConnectionAttempt(TaskRunner& runner);

TaskRoutine ConnectTask(TaskRunner& runner);
TaskRoutine TimedConnectTask(TaskRunner& runner);

int MarqueeTask(TaskQueue&, size_t, InstallTask& task);
int SmoothTask(TaskQueue&, size_t, InstallTask& task);
int ShowBarTask(TaskQueue&, size_t, InstallTask& task);
int ShutDownBarTask(TaskQueue&, size_t, InstallTask& task);
int ControlTextTask(TaskQueue&, size_t, InstallTask& task);
int EnableControlTask(TaskQueue&, size_t, InstallTask& task);
int DisableControlTask(TaskQueue&, size_t, InstallTask& task);
int NextButtonTask(TaskQueue&, size_t, InstallTask& task);
