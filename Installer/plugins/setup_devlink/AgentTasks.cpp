/*
 * Carries out the device steps, some at once for the caller and the rest as routines built here
 * and run later from a task queue. The queued routines capture the runner and the agent by
 * reference, so both must outlive the queue's work. A routine gives 1 to let the installation go
 * on and 0 when the step failed; several record a failure and still give 1. Errors travel as
 * TransferErrors up to the step that started the work, which turns them into a record in the task,
 * a message box or nothing. PowerOffWaitTask ends the connection, after which later routines take
 * their unconnected path.
 */
#include "AgentTasks.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <vector>

#include "DeviceAgent.h"
#include "FileTransfer.h"
#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/rapi.h"
#include "win/timeapi.h"
#include "win/user.h"

namespace {

constexpr DWORD kLaunchBytes = 260;
constexpr DWORD kKeyNameChars = 261;
// The answer to kTaskPowerProbe that keeps PowerOffWaitTask polling.
constexpr uint64_t kGoingDown = 32;
constexpr DWORD kProbePauseMs = 100;

std::u16string Wide(const std::string& text) { return win::MultiByteToWide(CP_ACP, text); }

// The failure look of the package, firmware and splash steps.
void ShowFailed(InstallTask& task)
{
  SetWindowTextA(task.control2, task.text2.c_str());
  SendMessageW(task.control3, PBM_SETPOS, 0, 0);
  ShowWindow(task.control3, SW_HIDE);
  EnableWindow(task.control1, FALSE);
}

// An index past the end gives the empty text, which the callers then use as an empty path or,
// through ReadBasedNumber, as 0.
std::string ExtraText(const InstallTask& task, size_t index)
{
  size_t i = 0;
  for (const std::string& text : task.extraTexts)
    if (i++ == index)
      return text;
  return {};
}

// Raises a TransferError when the save fails, so it has to be called inside a step's try block.
void SaveRegistry(DeviceAgent& agent) { agent.RunTaskOrFail(kTaskSaveRegistry, {}, "Error saving device registry"); }

// A device registry key that is closed on every way out.
class DeviceKey {
public:
  DeviceKey() = default;
  ~DeviceKey()
  {
    if (key_)
      CeRegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;
  // Meant for a fresh object: a handle already held would be overwritten without being closed.
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

private:
  HKEY key_ = nullptr;
};

// Removes the installed-applications entry of the application, whatever
// the case of its name.
void ForgetInstalledApp(const std::u16string& name)
{
  // Nothing is reported back: a device without this registry key, or an application that is not
  // listed, simply leaves everything as it was.
  DeviceKey apps;
  if (CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps", 0, 0, apps.Out()) != ERROR_SUCCESS)
    return;
  DWORD count = 0;
  if (CeRegQueryInfoKey(apps.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr) != ERROR_SUCCESS)
    return;
  for (DWORD index = 0; index < count; ++index) {
    char16_t subkey[kKeyNameChars] = {};
    // The call replaces the length with that of the name it found, so it is set back to the full
    // buffer size for every index.
    DWORD length = kKeyNameChars;
    if (CeRegEnumKeyEx(apps.Get(), index, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      continue;
    const std::u16string found(subkey, length);
    if (lstrcmpiW(found.c_str(), name.c_str()) == 0) {
      CeRegDeleteKey(apps.Get(), found.c_str());
      // Deleting a subkey shifts the ones after it and makes count stale, so the loop must not go
      // on from here.
      return;
    }
  }
}

}  // namespace

void RecordDeviceFailure(InstallTask& task, DeviceAgent& agent, const std::string& message)
{
  // The codes of the failed call, before the description is asked for.
  const DWORD pcError = GetLastError();
  const DWORD deviceError = CeGetLastError();
  // Asking for the description is a device call of its own and can replace both last-error values,
  // so it must stay below the two lines that read them.
  const std::u16string description = agent.ErrorDescription();
  RecordFailure(task, message, description);
  task.pcError = pcError;
  task.deviceError = deviceError;
}

uint64_t ReadByteCount(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  if (i < text.size() && text[i] == '+')
    ++i;
  uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tests for overflow before multiplying. With the limit 18446744073709551615 and value at
    // 1844674407370955161, a next digit of 5 still fits, while 6 lowers the bound to
    // 1844674407370955160 and returns the limit.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      return std::numeric_limits<uint64_t>::max();
    value = value * 10 + digit;
  }
  return value;
}

int CheckFreeSpace(TaskRunner& runner, DeviceAgent& agent, uint64_t needed)
{
  // Stays empty when there is no connection, no reply or a failed call, so all three end in the
  // same warning below.
  std::optional<uint64_t> free;
  if (runner.connected) {
    try {
      free = agent.RunTask(kTaskFreeSpace, {}, "Could not check device media free space.");
    } catch (const TransferError&) {
      free.reset();
    }
  }
  if (!free) {
    MessageBoxW(nullptr, u"Error checking available space on 'Hard Disk'", nullptr, MB_OK | MB_ICONWARNING);
    return 0;
  }
  // The comparison is strict: 1000 bytes needed with exactly 1000 free gives 0.
  return needed < *free ? 1 : 0;
}

std::string BootLoaderVersion(TaskRunner& runner, DeviceAgent& agent)
{
  if (!runner.connected)
    return {};
  try {
    const auto reply = agent.Call(u"GetFirmwareVersion", {}, "Error retrieving device firmware version");
    // A call that succeeds without a reply gives the empty text silently; only a failed call
    // brings up the message box.
    if (!reply)
      return {};
    // As long as the reply, up to a NUL if it has one.
    std::string text(reply->begin(), reply->end());
    return text.substr(0, text.find('\0'));
  } catch (const TransferError&) {
    MessageBoxW(nullptr, u"Error retrieving device firmware version", u"Tarvex", MB_OK | MB_ICONERROR);
    return {};
  }
}

void PowerOffNow(TaskRunner& runner, DeviceAgent& agent)
{
  if (!runner.connected)
    return;
  try {
    agent.RunTaskOrFail(kTaskPowerOff, {}, "Error powering off the device");
  } catch (const TransferError&) {
    MessageBoxW(nullptr, u"Error reseting device.", u"Tarvex", MB_OK | MB_ICONERROR);
  }
}

void EndUserProgramsNow(TaskRunner& runner, DeviceAgent& agent)
{
  if (!runner.connected)
    return;
  try {
    // Uses RunTask rather than RunTaskOrFail, so a result other than 0 is ignored here just like a
    // failed call. EndUserProgramsTask treats both as failures.
    agent.RunTask(kTaskEndPrograms, {}, "Error terminating process on device");
  } catch (const TransferError&) {}
}

void ShowInstallationScreenNow(TaskRunner& runner, DeviceAgent& agent)
{
  // No try block is needed, as CallInStream raises no TransferError and returns quietly when the
  // agent's file does not match.
  if (runner.connected)
    agent.CallInStream(u"ShowInstallationScreen");
}

void HideInstallationScreenNow(TaskRunner& runner, DeviceAgent& agent)
{
  if (!runner.connected)
    return;
  try {
    agent.Call(u"HideInstallationScreen", {}, "");
  } catch (const TransferError&) {}
}

TaskRoutine FirmwareTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return ShowFailed(task), 0;
    try {
      const std::string failure = "Error updating device firmware";
      AgentImage images[3];
      // The extra texts come in threes, a path and its two numbers: texts 0 to 2 fill the first
      // image, 3 to 5 the second and 6 to 8 the third. Text 9 is the block's closing number.
      for (size_t i = 0; i < 3; ++i) {
        images[i].path = Wide(ExtraText(task, 3 * i));
        images[i].first = ReadBasedNumber(ExtraText(task, 3 * i + 1));
        images[i].second = ReadBasedNumber(ExtraText(task, 3 * i + 2));
      }
      agent.Call(u"UpdateFirmware", ImageBlock(images, ReadBasedNumber(ExtraText(task, 9)), failure), failure);
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      ShowFailed(task);
      return 0;
    }
    SetWindowTextA(task.control2, task.text1.c_str());
    return 1;
  };
}

TaskRoutine SplashScreenTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    // A missing connection gives 0 here, whereas an update that fails on a live connection gives
    // 1.
    if (!runner.connected)
      return ShowFailed(task), 0;
    try {
      const std::string failure = "Error updating device data";
      // Only the middle slot is filled. The outer two keep their empty paths and zero numbers, so
      // the block has the same layout as the one for the firmware call.
      AgentImage images[3];
      images[1].path = Wide(ExtraText(task, 0));
      images[1].first = ReadBasedNumber(ExtraText(task, 1));
      images[1].second = ReadBasedNumber(ExtraText(task, 2));
      agent.Call(u"UpdateSplashScreen", ImageBlock(images, 0, failure), failure);
      SetWindowTextA(task.control2, task.text1.c_str());
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      ShowFailed(task);
    }
    // A splash image that did not take leaves the installation going.
    return 1;
  };
}

