// The instrument's installation agent, simulated: the device library the
// installer's device link invokes over the remote API. It serves every agent
// function and task code on the instrument's files and registry.
//
// Its settings, read at every call from "\Windows\tarvex-sim.ini" on the
// instrument (key=value lines, numbers decimal or 0x hexadecimal):
//   fail=CODE,...           task codes whose result is an error (5)
//   no-reply=CODE,...       task codes answered without a reply block
//   fail-functions=NAME,... functions whose call itself fails
//   free=N                  free bytes of the storage (else the volume's)
//   firmware=TEXT           the firmware version
//   shutdown-after=MS       the user switches the instrument off this long
//                           after the shutdown screen shows (default 300)
//   offline=MS              how long a restart keeps the device away (1500)
//   unterminated=1          text replies come without a terminating NUL
// Every call is logged, one line each, to "\Windows\tarvex-sim.log".
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "rapi/RapiServer.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/heap.h"
#include "win/registry.h"
#include "win/timeapi.h"

struct IRAPIStream;

namespace {

constexpr uint32_t kInstallCab = 0x20000;
constexpr uint32_t kSaveRegistry = 0x30000;
constexpr uint32_t kFreeSpace = 0x40000;
constexpr uint32_t kPowerOff = 0x50000;
constexpr uint32_t kEndPrograms = 0x60000;
constexpr uint32_t kPowerProbe = 0x70000;
constexpr uint32_t kAddFont = 0x80000;
constexpr uint32_t kRemoveFolder = 0xA0000;
constexpr uint32_t kChecksum = 0xB0000;
// Answer of kPowerProbe from the moment SwitchOff has run until State() starts the device afresh;
// otherwise the probe gives 0.
constexpr uint32_t kGoingDown = 32;
constexpr uint32_t kFailed = 5;
// A task block is the code (4 bytes), bytes 4 to 523 that are normally zero, then 260 UTF-16 units
// of text: 524 + 260 * 2 = 1044.
constexpr size_t kTaskBlock = 1044;
constexpr size_t kTextAt = 524;
// Three image entries of 528 bytes at 0, 528 and 1056, then a 32-bit number at 1584: 3 * 528 + 4 =
// 1588. An entry is a 520-byte path and two 32-bit numbers.
constexpr size_t kImageBlock = 1588;
constexpr size_t kPathChars = 260;
// The same value as E_FAIL. It reports that the call itself failed, whereas a failed task still
// returns 0 and carries its error in the reply block.
constexpr HRESULT kCallFailed = static_cast<HRESULT>(0x80004005);

struct Settings {
  std::map<std::string, std::string> values;
  std::string Text(const std::string& key, const std::string& fallback = {}) const
  {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  uint64_t Number(const std::string& key, uint64_t fallback) const
  {
    auto it = values.find(key);
    // Base 0 lets the prefix choose the radix: 0x10 is 16 and 10 is ten, but a leading zero means
    // octal, so 010 is 8. Text that isn't a number gives 0, not the fallback.
    return it == values.end() ? fallback : std::strtoull(it->second.c_str(), nullptr, 0);
  }
  // Looks for item in a comma-separated value. Names must match exactly; when both sides start
  // with a digit they are compared as numbers, so fail=131072 matches the 0x20000 that Hex()
  // produces.
  bool Lists(const std::string& key, const std::string& item) const
  {
    std::stringstream list(Text(key));
    for (std::string part; std::getline(list, part, ',');) {
      while (!part.empty() && part.front() == ' ')
        part.erase(0, 1);
      while (!part.empty() && part.back() == ' ')
        part.pop_back();
      if (part == item || (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0])) &&
                           std::isdigit(static_cast<unsigned char>(item[0])) &&
                           std::strtoull(part.c_str(), nullptr, 0) == std::strtoull(item.c_str(), nullptr, 0)))
        return true;
    }
    return false;
  }
};

Settings ReadSettings()
{
  Settings settings;
  std::ifstream in(win::ToHostPath(u"\\Windows\\tarvex-sim.ini"));
  // Lines without '=' are skipped. Only the first '=' splits, blanks around it stay part of the
  // key or value, and a repeated key keeps its last value. A missing file leaves the defaults.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line[0] != '#' && line[0] != ';')
      settings.values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return settings;
}

