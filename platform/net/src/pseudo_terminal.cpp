// The test end of a pseudo-terminal pair standing for a serial line.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "serial_control.h"
#include "standin/replacing_file.h"
#include "standin/text.h"
#include "win/serial.h"

namespace win::serial {

namespace {

namespace fs = std::filesystem;

// Adds or removes the port's line in the machine's ports.txt.
void UpdateMachineMapping(std::u16string_view name, const fs::path& device)
{
  // Both sides are compared as keys, so a line written as "com3:" is replaced by one for COM3.
  const std::string key = Utf16ToUtf8(net::serial::PortKey(name));
  const fs::path file = SerialFolder() / "ports.txt";
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string port;
      fields >> port;
      if (Utf16ToUtf8(net::serial::PortKey(Utf8ToUtf16(port))) != key)
        lines.push_back(line);
    }
  }
  // An empty device means removal alone. Otherwise the port's new line goes to the end, while the
  // other lines keep their text and order.
  if (!device.empty())
    lines.push_back(key + " " + device.string());
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  win::WriteFileReplacing(file.string(), text.data(), text.size());
}

}  // namespace

PseudoTerminal::PseudoTerminal(std::u16string_view portName) : name_(portName)
{
  // When any of the setup calls up to the device name fails, master_ is -1 and no mapping is made,
  // which is also how the destructor knows there is nothing to undo.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0)
    return;
  char path[128];
  // The port side cannot be opened until it has been granted and unlocked, so these come before
  // the open below.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, path, sizeof path) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  device_ = path;
  // The port side is raw from the start (no echo back to this end), and one
  // descriptor of it stays open here, so that this end never sees a hang-up
  // while the port is closed.
  const int slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slave, TCSANOW, &tio);
    }
    hold_ = slave;
  }
  termios tio{};
  if (::tcgetattr(master_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Mapped last, so that whoever looks the port up finds a terminal that is already raw. The first
  // call serves this process, the second those that read ports.txt.
  MapPort(name_, device_);
  UpdateMachineMapping(name_, device_);
}

PseudoTerminal::~PseudoTerminal()
{
  if (master_ < 0)
    return;
  // The mappings go before the descriptors, so a new open is not sent to a terminal that is
  // closing.
  MapPort(name_, {});
  UpdateMachineMapping(name_, {});
  if (hold_ >= 0)
    ::close(hold_);
  ::close(master_);
}

size_t PseudoTerminal::Read(void* buffer, size_t size, int timeoutMs, int gapMs)
{
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < size) {
    pollfd fd = {master_, POLLIN, 0};
    // timeoutMs applies until the first byte and gapMs between later ones. With size 10, timeoutMs
    // 1000 and gapMs 50, four bytes followed by 50 ms of silence return 4.
    if (::poll(&fd, 1, got == 0 ? timeoutMs : gapMs) <= 0)
      break;
    const ssize_t n = ::read(master_, bytes + got, size - got);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)))
      break;
  }
  return got;
}

bool PseudoTerminal::Write(const void* data, size_t size)
{
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::write(master_, bytes + sent, size - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      return false;
    pollfd fd = {master_, POLLOUT, 0};
    // The five seconds run anew for each wait for room, so they bound a stall and not the whole
    // transfer. False may therefore follow a partial write.
    if (::poll(&fd, 1, 5000) <= 0)
      return false;
  }
  return true;
}

// The states come from the file that the port's open writes, not from the terminal.
bool PseudoTerminal::Lines(ModemLines& lines) const { return ReadModemLines(name_, lines); }

}  // namespace win::serial
