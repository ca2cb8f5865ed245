// The device-side installation agent "\Temp\Tarvex.dll", called over the
// remote API. Whatever lies at that path is run by the device, so before the
// first call of each connection the file is read back and its SHA-256 must
// equal the digest of the agent this installer ships (the setting
// [Agent] SHA256 of setup_devlink.ini beside the plug-in); a mismatch, a
// missing file or a missing setting refuses every call of that connection.
// Failures are TransferErrors with their message.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TaskRunner;

inline constexpr char16_t kAgentPath[] = u"\\Temp\\Tarvex.dll";

// The agent's task codes.
enum AgentTask : uint32_t {
  kTaskInstallCab = 0x20000,
  kTaskSaveRegistry = 0x30000,
  kTaskFreeSpace = 0x40000,
  kTaskPowerOff = 0x50000,
  kTaskEndPrograms = 0x60000,
  kTaskPowerProbe = 0x70000,
  kTaskAddFont = 0x80000,
  kTaskRemoveFolder = 0xA0000,
  kTaskChecksum = 0xB0000,
};

// The most characters a path field of the agent's blocks holds (its NUL aside).
inline constexpr size_t kAgentPathChars = 259;

class DeviceAgent {
public:
  explicit DeviceAgent(TaskRunner& runner) : runner_(runner) {}

  // The expected digest (64 hexadecimal digits); empty: none is set up.
  void SetExpectedDigest(std::string digest) { expected_ = std::move(digest); }
  // Reads the digest from the settings file next to the given module.
  void ReadSetting(const std::u16string& moduleFile);

  // A call with an input block; the reply's bytes (bounded by its length),
  // or nothing when none came. A failed call raises failure.
  std::optional<std::vector<uint8_t>> Call(const char16_t* function, const std::vector<uint8_t>& input,
                                           const std::string& failure);
  // A call whose reply and result are not waited for.
  void CallInStream(const char16_t* function);
  // "RunTask": the reply's first bytes (4, or 8 for the free space) as a
  // number; nothing when no reply came. A text over 259 characters raises
  // failure before the device is asked.
  std::optional<uint64_t> RunTask(uint32_t code, const std::u16string& text, const std::string& failure);
  // "RunTask" that must succeed: no reply or a result other than 0 raises failure.
  void RunTaskOrFail(uint32_t code, const std::u16string& text, const std::string& failure);
  // The agent's description of the device's last error; empty when none.
  std::u16string ErrorDescription();

  // The check of the agent's file for this connection (for tests).
  bool Verified();

private:
  void Check();

  TaskRunner& runner_;
  std::mutex lock_;  // the installer's thread and the worker both call
  std::string expected_;
  int checkedConnection_ = -1;
  bool matched_ = false;
};

// The image block of the firmware and splash-screen calls: three paths with
// two numbers each, then one number; paths over 259 characters raise failure.
struct AgentImage {
  std::u16string path;
  int32_t first = 0;
  int32_t second = 0;
};
std::vector<uint8_t> ImageBlock(const AgentImage (&images)[3], int32_t closing, const std::string& failure);
// The task block of "RunTask".
std::vector<uint8_t> TaskBlock(uint32_t code, const std::u16string& text, const std::string& failure);
// A number as the installer's texts give it: "0x" hexadecimal, a leading 0
// octal, otherwise decimal, up to the first character that does not fit.
int32_t ReadBasedNumber(const std::string& text);