// One lock for the device state, the settings file and the log. The exported calls take it; Log(),
// State() and SwitchOff() rely on their caller holding it and must not take it themselves, as
// std::mutex isn't recursive.
std::mutex& Lock()
{
  static std::mutex lock;
  return lock;
}

void Log(const std::string& line)
{
  std::ofstream(win::ToHostPath(u"\\Windows\\tarvex-sim.log"), std::ios::app) << line << "\n";
}

std::string Hex(uint32_t code)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", code);
  return text;
}

// The device as the agent knows it; a restart starts it afresh.
struct Device {
  bool installationScreen = false;
  bool shutdownScreen = false;
  bool goingDown = false;
  // Steady-clock time in milliseconds at which the restart is over; 0 means none is pending.
  int64_t backAtMs = 0;
  // Text of the latest recorded failure, served by GetDeviceErrorDesc. A later success leaves it
  // in place; only another failure or a restart replaces it.
  std::u16string lastError;
};

int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Device& State()
{
  static Device device;
  // This record has no timer of its own: the first access after backAtMs resets it. Assigning in
  // place keeps references taken earlier valid.
  if (device.backAtMs != 0 && NowMs() >= device.backAtMs)
    device = Device{};
  return device;
}

void SwitchOff(const Settings& settings, int afterMs)
{
  Device& device = State();
  device.goingDown = true;
  const int offline = static_cast<int>(settings.Number("offline", 1500));
  // With the default offline time, kPowerOff gives 200 + 1500 = 1700 ms from now. RestartDevice
  // gets the same two durations, so both sides agree on when the device is back.
  device.backAtMs = NowMs() + afterMs + offline;
  // \Temp is the instrument's RAM folder: a restart empties it.
  rapi::RestartDevice(afterMs, offline, u"\\Temp");
}