TaskRoutine InstallCabTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return ShowFailed(task), 0;
    try {
      // An application installed before is forgotten first, so that the
      // package installs afresh; a device without any recorded application
      // still gets the package.
      ForgetInstalledApp(Wide(task.text4));
      // Saved even if no entry was removed, since ForgetInstalledApp does not tell. A failed save
      // ends the step before the package is started.
      SaveRegistry(agent);
      // The quotes keep a path with spaces in one piece. Switches and quotes take 19 of the 259
      // characters a task text may have, which leaves 240 for the path; a longer one fails the
      // step.
      agent.RunTaskOrFail(kTaskInstallCab, u"/noaskdest /noui \"" + Wide(task.text3) + u"\"",
                          "Could not install CAB on device");
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      ShowFailed(task);
      return 0;
    }
    SetWindowTextA(task.control2, task.text1.c_str());
    return 1;
  };
}

// Waits until the device stops answering that it is going down, then closes the remote connection.
// It gives 1 however the wait ended.
TaskRoutine PowerOffWaitTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    for (;;) {
      std::optional<uint64_t> probe;
      try {
        probe = agent.RunTask(kTaskPowerProbe, {}, "");
      } catch (const TransferError&) {
        probe.reset();
      }
      // A failed call, a missing reply, another answer or a requested stop each end the wait. The
      // first two are what a device that has already gone produces.
      if (!probe || *probe != kGoingDown || runner.stop)
        break;
      Sleep(kProbePauseMs);
    }
    CeRapiUninit();
    // Steps queued after this one see the cleared flag and skip their device calls.
    runner.connected = false;
    SetWindowTextA(task.control2, task.text1.c_str());
    return 1;
  };
}

