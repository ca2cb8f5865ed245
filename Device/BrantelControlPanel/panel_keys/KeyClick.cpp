/*
 * Turns the click on or off at once through one of two drivers, chosen by the caller's flag. The
 * auxiliary controller takes a three-byte exchange; the beeper takes one of two control codes, and
 * its state is then also written to the registry. That record is made only after the beeper driver
 * could be opened.
 */
#include "KeyClick.h"

#include "devui/FatalAssertion.h"
#include "panelframe/PanelDrivers.h"
#include "win/device.h"
#include "win/handle.h"
#include "win/registry.h"

namespace {

constexpr const char* kAssertSource = "KeyClick";
constexpr DWORD kAuxExchange = 0x80130012;
constexpr BYTE kAuxClickOn = 0xF1;
constexpr BYTE kAuxClickOff = 0xF2;
constexpr DWORD kBeeperClickOn = 0x80052013;
constexpr DWORD kBeeperClickOff = 0x80052017;

void SwitchAuxController(bool on)
{
  HANDLE driver = OpenPanelDriver(kAuxControllerDriver);
  if (driver == INVALID_HANDLE_VALUE)
    return;
  BYTE query[3] = {}, answer[3] = {};
  // An exchange of three zero bytes goes ahead of the command; its answer is overwritten by the
  // command's.
  DeviceIoControl(driver, kAuxExchange, query, sizeof query, answer, sizeof answer, nullptr, nullptr);
  BYTE command[3] = {on ? kAuxClickOn : kAuxClickOff, 0, 0};
  DeviceIoControl(driver, kAuxExchange, command, sizeof command, answer, sizeof answer, nullptr, nullptr);
  CloseHandle(driver);
}

void RecordForBeeper(bool on)
{
  HKEY hKey = nullptr;
  // A key that cannot be opened just means nothing is recorded, whereas a failed write to an
  // opened key is a fatal assertion.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\BPR", 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
    return;
  FATAL_ASSERT(hKey);
  const DWORD value = on ? 1 : 0;
  const BYTE* data = reinterpret_cast<const BYTE*>(&value);
  const DWORD dataLen = sizeof value;
  FATAL_ASSERT_TEXT(RegSetValueExW(hKey, u"KeyBeepEnable", 0, REG_DWORD, data, dataLen) == ERROR_SUCCESS,
                    "RegSetValueEx(hKey,TEXT(\"KeyBeepEnable\"), NULL, REG_DWORD,data , dataLen) == ERROR_SUCCESS");
  RegCloseKey(hKey);
  // Forces the change out to storage, which closing the key does not promise.
  RegFlushKey(HKEY_LOCAL_MACHINE);
}

}  // namespace

void SetKeyClick(bool on, bool hasAuxController)
{
  if (hasAuxController) {
    SwitchAuxController(on);
    return;
  }
  HANDLE driver = OpenPanelDriver(u"BPR1:");
  if (driver == INVALID_HANDLE_VALUE)
    return;
  DeviceIoControl(driver, on ? kBeeperClickOn : kBeeperClickOff, nullptr, 0, nullptr, 0, nullptr, nullptr);
  CloseHandle(driver);
  RecordForBeeper(on);
}
