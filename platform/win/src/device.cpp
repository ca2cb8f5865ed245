// Stream drivers: the registry of drivers, device handles and
// DeviceIoControl.
#include "win/device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "standin/path.h"
#include "standin/private_folder.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace win {

BOOL DeviceOpen::Read(void*, DWORD, DWORD* read, DWORD& error)
{
  if (read)
    *read = 0;
  error = ERROR_INVALID_FUNCTION;
  return FALSE;
}

BOOL DeviceOpen::Write(const void*, DWORD, DWORD* written, DWORD& error)
{
  if (written)
    *written = 0;
  error = ERROR_INVALID_FUNCTION;
  return FALSE;
}

BOOL DeviceOpen::IoControl(DWORD, void*, DWORD, void*, DWORD, DWORD*, DWORD& error)
{
  error = ERROR_NOT_SUPPORTED;
  return FALSE;
}

}  // namespace win

namespace win::detail {
namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

std::u16string Key(std::u16string_view name)
{
  std::u16string key(name);
  for (auto& c : key)
    c = Upper(c);
  return key;
}

struct DriverTable {
  std::mutex lock;
  std::map<std::u16string, std::shared_ptr<StreamDriver>> drivers;
};

DriverTable& Drivers()
{
  static DriverTable* table = new DriverTable;  // drivers may unregister in static destructors
  return *table;
}

// The machine-wide hold of an exclusive driver: a lock on a file in the
// user's private folder of the machine, which only one open can take and
// which the system gives back with the descriptor, also when the process
// dies. The folder is this user's alone, so no other user of the host can
// take a device of the user's machine (an abstract socket name, which
// anyone may bind, could).
class MachineHold {
public:
  MachineHold() = default;
  ~MachineHold()
  {
    if (fd_ >= 0)
      close(fd_);
  }
  MachineHold(const MachineHold&) = delete;
  MachineHold& operator=(const MachineHold&) = delete;

  // False when another holder has it (or no lock could be made).
  bool Take(const std::u16string& key)
  {
    const std::filesystem::path folder =
        UserRuntimeFolder() / ("win-device-" + std::to_string(::geteuid()) + "-" + RootTag());
    if (!MakePrivateFolder(folder))
      return false;
    const std::filesystem::path file = folder / (Utf16ToUtf8(key) + ".lock");
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
      return false;
    // Each open is a holder of its own, in this process as in another.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
    return true;
  }

private:
  // FNV-1a of the machine root, so that machines with other roots do not meet.
  static std::string RootTag()
  {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(MachineRoot(), ec);
    if (ec)
      root = MachineRoot().lexically_normal();
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : root.string()) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
  }

  int fd_ = -1;
};

class DeviceHandle : public IoObject {
public:
  DeviceHandle(std::shared_ptr<StreamDriver> driver, std::unique_ptr<MachineHold> hold,
               std::unique_ptr<DeviceOpen> open, DWORD access)
      : driver_(std::move(driver)), hold_(std::move(hold)), open_(std::move(open)), access_(access)
  {}

  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override
  {
    if (read)
      *read = 0;
    if ((access_ & (GENERIC_READ | GENERIC_ALL)) == 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    BOOL ok = open_->Read(buffer, toRead, read, error);
    if (!ok)
      SetLastError(error);
    return ok;
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override
  {
    if (written)
      *written = 0;
    if ((access_ & (GENERIC_WRITE | GENERIC_ALL)) == 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    BOOL ok = open_->Write(buffer, toWrite, written, error);
    if (!ok)
      SetLastError(error);
    return ok;
  }

  DeviceOpen& Open() { return *open_; }

private:
  // Destroyed from the bottom up: the driver's open closes before the hold
  // is given back.
  std::shared_ptr<StreamDriver> driver_;
  std::unique_ptr<MachineHold> hold_;
  std::unique_ptr<DeviceOpen> open_;
  DWORD access_;
};

}  // namespace

bool IsDeviceName(std::u16string_view name)
{
  if (name.size() != 5)
    return false;
  for (size_t i = 0; i < 3; ++i) {
    char16_t c = Upper(name[i]);
    if (c < u'A' || c > u'Z')
      return false;
  }
  return name[3] >= u'0' && name[3] <= u'9' && name[4] == u':';
}

HANDLE OpenDevice(std::u16string_view name, DWORD desiredAccess, DWORD shareMode)
{
  std::shared_ptr<StreamDriver> driver;
  const std::u16string key = Key(name);
  {
    auto& t = Drivers();
    std::lock_guard guard(t.lock);
    auto it = t.drivers.find(key);
    if (it != t.drivers.end())
      driver = it->second;
  }
  if (!driver) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<MachineHold> hold;
  if (driver->Exclusive()) {
    hold = std::make_unique<MachineHold>();
    if (!hold->Take(key)) {
      SetLastError(driver->HeldError());
      return INVALID_HANDLE_VALUE;
    }
  }
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<DeviceOpen> open = driver->Open(desiredAccess, shareMode, error);
  if (!open) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  return AllocHandle(
      std::make_shared<DeviceHandle>(std::move(driver), std::move(hold), std::move(open), desiredAccess));
}

}  // namespace win::detail

namespace win {

bool RegisterStreamDriver(std::u16string_view name, std::shared_ptr<StreamDriver> driver)
{
  if (!detail::IsDeviceName(name) || !driver)
    return false;
  auto& t = detail::Drivers();
  std::lock_guard guard(t.lock);
  return t.drivers.emplace(detail::Key(name), std::move(driver)).second;
}

bool UnregisterStreamDriver(std::u16string_view name)
{
  std::shared_ptr<StreamDriver> doomed;  // released outside the lock
  auto& t = detail::Drivers();
  std::lock_guard guard(t.lock);
  auto it = t.drivers.find(detail::Key(name));
  if (it == t.drivers.end())
    return false;
  doomed = std::move(it->second);
  t.drivers.erase(it);
  return true;
}

}  // namespace win

extern "C" BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                       LPOVERLAPPED lpOverlapped)
{
  if (lpBytesReturned)
    *lpBytesReturned = 0;
  auto device = win::detail::LookupHandleAs<win::detail::DeviceHandle>(hDevice);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD returned = 0;
  DWORD error = ERROR_SUCCESS;
  BOOL ok = device->Open().IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &returned,
                                     error);
  if (lpBytesReturned)
    *lpBytesReturned = returned;
  if (!ok)
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  return ok;
}