// Without a connection there is nothing to end and the step passes; a failed call or a result
// other than 0 gives 0.
TaskRoutine EndUserProgramsTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      agent.RunTaskOrFail(kTaskEndPrograms, {}, "Error terminating process on device");
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      return 0;
    }
    return 1;
  };
}

// Starts the program named in the device's registry. A failure is recorded in the task, but the
// step still gives 1, so it does not hold up the installation.
TaskRoutine DeviceAppTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      std::u16string program;
      {
        DeviceKey init;
        if (CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Init", 0, 0, init.Out()) != ERROR_SUCCESS)
          throw TransferError("Could not open remote registry key");
        BYTE value[kLaunchBytes] = {};
        DWORD size = kLaunchBytes;
        DWORD type = 0;
        if (CeRegQueryValueEx(init.Get(), u"Launch70", nullptr, &type, value, &size) != ERROR_SUCCESS)
          throw TransferError("Could not read remote registry value");
        // As long as the value says, up to a NUL if it has one.
        for (DWORD i = 0; i + 1 < size && i + 1 < kLaunchBytes; i += 2) {
          const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
          if (c == 0)
            break;
          program.push_back(c);
        }
      }
      PROCESS_INFORMATION started{};
      if (!CeCreateProcess(program.c_str(), u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started))
        throw TransferError("Could not run remote program");
      // Closing the handles does not end the program; it runs on and is not waited for.
      CeCloseHandle(started.hProcess);
      CeCloseHandle(started.hThread);
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
    }
    return 1;
  };
}