std::u16string TextAt(const BYTE* data, size_t size, size_t at, size_t chars)
{
  std::u16string text;
  // Reads little-endian UTF-16 and stops at a NUL, after chars units, or where a full unit no
  // longer fits in size, so a completely filled field needs no terminator. Bytes 41 00 42 00 00 00
  // give "AB".
  for (size_t i = 0; i < chars && at + 2 * i + 1 < size; ++i) {
    const char16_t c = static_cast<char16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return text;
}

// Assembles the number low byte first, so the address needn't be aligned. There is no bounds
// check: callers verify the block size first.
int32_t Int32At(const BYTE* data, size_t at)
{
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CRC-16/CCITT-FALSE, as the installer computes it for its fonts.
uint32_t Checksum(const std::u16string& path, bool& ok)
{
  std::ifstream in(win::ToHostPath(path), std::ios::binary);
  // A missing or unopenable file leaves ok false, skips the loop and returns the start value, so
  // the caller must look at ok.
  ok = Exists(path) && in.good();
  uint16_t crc = 0xFFFF;
  char block[4096];
  while (ok && in) {
    in.read(block, sizeof block);
    // The last read usually comes up short and ends the loop, yet gcount() still covers the bytes
    // it got. An empty file yields 0xFFFF; the text 123456789 yields 0x29B1.
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      crc ^= static_cast<uint16_t>(static_cast<uint8_t>(block[i]) << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

// Deletes depth first, since a folder must be empty before RemoveDirectoryW accepts it. The first
// entry that can't be deleted ends the work with false; what was removed by then stays removed.
bool RemoveTree(const std::u16string& folder)
{
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = found.cFileName;
      if (name == u"." || name == u"..")
        continue;
      const std::u16string path = folder + u"\\" + name;
      const bool done =
          (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveTree(path) : DeleteFileW(path.c_str()) != FALSE;
      if (!done) {
        FindClose(search);
        return false;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return RemoveDirectoryW(folder.c_str()) != FALSE;
}

// The installed application's record under SOFTWARE\Apps, named after the CAB.
uint32_t InstallCab(const std::u16string& commandLine, Device& device)
{
  // Expects, for example, /noaskdest /noui "\Temp\App.cab": the fixed beginning and a quoted path.
  // That gives the package \Temp\App.cab and the key name App. The package isn't unpacked; only
  // its registry record is written.
  const size_t open = commandLine.find(u'"');
  const size_t close = open == std::u16string::npos ? open : commandLine.find(u'"', open + 1);
  if (commandLine.rfind(u"/noaskdest /noui ", 0) != 0 || close == std::u16string::npos) {
    device.lastError = u"The installation command line is not understood.";
    return kFailed;
  }
  const std::u16string cab = commandLine.substr(open + 1, close - open - 1);
  if (!Exists(cab)) {
    device.lastError = u"The package " + cab + u" is not there.";
    return 2;
  }
  // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  std::u16string name = cab.substr(cab.find_last_of(u"\\/") + 1);
  if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos)
    name.erase(dot);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Apps\\" + name).c_str(), 0, nullptr, 0, 0, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    device.lastError = u"The package could not be recorded.";
    return kFailed;
  }
  const std::u16string data = cab;
  // The size of a REG_SZ value is in bytes and includes the NUL: the 13 characters of
  // \Temp\App.cab give (13 + 1) * 2 = 28.
  RegSetValueExW(key, u"CabFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * 2));
  const DWORD installed = 1;
  RegSetValueExW(key, u"Instl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed), sizeof installed);
  RegCloseKey(key);
  return 0;
}

// Carries out one task and returns its result. 0 means done, except for kPowerProbe and kChecksum,
// whose results are values. freeBytes is filled by kFreeSpace alone.
uint32_t RunOne(uint32_t code, const std::u16string& text, const Settings& settings, Device& device,
                uint64_t& freeBytes)
{
  // Tested before the switch, so a task set to fail has no effect on files, registry or power.
  if (settings.Lists("fail", Hex(code))) {
    device.lastError = u"Task " + win::Utf8ToUtf16(Hex(code)) + u" failed on the device.";
    return kFailed;
  }
  switch (code) {
  case kInstallCab:
    return InstallCab(text, device);
  case kSaveRegistry:
    return RegFlushKey(HKEY_LOCAL_MACHINE) == ERROR_SUCCESS ? 0 : kFailed;
  case kFreeSpace: {
    ULARGE_INTEGER available{}, total{}, free{};
    // free=0 counts as a setting, which is why the key's presence is tested and not its value. If
    // the volume can't be queried either, the answer stays 0.
    freeBytes = settings.Number("free", 0);
    if (settings.values.count("free") == 0 && GetDiskFreeSpaceExW(u"\\Hard Disk", &available, &total, &free))
      freeBytes = available.QuadPart;
    return 0;
  }
  case kPowerOff:
    SwitchOff(settings, 200);
    return 0;
  case kEndPrograms:
    return 0;
  case kPowerProbe:
    return device.goingDown ? kGoingDown : 0;
  case kAddFont:
    if (!Exists(text)) {
      device.lastError = u"The font " + text + u" is not there.";
      return 2;
    }
    return 0;
  case kRemoveFolder:
    if (!Exists(text) || !RemoveTree(text)) {
      device.lastError = u"The folder " + text + u" could not be removed.";
      return 3;
    }
    return 0;
  case kChecksum: {
    bool ok = false;
    const uint32_t crc = Checksum(text, ok);
    if (!ok) {
      device.lastError = u"The file " + text + u" cannot be read.";
      // One above the largest 16-bit checksum, so this failure can't be mistaken for a CRC.
      return 0x10000;
    }
    return crc;
  }
  default:
    device.lastError = u"Unknown task " + win::Utf8ToUtf16(Hex(code)) + u".";
    return 1;
  }
}

// Copies the data into a LocalAlloc block, the allocation the remote API expects for output, and
// gives up ownership of it. Without ppOutput nothing can be returned and the call still succeeds.
HRESULT Reply(const void* data, size_t size, DWORD* pcbOutput, BYTE** ppOutput)
{
  if (!ppOutput)
    return 0;
  auto* block = static_cast<BYTE*>(LocalAlloc(0, size == 0 ? 1 : size));
  if (!block)
    return kCallFailed;
  std::memcpy(block, data, size);
  *ppOutput = block;
  if (pcbOutput)
    *pcbOutput = static_cast<DWORD>(size);
  return 0;
}

// Called before the other work of a call, so that an early return leaves both outputs defined as
// an empty reply.
void NoReply(DWORD* pcbOutput, BYTE** ppOutput)
{
  if (pcbOutput)
    *pcbOutput = 0;
  if (ppOutput)
    *ppOutput = nullptr;
}

std::string ImageLine(const BYTE* in, size_t at)
{
  return win::Utf16ToUtf8(TextAt(in, kImageBlock, at, kPathChars)) + " " + std::to_string(Int32At(in, at + 520)) + " " +
         std::to_string(Int32At(in, at + 524));
}

// A call of an image block (firmware, splash screen).
HRESULT ImageCall(const char* function, DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  const Settings settings = ReadSettings();
  Device& device = State();
  if (cbInput != kImageBlock || !pInput) {
    Log(std::string(function) + " bad block of " + std::to_string(cbInput) + " bytes");
    return kCallFailed;
  }
  // Logged only after the size check, because ImageLine reads up to the end of the block, and
  // before the failure tests, so that failing calls appear in the log too.
  Log(std::string(function) + " " + ImageLine(pInput, 0) + " | " + ImageLine(pInput, 528) + " | " +
      ImageLine(pInput, 1056) + " | " + std::to_string(Int32At(pInput, 1584)));
  if (settings.Lists("fail-functions", function)) {
    device.lastError = win::Utf8ToUtf16(function) + u" failed on the device.";
    return kCallFailed;
  }
  for (size_t at : {size_t{0}, size_t{528}, size_t{1056}}) {
    const std::u16string path = TextAt(pInput, kImageBlock, at, kPathChars);
    // An empty path is passed over; a named image must exist on the device.
    if (!path.empty() && !Exists(path)) {
      device.lastError = u"The image " + path + u" is not there.";
      return kCallFailed;
    }
  }
  return 0;
}

// The screens and clock calls: logged, their state kept.
HRESULT PlainCall(const char* function, DWORD* pcbOutput, BYTE** ppOutput, bool Device::*flag, bool on)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  const Settings settings = ReadSettings();
  Log(function);
  // A call set to fail returns before the flag changes, and it records no error text.
  if (settings.Lists("fail-functions", function))
    return kCallFailed;
  Device& device = State();
  if (flag)
    device.*flag = on;
  return 0;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT RunTask(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  const Settings settings = ReadSettings();
  Device& device = State();
  if (cbInput != kTaskBlock || !pInput) {
    Log("RunTask bad block of " + std::to_string(cbInput) + " bytes");
    return kCallFailed;
  }
  const uint32_t code = static_cast<uint32_t>(Int32At(pInput, 0));
  bool reservedZero = true;
  // Non-zero bytes here don't reject the call; they only add [reserved] to the log line.
  for (size_t i = 4; i < kTextAt; ++i)
    reservedZero = reservedZero && pInput[i] == 0;
  const std::u16string text = TextAt(pInput, kTaskBlock, kTextAt, kPathChars);
  uint64_t freeBytes = 0;
  const uint32_t result = RunOne(code, text, settings, device, freeBytes);
  Log("RunTask " + Hex(code) + (text.empty() ? "" : " " + win::Utf16ToUtf8(text)) +
      (reservedZero ? "" : " [reserved]") + " -> " + std::to_string(result) +
      (code == kFreeSpace ? " free " + std::to_string(freeBytes) : ""));
  // The task has already run and been logged; only its answer is withheld, with the outputs as
  // NoReply left them.
  if (settings.Lists("no-reply", Hex(code)))
    return 0;
  // kFreeSpace answers with eight bytes and no result code, so when set to fail it shows up as 0
  // free bytes. Other tasks send their result in four bytes, low byte first: 5 becomes 05 00 00
  // 00.
  if (code == kFreeSpace) {
    uint8_t reply[8];
    for (int i = 0; i < 8; ++i)
      reply[i] = static_cast<uint8_t>(freeBytes >> (8 * i));
    return Reply(reply, sizeof reply, pcbOutput, ppOutput);
  }
  uint8_t reply[4];
  for (int i = 0; i < 4; ++i)
    reply[i] = static_cast<uint8_t>(result >> (8 * i));
  return Reply(reply, sizeof reply, pcbOutput, ppOutput);
}

__declspec(dllexport) HRESULT
    UpdateFirmware(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  return ImageCall("UpdateFirmware", cbInput, pInput, pcbOutput, ppOutput);
}

__declspec(dllexport) HRESULT
    UpdateSplashScreen(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  return ImageCall("UpdateSplashScreen", cbInput, pInput, pcbOutput, ppOutput);
}

__declspec(dllexport) HRESULT ShowInstallationScreen(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  return PlainCall("ShowInstallationScreen", pcbOutput, ppOutput, &Device::installationScreen, true);
}

__declspec(dllexport) HRESULT HideInstallationScreen(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  return PlainCall("HideInstallationScreen", pcbOutput, ppOutput, &Device::installationScreen, false);
}

// The shutdown screen asks the user to switch the instrument off; the
// simulated user does so a moment later, and the instrument restarts.
__declspec(dllexport) HRESULT ShowShutdownScreen(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  const HRESULT result = PlainCall("ShowShutdownScreen", pcbOutput, ppOutput, &Device::shutdownScreen, true);
  if (result == 0) {
    // PlainCall has released the lock by now; holding it across that call would deadlock. With the
    // defaults the device is back after 300 + 1500 = 1800 ms.
    std::lock_guard<std::mutex> hold(Lock());
    const Settings settings = ReadSettings();
    SwitchOff(settings, static_cast<int>(settings.Number("shutdown-after", 300)));
  }
  return result;
}

__declspec(dllexport) HRESULT HideShutdownScreen(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  return PlainCall("HideShutdownScreen", pcbOutput, ppOutput, &Device::shutdownScreen, false);
}

__declspec(dllexport) HRESULT
    SynchronizeTimeZone(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  if (cbInput != sizeof(TIME_ZONE_INFORMATION) || !pInput) {
    Log("SynchronizeTimeZone bad block of " + std::to_string(cbInput) + " bytes");
    return kCallFailed;
  }
  // Bias is the first member of TIME_ZONE_INFORMATION, hence offset 0. It is logged and no clock
  // setting is changed.
  Log("SynchronizeTimeZone bias " + std::to_string(Int32At(pInput, 0)));
  return 0;
}

__declspec(dllexport) HRESULT
    SynchronizeLocalTime(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  if (cbInput != sizeof(SYSTEMTIME) || !pInput) {
    Log("SynchronizeLocalTime bad block of " + std::to_string(cbInput) + " bytes");
    return kCallFailed;
  }
  SYSTEMTIME time{};
  std::memcpy(&time, pInput, sizeof time);
  char text[64];
  std::snprintf(text, sizeof text, "SynchronizeLocalTime %04u-%02u-%02u", time.wYear, time.wMonth, time.wDay);
  Log(text);
  return 0;
}

__declspec(dllexport) HRESULT GetDeviceErrorDesc(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  const Settings settings = ReadSettings();
  const std::u16string text = State().lastError;
  Log("GetDeviceErrorDesc");
  if (text.empty())
    return 0;
  const bool terminated = settings.Number("unterminated", 0) == 0;
  std::vector<uint8_t> bytes;
  // UTF-16 goes out low byte first, the order TextAt reads. "AB" gives six bytes with the
  // terminator and four when unterminated is set.
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated)
    bytes.insert(bytes.end(), {0, 0});
  return Reply(bytes.data(), bytes.size(), pcbOutput, ppOutput);
}

__declspec(dllexport) HRESULT GetFirmwareVersion(DWORD, BYTE*, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream*)
{
  std::lock_guard<std::mutex> hold(Lock());
  NoReply(pcbOutput, ppOutput);
  const Settings settings = ReadSettings();
  Log("GetFirmwareVersion");
  if (settings.Lists("fail-functions", "GetFirmwareVersion"))
    return kCallFailed;
  // Unlike the error text, this one goes out in the settings file's own bytes: 1.0.0 makes six
  // with its NUL, five without.
  std::string text = settings.Text("firmware", "1.0.0");
  if (settings.Number("unterminated", 0) == 0)
    text.push_back('\0');
  return Reply(text.data(), text.size(), pcbOutput, ppOutput);
}

}  // extern "C"
