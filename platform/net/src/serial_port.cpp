// The serial port driver: opens of COM1: to COM9: onto host terminals.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "serial_control.h"
#include "standin/path.h"
#include "standin/replacing_file.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/thread.h"

#ifndef ERROR_OPERATION_ABORTED
#define ERROR_OPERATION_ABORTED 995L
#endif

namespace net::serial {

namespace fs = std::filesystem;

namespace {

struct SpeedRow {
  DWORD baud;
  speed_t speed;
};
// The B constants are codes and not rates on Linux, so a rate cannot be passed on as a number.
// Apply refuses a rate that has no row here.
const SpeedRow SpeedRows[] = {
    {110, B110},         {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Shared by all ports of the process. Both maps use PortKey's form of the name and are touched
// only with the lock held.
struct State {
  std::mutex lock;
  std::map<std::u16string, fs::path> mapped;
  std::map<std::u16string, DCB> defaults;
};

State& Shared()
{
  // Built on first use, so it is ready for calls made during static initialization, and not
  // destroyed, so a late thread can still take the lock.
  static State* state = new State();  // lives to the end of the process
  return *state;
}

// The settings of a port nobody has configured: 9600 baud, 8N1, no flow control, with DTR and RTS
// raised on opening.
DCB InitialState()
{
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = CBR_9600;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

fs::path LinesFile(std::u16string_view name)
{
  // "COM3:" gives COM3.lines, the same file whichever spelling of the name is used.
  return win::serial::SerialFolder() / (win::Utf16ToUtf8(PortKey(name)) + ".lines");
}

// The machine's mapping file: "COM3 /dev/ttyUSB0" lines.
fs::path MachineMapping(std::u16string_view name)
{
  // Read afresh on each call, so an edit counts from the next open. A missing file simply yields
  // no lines, and the first matching line wins.
  std::ifstream in(win::serial::SerialFolder() / "ports.txt");
  const std::string key = win::Utf16ToUtf8(PortKey(name));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string port, device;
    // Lines with fewer than two words and comment lines are passed over. The first-character test
    // is reached only when port has been read and so is not empty.
    if (!(fields >> port >> device) || port[0] == '#')
      continue;
    if (win::Utf16ToUtf8(PortKey(win::Utf8ToUtf16(port))) == key)
      return device;
  }
  return {};
}

// One open of a port, owning the terminal's descriptor and an eventfd that interrupts reads. lock_
// guards the settings; Read and Write hold it just long enough to copy the timeouts, so a waiting
// read does not hold up control calls from another thread.
class SerialOpen : public win::DeviceOpen {
public:
  SerialOpen(std::u16string name, int fd) : name_(std::move(name)), fd_(fd)
  {
    // Should this fail, wake_ is -1, which poll ignores: reads still work but cannot be
    // interrupted.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Continues the raise counters of earlier opens, so the other end sees them grow and not
    // restart.
    ReadLines();
  }

  ~SerialOpen() override
  {
    ::close(fd_);
    if (wake_ >= 0)
      ::close(wake_);
  }

  // Raw mode with the port's default configuration.
  bool Start(DWORD& error)
  {
    // Runs before the open is handed out, so it needs no lock. On failure the driver discards the
    // object, whose destructor closes the terminal.
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
    ::cfmakeraw(&tio);
    // cfmakeraw sets neither of these: without CREAD nothing is received, and without CLOCAL the
    // carrier line would matter.
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
    DCB dcb = DefaultState(name_);
    return Apply(dcb, error);
  }

  BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD& error) override
  {
    *read = 0;
    // A read of nothing succeeds at once, whatever the timeouts.
    if (toRead == 0)
      return TRUE;
    COMMTIMEOUTS t;
    {
      std::lock_guard guard(lock_);
      // A copy, so a SetCommTimeouts during this read takes effect with the next one.
      t = timeouts_;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // An interval of MAXDWORD with both totals 0 means: return what has already arrived, even if
    // that is nothing.
    const bool immediate =
        t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // MAXDWORD, MAXDWORD, c: the first byte within c, then what is there.
    const bool firstOnly = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                           t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
    // -1 stands for no total limit. A multiplier of 10 and a constant of 50 give 250 ms for a
    // 20-byte read. The sum is made in 64 bits because the product can exceed a DWORD.
    int64_t totalMs = -1;
    if (firstOnly)
      totalMs = t.ReadTotalTimeoutConstant;
    else if (!immediate && (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0))
      totalMs = static_cast<int64_t>(t.ReadTotalTimeoutMultiplier) * toRead + t.ReadTotalTimeoutConstant;
    // Limits the silence between two bytes and so is not used before the first one. 0 and MAXDWORD
    // are special values, not lengths of time.
    const int64_t intervalMs =
        !immediate && !firstOnly && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD
            ? t.ReadIntervalTimeout
            : -1;

    const int wake = wake_;
    // Lets a stop request end the poll below. The callback captures the descriptor by value and
    // needs nothing else of this object.
    win::ScopedStopCallback stop([wake] {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    });
    auto* bytes = static_cast<uint8_t*>(buffer);
    DWORD got = 0;
    auto lastByte = start;
    for (;;) {
      // The descriptor is non-blocking, so each round first takes what is there and only then
      // works out how long to wait.
      const ssize_t n = ::read(fd_, bytes + got, toRead - got);
      if (n > 0) {
        got += static_cast<DWORD>(n);
        lastByte = Clock::now();
        // In the two special modes a single successful read completes the call, even when it fills
        // only part of the buffer.
        if (got == toRead || immediate || firstOnly)
          break;
        // Reads again before looking at the time, so bytes already queued are not lost to a limit
        // that has just run out.
        continue;
      }
      if (immediate)
        break;
      // How long this wait may last: the total limit and, after the first
      // byte, the interval limit; none of them: until the bytes come.
      bool limited = false;
      int64_t waitMs = 0;
      const auto now = Clock::now();
      if (totalMs >= 0) {
        limited = true;
        waitMs = totalMs - std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      }
      if (intervalMs >= 0 && got > 0) {
        const int64_t left = intervalMs - std::chrono::duration_cast<std::chrono::milliseconds>(now - lastByte).count();
        // The nearer limit wins. With 150 ms of the total left, an interval of 20 ms and the last
        // byte 5 ms ago, the wait is 15 ms.
        waitMs = limited ? std::min(waitMs, left) : left;
        limited = true;
      }
      // Running out of time is not an error: the read succeeds with the bytes it has, possibly
      // none.
      if (limited && waitMs <= 0)
        break;
      if (!limited)
        waitMs = -1;
      // A terminal whose other end is gone has nothing to read: wait for the
      // time alone, as a quiet line would.
      const bool hungUp = n < 0 && errno == EIO;
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      // After a hang-up the terminal is left out of the set, since it would report POLLHUP at once
      // and the loop would spin. A limited wait is cut into slices of at most 100 ms, after which
      // the terminal is tried again.
      const int ready = hungUp ? ::poll(fds + 1, 1, waitMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(waitMs, 100)))
                               : ::poll(fds, 2, waitMs < 0 ? -1 : static_cast<int>(waitMs));
      // An interrupted poll falls through to the next round, which computes the remaining time
      // anew.
      if (ready < 0 && errno != EINTR) {
        error = ERROR_GEN_FAILURE;
        *read = got;
        return FALSE;
      }
      if (fds[1].revents & POLLIN) {
        // The counter is emptied so that this stop does not also abort the next read. Bytes
        // already received are still reported, although the call fails.
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t drained = ::read(wake_, &value, sizeof value);
        *read = got;
        error = ERROR_OPERATION_ABORTED;
        return FALSE;
      }
      // poll returns immediately for a hang-up without data, so this pauses on the wake descriptor
      // instead of spinning. A signal arriving here is not read and remains for a later poll.
      if (!hungUp && ready > 0 && (fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN))
        ::poll(fds + 1, 1, waitMs < 0 ? 100 : static_cast<int>(std::min<int64_t>(waitMs, 100)));
    }
    *read = got;
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, DWORD& error) override
  {
    *written = 0;
    COMMTIMEOUTS t;
    {
      std::lock_guard guard(lock_);
      t = timeouts_;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // A multiplier of 2 and a constant of 100 give 50 bytes 200 ms; with both 0 there is no limit.
    const int64_t totalMs =
        t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0
            ? static_cast<int64_t>(t.WriteTotalTimeoutMultiplier) * toWrite + t.WriteTotalTimeoutConstant
            : -1;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    DWORD sent = 0;
    while (sent < toWrite) {
      const ssize_t n = ::write(fd_, bytes + sent, toWrite - sent);
      if (n > 0) {
        sent += static_cast<DWORD>(n);
        continue;
      }
      if (n < 0 && errno == EIO) {
        // Nobody at the other end: the bytes go out on the line and are lost.
        sent = toWrite;
        break;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        error = ERROR_GEN_FAILURE;
        *written = sent;
        return FALSE;
      }
      int waitMs = -1;
      if (totalMs >= 0) {
        const int64_t left =
            totalMs - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // A timeout succeeds with a short count, so callers must compare written with what they
        // asked for.
        if (left <= 0)
          break;
        waitMs = static_cast<int>(left);
      }
      // The result is not needed: the next round's write and time check decide how to go on.
      pollfd fds[1] = {{fd_, POLLOUT, 0}};
      ::poll(fds, 1, waitMs);
    }
    *written = sent;
    return TRUE;
  }

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    // Held for the whole call, so Apply and SetLine, which run under it from here, must not lock
    // it again: std::mutex is not recursive.
    std::lock_guard guard(lock_);
    switch (code) {
    case GetState:
      if (out == nullptr || outSize < sizeof(DCB))
        return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
      // Answers with the last accepted block, not with settings read back from the terminal.
      std::memcpy(out, &dcb_, sizeof(DCB));
      *returned = sizeof(DCB);
      return TRUE;
    case SetState: {
      if (in == nullptr || inSize < sizeof(DCB))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      // Copied because the input carries no promise of alignment and Apply writes to its argument.
      DCB dcb;
      std::memcpy(&dcb, in, sizeof dcb);
      return Apply(dcb, error) ? TRUE : FALSE;
    }
    case GetTimeouts:
      if (out == nullptr || outSize < sizeof(COMMTIMEOUTS))
        return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(out, &timeouts_, sizeof timeouts_);
      *returned = sizeof timeouts_;
      return TRUE;
    case SetTimeouts: {
      if (in == nullptr || inSize < sizeof(COMMTIMEOUTS))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      COMMTIMEOUTS t;
      std::memcpy(&t, in, sizeof t);
      // The original refuses MAXDWORD for both the interval and the total
      // constant with the multiplier MAXDWORD.
      if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
          t.ReadTotalTimeoutConstant == MAXDWORD)
        return Refuse(error, ERROR_INVALID_PARAMETER);
      // Used from the next Read or Write on; one under way keeps its own copy.
      timeouts_ = t;
      return TRUE;
    }
    case SetQueues:
      if (in == nullptr || inSize < 2 * sizeof(DWORD))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      std::memcpy(queues_, in, sizeof queues_);
      return TRUE;
    case Purge: {
      if (in == nullptr || inSize < sizeof(DWORD))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      DWORD flags = 0;
      std::memcpy(&flags, in, sizeof flags);
      // One unknown bit refuses the whole request before anything is flushed.
      if (flags & ~static_cast<DWORD>(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      const bool rx = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
      const bool tx = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
      // Both directions go in one TCIOFLUSH. Flags of 0 are accepted and flush nothing.
      if (rx || tx)
        ::tcflush(fd_, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
      return TRUE;
    }
    case ClearError: {
      if (out == nullptr || outSize < sizeof(DWORD) + sizeof(COMSTAT))
        return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
      const DWORD errors = 0;
      COMSTAT stat{};
      // A query that fails or reports nothing leaves its field at 0, and the call still succeeds.
      int count = 0;
      if (::ioctl(fd_, FIONREAD, &count) == 0 && count > 0)
        stat.cbInQue = static_cast<DWORD>(count);
      count = 0;
      if (::ioctl(fd_, TIOCOUTQ, &count) == 0 && count > 0)
        stat.cbOutQue = static_cast<DWORD>(count);
      // Packed without a gap, as ClearCommError takes it apart.
      std::memcpy(out, &errors, sizeof errors);
      std::memcpy(static_cast<uint8_t*>(out) + sizeof errors, &stat, sizeof stat);
      *returned = sizeof errors + sizeof stat;
      return TRUE;
    }
    case Escape: {
      if (in == nullptr || inSize < sizeof(DWORD))
        return Refuse(error, ERROR_INVALID_PARAMETER);
      DWORD function = 0;
      std::memcpy(&function, in, sizeof function);
      switch (function) {
      case SETRTS:
      case CLRRTS:
        SetLine(TIOCM_RTS, function == SETRTS);
        return TRUE;
      case SETDTR:
      case CLRDTR:
        SetLine(TIOCM_DTR, function == SETDTR);
        return TRUE;
      case SETBREAK:
        ::ioctl(fd_, TIOCSBRK);
        return TRUE;
      case CLRBREAK:
        ::ioctl(fd_, TIOCCBRK);
        return TRUE;
      case SETXOFF:
      case SETXON:
      case RESETDEV:
        return TRUE;
      }
      return Refuse(error, ERROR_INVALID_PARAMETER);
    }
    }
    return Refuse(error, ERROR_NOT_SUPPORTED);
  }

private:
  // Lets a case set the error and return in one statement.
  static BOOL Refuse(DWORD& error, DWORD code)
  {
    error = code;
    return FALSE;
  }

  // Line settings of a device-control block; the lines follow its RTS and
  // DTR control.
  bool Apply(DCB& dcb, DWORD& error)
  {
    // 0 can stand for "no such rate" because it is the value of B0, which has no row in the table.
    speed_t speed = 0;
    for (const SpeedRow& row : SpeedRows)
      if (row.baud == dcb.BaudRate)
        speed = row.speed;
    // Everything is checked before the terminal is touched, so a refused block leaves the port as
    // it was. The size range also keeps the index into Sizes valid.
    if (speed == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    // Starts from the current settings, which keeps the raw mode and the control flags set in
    // Start.
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    static const tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
    // The bits that the block decides are cleared first, or an earlier parity or flow control
    // would linger. A ByteSize of 7 picks Sizes[2], CS7.
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | Sizes[dcb.ByteSize - 5];
    if (dcb.Parity == ODDPARITY || dcb.Parity == EVENPARITY)
      tio.c_cflag |= PARENB | (dcb.Parity == ODDPARITY ? PARODD : 0);
    // termios knows only one stop bit or two, so one and a half takes CSTOPB as well.
    if (dcb.StopBits != ONESTOPBIT)
      tio.c_cflag |= CSTOPB;
    // A single flag covers both directions, so asking for either one turns on RTS and CTS
    // handshaking together.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
      tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF);
    if (dcb.fOutX)
      tio.c_iflag |= IXON;
    if (dcb.fInX)
      tio.c_iflag |= IXOFF;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    dcb.DCBlength = sizeof(DCB);
    // Stored only after the terminal has taken the settings, so a failed change does not show up
    // in GetCommState.
    dcb_ = dcb;
    // Every mode but DISABLE, handshake included, counts as raised.
    SetLine(TIOCM_RTS, dcb.fRtsControl != RTS_CONTROL_DISABLE);
    SetLine(TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
    return true;
  }

  // Sets a modem line on the device when it carries them, and records it
  // for the other end.
  void SetLine(int line, bool on)
  {
    // The result is ignored: on a terminal without modem lines the request fails, and the recorded
    // state is what the other end reads.
    int bits = line;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
    bool& state = line == TIOCM_RTS ? rts_ : dtr_;
    uint32_t& raised = line == TIOCM_RTS ? rtsRaised_ : dtrRaised_;
    // Only a change from low to high counts. From low, the sequence on, on, off, on adds 2, so a
    // reader of the file can notice a pulse that fell between two looks.
    if (on && !state)
      ++raised;
    state = on;
    WriteLines();
  }

  void ReadLines()
  {
    // Only the counters are taken over. The lines themselves start low, so raising them in Start
    // counts as a new raise for this open.
    win::serial::ModemLines lines;
    if (win::serial::ReadModemLines(name_, lines)) {
      rtsRaised_ = lines.rtsRaised;
      dtrRaised_ = lines.dtrRaised;
    }
  }

  void WriteLines() const
  {
    // The file is written whole on each change and holds one line, such as "rts=1 dtr=0
    // rts_raised=3 dtr_raised=2", which ReadModemLines parses.
    const fs::path file = LinesFile(name_);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ostringstream out;
    out << "rts=" << (rts_ ? 1 : 0) << " dtr=" << (dtr_ ? 1 : 0) << " rts_raised=" << rtsRaised_
        << " dtr_raised=" << dtrRaised_ << "\n";
    const std::string text = out.str();
    win::WriteFileReplacing(file.string(), text.data(), text.size());
  }

  std::u16string name_;
  int fd_;
  int wake_ = -1;
  std::mutex lock_;
  DCB dcb_ = InitialState();
  // All zero until set: a read then waits for every byte asked for, and a write has no time limit.
  COMMTIMEOUTS timeouts_{};
  DWORD queues_[2] = {4096, 4096};
  bool rts_ = false;
  bool dtr_ = false;
  uint32_t rtsRaised_ = 0;
  uint32_t dtrRaised_ = 0;
};

// Holds only the port's name; the state of an open lives in SerialOpen.
class SerialDriver : public win::StreamDriver {
public:
  explicit SerialDriver(std::u16string name) : name_(std::move(name)) {}

  std::unique_ptr<win::DeviceOpen> Open(DWORD, DWORD, DWORD& error) override
  {
    // Looked up at each open, so a port may be mapped long after its driver was registered.
    const fs::path device = win::serial::PortDevice(name_);
    if (device.empty()) {
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    // Read and Write depend on O_NONBLOCK for their timeouts, and it keeps the open itself from
    // waiting for a carrier. O_NOCTTY stops the terminal from becoming the process's controlling
    // one.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = errno == EACCES || errno == EBUSY ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    // A mapping may name something that is not a terminal. The descriptor has no owner yet, so it
    // is closed by hand here; from the next step on SerialOpen closes it.
    if (!::isatty(fd)) {
      ::close(fd);
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    auto open = std::make_unique<SerialOpen>(PortKey(name_), fd);
    if (!open->Start(error))
      return nullptr;
    return open;
  }

  bool Exclusive() const override { return true; }
  DWORD HeldError() const override { return ERROR_ACCESS_DENIED; }

private:
  std::u16string name_;
};

// The ports COM1: to COM9:, registered as the library loads.
const bool DriversRegistered = [] {
  // The constant exists for its initializer, which does the registering. The names keep their
  // colon, which PortKey drops for lookups.
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
    std::u16string name = u"COM";
    name += digit;
    name += u':';
    win::RegisterStreamDriver(name, std::make_shared<SerialDriver>(name));
  }
  return true;
}();

}  // namespace

std::u16string PortKey(std::u16string_view name)
{
  // The prefix goes first, then one trailing colon, then the case: "\\.\com3:" becomes "COM3".
  // Only ASCII letters are changed, so the result does not depend on the locale. A lone colon
  // gives an empty key.
  if (name.size() >= 4 && name.substr(0, 4) == u"\\\\.\\")
    name.remove_prefix(4);
  if (!name.empty() && name.back() == u':')
    name.remove_suffix(1);
  std::u16string key(name);
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  return key;
}

DCB DefaultState(std::u16string_view name)
{
  State& state = Shared();
  std::lock_guard guard(state.lock);
  auto it = state.defaults.find(PortKey(name));
  // Returned by value while the lock is still held, so the caller's copy cannot change under it.
  return it == state.defaults.end() ? InitialState() : it->second;
}

void SetDefaultState(std::u16string_view name, const DCB& dcb)
{
  State& state = Shared();
  std::lock_guard guard(state.lock);
  // Replaces an earlier default for the same key; opens that follow pick it up in Start.
  state.defaults[PortKey(name)] = dcb;
}

}  // namespace net::serial

namespace win::serial {

namespace fs = std::filesystem;
using net::serial::PortKey;

void MapPort(std::u16string_view name, const fs::path& device)
{
  auto& state = net::serial::Shared();
  std::lock_guard guard(state.lock);
  // An empty path takes the mapping away, after which PortDevice falls back to ports.txt.
  if (device.empty())
    state.mapped.erase(PortKey(name));
  else
    state.mapped[PortKey(name)] = device;
}

fs::path PortDevice(std::u16string_view name)
{
  {
    // The process's own mapping wins over the machine's. The block releases the lock before the
    // file is read.
    auto& state = net::serial::Shared();
    std::lock_guard guard(state.lock);
    auto it = state.mapped.find(PortKey(name));
    if (it != state.mapped.end())
      return it->second;
  }
  return net::serial::MachineMapping(name);
}

fs::path SerialFolder()
{
  return ToHostPath(CurrentMachineKind() == MachineKind::Instrument ? u"\\Windows\\Serial" : u"C:\\Windows\\Serial");
}

bool ReadModemLines(std::u16string_view name, ModemLines& lines)
{
  // A file that is missing or holds no known key returns false and leaves lines unchanged. Keys
  // that are absent keep the caller's values, and unknown ones are skipped.
  std::ifstream in(net::serial::LinesFile(name));
  std::string word;
  bool any = false;
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string key = word.substr(0, eq);
    // Conversion stops at the first non-digit, and a value without digits counts as 0.
    const unsigned long value = std::strtoul(word.c_str() + eq + 1, nullptr, 10);
    if (key == "rts")
      lines.rts = value != 0;
    else if (key == "dtr")
      lines.dtr = value != 0;
    else if (key == "rts_raised")
      lines.rtsRaised = static_cast<uint32_t>(value);
    else if (key == "dtr_raised")
      lines.dtrRaised = static_cast<uint32_t>(value);
    else
      continue;
    any = true;
  }
  return any;
}

}  // namespace win::serial