TaskRoutine RemoveFolderTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      agent.RunTaskOrFail(kTaskRemoveFolder, Wide(task.text3), "Could not delete remote directory");
    } catch (const TransferError& error) {
      // The failure is only recorded: a folder left behind does not stop the installation.
      RecordDeviceFailure(task, agent, error.what());
    }
    return 1;
  };
}

TaskRoutine ScreenTask(TaskRunner& runner, DeviceAgent& agent, const char16_t* function, bool stream)
{
  // The pointer to the function name is captured, not its characters, so the name must live until
  // the routine runs, as a string literal does.
  return [&runner, &agent, function, stream](TaskQueue&, size_t, InstallTask&) {
    if (!runner.connected)
      return 1;
    try {
      if (stream)
        agent.CallInStream(function);
      else
        agent.Call(function, {}, "");
    } catch (const TransferError&) {}
    return 1;
  };
}

TaskRoutine ClockTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask&) {
    if (!runner.connected)
      return 1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    // Gives the raw memory of a structure as a call's input, so the agent has to read it with the
    // same field layout.
    auto bytes = [](const void* data, size_t size) {
      const auto* p = static_cast<const uint8_t*>(data);
      return std::vector<uint8_t>(p, p + size);
    };
    try {
      // Both calls share one try block: if sending the time zone fails, the local time is not sent
      // either.
      agent.Call(u"SynchronizeTimeZone", bytes(&zone, sizeof zone), "");
      agent.Call(u"SynchronizeLocalTime", bytes(&now, sizeof now), "");
    } catch (const TransferError&) {}
    return 1;
  };
}

TaskRoutine RegCreateKeyTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      DeviceKey key;
      // A key that already exists is opened instead, so repeating the step is no error.
      if (CeRegCreateKeyEx(HKEY_LOCAL_MACHINE, Wide(task.text3).c_str(), 0, nullptr, 0, 0, nullptr, key.Out(),
                           nullptr) != ERROR_SUCCESS)
        throw TransferError("Error creating registry key");
      SaveRegistry(agent);
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      return 0;
    }
    return 1;
  };
}

TaskRoutine RegDeleteKeyTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      // Any error fails the step, including that of a key that does not exist, and the registry is
      // then not saved.
      if (CeRegDeleteKey(HKEY_LOCAL_MACHINE, Wide(task.text3).c_str()) != ERROR_SUCCESS)
        throw TransferError("Could not delete registry key");
      SaveRegistry(agent);
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      return 0;
    }
    return 1;
  };
}

TaskRoutine RegSetValueTask(TaskRunner& runner, DeviceAgent& agent)
{
  return [&runner, &agent](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      {
        DeviceKey key;
        // The extra texts are the key, the value's name and its data, in that order. Opening does
        // not create a missing key, so the key must exist by the time this step runs.
        if (CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, Wide(ExtraText(task, 0)).c_str(), 0, 0, key.Out()) != ERROR_SUCCESS)
          throw TransferError("Could not open remote registry key");
        std::u16string data = Wide(ExtraText(task, 2));
        // The size is in bytes and includes the closing NUL: "ab" gives 2 * (2 + 1) = 6.
        const DWORD bytes = static_cast<DWORD>(2 * (data.size() + 1));
        if (CeRegSetValueEx(key.Get(), Wide(ExtraText(task, 1)).c_str(), 0, REG_SZ,
                            reinterpret_cast<BYTE*>(data.data()), bytes) != ERROR_SUCCESS)
          throw TransferError("Could not write remote registry value");
      }
      // Runs after the inner block has closed the key, and only when the value was written.
      SaveRegistry(agent);
    } catch (const TransferError& error) {
      RecordDeviceFailure(task, agent, error.what());
      return 0;
    }
    return 1;
  };
}
