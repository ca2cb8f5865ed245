// The device steps done through the installation agent and the device's
// registry: packages, firmware and splash images, screens, power, programs,
// folders, registry keys and values, the clock.
#pragma once

#include <cstdint>
#include <string>

#include "InstallTask.h"

class DeviceAgent;
class TaskRunner;

// A failure of a device step: its message, the error codes and the agent's
// description of the device's last error.
void RecordDeviceFailure(InstallTask& task, DeviceAgent& agent, const std::string& message);

// Immediate steps (the installer's thread).
// 1 when the device has more free bytes than needed; a missing answer is
// told in a warning box and gives 0.
int CheckFreeSpace(TaskRunner& runner, DeviceAgent& agent, uint64_t needed);
// The needed byte count as the installer passes it: an unsigned decimal
// (0 for a text that does not start with one; too large saturates).
uint64_t ReadByteCount(const std::string& text);
std::string BootLoaderVersion(TaskRunner& runner, DeviceAgent& agent);
void PowerOffNow(TaskRunner& runner, DeviceAgent& agent);
void EndUserProgramsNow(TaskRunner& runner, DeviceAgent& agent);
void ShowInstallationScreenNow(TaskRunner& runner, DeviceAgent& agent);
void HideInstallationScreenNow(TaskRunner& runner, DeviceAgent& agent);

// Queued steps.
TaskRoutine FirmwareTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine SplashScreenTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine InstallCabTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine PowerOffWaitTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine EndUserProgramsTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine DeviceAppTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine RemoveFolderTask(TaskRunner& runner, DeviceAgent& agent);
// A screen call whose errors are ignored; the installation screen is shown
// in stream mode.
TaskRoutine ScreenTask(TaskRunner& runner, DeviceAgent& agent, const char16_t* function, bool stream);
TaskRoutine ClockTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine RegCreateKeyTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine RegDeleteKeyTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine RegSetValueTask(TaskRunner& runner, DeviceAgent& agent);
