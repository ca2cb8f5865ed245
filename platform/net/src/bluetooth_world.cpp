/*
 * Keeps the Bluetooth surroundings in plain files, so that separate processes see the same
 * devices, RFCOMM channels and services. The device table names the radios and the folder of each;
 * below a folder, "rfcomm" holds one file per taken channel and "services" one file per registered
 * service. Channel and service files carry the process id of their owner, and readers use it to
 * disregard what an ended process left behind. Services are written whole by AddServiceIn and read
 * back through ReadStored, which the listing and removing functions share. The only state in
 * memory is the counter for service handles.
 */
#include "net/bluetooth_world.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "standin/path.h"
#include "standin/replacing_file.h"

namespace net::bt {

namespace fs = std::filesystem;

namespace {

// A blank-separated token, or a double-quoted one.
bool NextToken(std::string_view& line, std::string& token)
{
  // Takes the token off the front of line, so repeated calls walk through it. At the end of the
  // line it returns false and leaves token as it was, which lets callers treat trailing fields as
  // optional.
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  if (i == line.size())
    return false;
  token.clear();
  if (line[i] == '"') {
    const size_t end = line.find('"', i + 1);
    // A missing closing quote makes the token run to the end of the line.
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    token.assign(line.substr(i + 1, stop - i - 1));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return true;
  }
  size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t')
    ++end;
  token.assign(line.substr(i, end - i));
  line.remove_prefix(end);
  return true;
}

// Signal 0 sends nothing and only checks that the process exists; EPERM means it does but belongs
// to someone else. Pids of 0 or below are refused first, because kill would take them as process
// groups.
bool ProcessAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string Hex(const std::vector<uint8_t>& bytes)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    // High half first, so 0x2F becomes "2F", the order Unhex reads.
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The bytes of a hex text; false when it is no whole hex text.
bool Unhex(const std::string& text, std::vector<uint8_t>& bytes)
{
  bytes.clear();
  if (text.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t byte = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars stops at the first character that is no hex digit, so the end is compared too;
    // otherwise "4G" would pass as 4. On failure bytes may already hold the pairs before the bad
    // one.
    if (error != std::errc() || end != text.data() + i + 2)
      return false;
    bytes.push_back(byte);
  }
  return true;
}

// A whole decimal number of the record's files; false for an empty or
// broken one (the files are anyone's to write, so no reader trusts them).
template <class Number>
bool ParseNumber(const std::string& text, Number& value)
{
  // from_chars skips no blanks and reports a value too large for Number as an error, so an
  // oversized channel or handle is refused and not cut down.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The text has 36 characters and fits the buffer with its terminator. ParseGuid reads the same
// layout.
std::string GuidText(const GUID& g)
{
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// All eleven fields must be present. g is written only after that check, so a failed parse leaves
// the caller's value alone.
bool ParseGuid(const std::string& text, GUID& g)
{
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  if (std::sscanf(text.c_str(), "%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7]) != 11)
    return false;
  g.Data1 = d1;
  g.Data2 = static_cast<uint16_t>(d2);
  g.Data3 = static_cast<uint16_t>(d3);
  for (int i = 0; i < 8; ++i)
    g.Data4[i] = static_cast<uint8_t>(b[i]);
  return true;
}

// Writes a whole file at once (a rename over the old one).
bool WriteWhole(const fs::path& file, const std::string& text)
{
  std::error_code error;
  // A failure here is not examined, since the write then fails as well and its result is returned.
  fs::create_directories(file.parent_path(), error);
  return win::WriteFileReplacing(file.string(), text.data(), text.size());
}

// Supplies the low half of service handles. Atomic, because several threads of the process may
// register at once.
std::atomic<uint32_t> nextHandle{1};

}  // namespace

fs::path LocalFolder()
{
  return win::ToHostPath(win::CurrentMachineKind() == win::MachineKind::Instrument ? u"\\Windows\\Bluetooth"
                                                                                   : u"C:\\Windows\\Bluetooth");
}

// Reads lines of a kind, an address, an optional name and, for devices, an optional folder, such
// as: device 00:11:22:33:44:55 "My Phone" /some/folder. A missing file gives an empty table
// without a local radio, which the callers report as an error.
DeviceTable ReadDeviceTable()
{
  DeviceTable table;
  const fs::path folder = LocalFolder();
  std::ifstream in(folder / "devices.txt");
  std::string text;
  while (std::getline(in, text)) {
    std::string_view line(text);
    // getline removes only the newline, so files with CRLF line ends would otherwise keep the
    // carriage return in the last token.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    std::string kind, address, name, where;
    // Blank lines, comments and lines without an address are skipped, as are lines whose address
    // doesn't parse.
    if (!NextToken(line, kind) || kind[0] == '#' || !NextToken(line, address))
      continue;
    Device device;
    if (!ParseAddress(address, device.address))
      continue;
    NextToken(line, name);
    device.name = name;
    if (kind == "local") {
      // The local radio uses the folder that holds the table, not one named on its line. If there
      // are several local lines, the last one counts.
      device.folder = folder;
      table.local = device;
    } else if (kind == "device") {
      if (NextToken(line, where))
        device.folder = where;
      table.devices.push_back(device);
    }
  }
  return table;
}

// The local radio is checked first, then the devices in file order. An empty path means the
// address is unknown or its device has no folder.
fs::path FolderOf(const DeviceTable& table, uint64_t address)
{
  if (table.local && table.local->address == address)
    return table.local->folder;
  for (const Device& device : table.devices)
    if (device.address == address)
      return device.folder;
  return {};
}

// Writes the 48 low bits from the highest byte down: 0x001122334455 gives "00:11:22:33:44:55".
std::string FormatAddress(uint64_t address)
{
  char text[24];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned>((address >> 40) & 0xff),
                static_cast<unsigned>((address >> 32) & 0xff), static_cast<unsigned>((address >> 24) & 0xff),
                static_cast<unsigned>((address >> 16) & 0xff), static_cast<unsigned>((address >> 8) & 0xff),
                static_cast<unsigned>(address & 0xff));
  return text;
}

// Accepts six pairs of hex digits with colons, in either case, optionally in parentheses. address
// changes only on success, so callers may preset a default.
bool ParseAddress(std::string_view text, uint64_t& address)
{
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
    text = text.substr(1, text.size() - 2);
  if (text.size() != 17)
    return false;
  uint64_t value = 0;
  for (size_t i = 0; i < 17; ++i) {
    const char c = text[i];
    // Indices 2, 5, 8, 11 and 14 hold the colons; the other twelve are digits of 4 bits each, 48
    // bits in all.
    if (i % 3 == 2) {
      if (c != ':')
        return false;
      continue;
    }
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0)
      return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  address = value;
  return true;
}

// Claims an RFCOMM channel by creating its file. requested 0 tries the whole range from the lowest
// channel up; any other value tries just that one. Returns the channel and sets file to the path
// that marks it, or returns 0 and leaves file alone.
uint32_t TakeChannel(const fs::path& folder, uint32_t requested, uint16_t port, fs::path& file)
{
  std::error_code error;
  fs::create_directories(folder / "rfcomm", error);
  const uint32_t first = requested == 0 ? BT_PORT_MIN : requested;
  const uint32_t last = requested == 0 ? BT_PORT_MAX : requested;
  for (uint32_t channel = first; channel <= last; ++channel) {
    const fs::path path = folder / "rfcomm" / std::to_string(channel);
    // The second attempt is for a stale file: the first finds it, removes it below and tries to
    // create it again. A live owner, or an error other than EEXIST, moves on to the next channel.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // O_EXCL makes creation fail if the file exists, so of two processes trying for the same
      // channel only one gets it.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // Port and owner's pid, in the order PortOfChannel reads them.
        const std::string text = std::to_string(port) + " " + std::to_string(::getpid()) + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        // An incomplete file would not name its owner properly, so it is removed and the claim
        // given up.
        if (!written) {
          fs::remove(path, error);
          return 0;
        }
        file = path;
        return channel;
      }
      // A channel left by a process that has ended is free again.
      if (errno != EEXIST || PortOfChannel(folder, channel) != 0)
        break;
      fs::remove(path, error);
    }
  }
  return 0;
}

// Looks up the port behind a channel. 0 stands for a missing or unreadable file, a port outside 1
// to 65535 and an owner that has ended, so TakeChannel can use it as the test for a free channel.
uint16_t PortOfChannel(const fs::path& folder, uint32_t channel)
{
  std::ifstream in(folder / "rfcomm" / std::to_string(channel));
  long port = 0, pid = 0;
  if (!(in >> port >> pid) || port <= 0 || port > 65535 || !ProcessAlive(pid))
    return 0;
  return static_cast<uint16_t>(port);
}

uint32_t AddService(ServiceRecord record) { return AddServiceIn(LocalFolder(), std::move(record)); }

uint32_t AddServiceIn(const fs::path& folder, ServiceRecord record)
{
  // The low 16 bits of the pid form the upper half and the counter the lower, which keeps
  // processes apart without a shared counter. Pid 4660 (0x1234) with counter 1 gives 0x12340001,
  // stored as 305397761.svc.
  const uint32_t handle = static_cast<uint32_t>(::getpid() & 0xffff) << 16 | (nextHandle++ & 0xffff);
  record.handle = handle;
  std::ostringstream text;
  // The record line has to stay last: ReadStored takes it as the sign that the file is complete.
  text << "handle=" << handle << "\n"
       << "pid=" << ::getpid() << "\n"
       << "class=" << GuidText(record.serviceClass) << "\n"
       << "channel=" << record.channel << "\n"
       << "name=" << record.name << "\n"
       << "comment=" << record.comment << "\n"
       << "record=" << Hex(record.record) << "\n";
  if (!WriteWhole(folder / "services" / (std::to_string(handle) + ".svc"), text.str()))
    return 0;
  return handle;
}

namespace {

// A service record with what only this file needs: the owner's pid, for liveness and the right to
// remove, and the path to delete.
struct StoredRecord {
  ServiceRecord record;
  long pid = 0;
  fs::path file;
};

std::vector<StoredRecord> ReadStored(const fs::path& folder)
{
  std::vector<StoredRecord> records;
  std::error_code error;
  // With the error_code overload a missing folder yields no entries instead of an exception, so a
  // device without services gives an empty list.
  for (const auto& entry : fs::directory_iterator(folder / "services", error)) {
    if (entry.path().extension() != ".svc")
      continue;
    std::ifstream in(entry.path());
    StoredRecord stored;
    stored.file = entry.path();
    std::string line;
    bool complete = false;
    bool broken = false;
    while (std::getline(in, line)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos)
        continue;
      // Splits at the first equals sign, so a name or comment may contain others. Keys not listed
      // below are ignored.
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "handle")
        broken |= !ParseNumber(value, stored.record.handle);
      else if (key == "pid")
        broken |= !ParseNumber(value, stored.pid);
      else if (key == "class")
        ParseGuid(value, stored.record.serviceClass);
      else if (key == "channel")
        broken |= !ParseNumber(value, stored.record.channel);
      else if (key == "name")
        stored.record.name = value;
      else if (key == "comment")
        stored.record.comment = value;
      else if (key == "record") {
        broken |= !Unhex(value, stored.record.record);
        complete = true;
      }
    }
    // A record that cannot be read is no service; it is left where it is.
    if (!complete || broken)
      continue;
    // Records of ended processes are gone.
    if (!ProcessAlive(stored.pid)) {
      fs::remove(entry.path(), error);
      continue;
    }
    records.push_back(std::move(stored));
  }
  // Directory order is unspecified; sorting by handle gives callers a repeatable order.
  std::sort(records.begin(), records.end(),
            [](const StoredRecord& a, const StoredRecord& b) { return a.record.handle < b.record.handle; });
  return records;
}

}  // namespace

// Removes services of this process from the local folder. A non-zero handle decides alone;
// otherwise name and, if given, class must match, and several records may go at once. True means
// at least one file was deleted.
bool RemoveServices(uint32_t handle, const std::string& name, const GUID* serviceClass)
{
  bool removed = false;
  std::error_code error;
  for (const StoredRecord& stored : ReadStored(LocalFolder())) {
    // Records of other running processes are visible here but are not this process's to remove.
    if (stored.pid != ::getpid())
      continue;
    const bool match = handle != 0
                           ? stored.record.handle == handle
                           : stored.record.name == name &&
                                 (serviceClass == nullptr || SameGuid(stored.record.serviceClass, *serviceClass));
    if (match && fs::remove(stored.file, error))
      removed = true;
  }
  return removed;
}

// Like RemoveServices, but for a given folder and by handle only; it stops at the first match.
bool RemoveServiceIn(const fs::path& folder, uint32_t handle)
{
  std::error_code error;
  for (const StoredRecord& stored : ReadStored(folder))
    if (stored.pid == ::getpid() && stored.record.handle == handle)
      return fs::remove(stored.file, error);
  return false;
}

// Passes on the records without pid and path. Reading also deletes the files of ended processes,
// through ReadStored.
std::vector<ServiceRecord> ReadServices(const fs::path& folder)
{
  std::vector<ServiceRecord> records;
  for (StoredRecord& stored : ReadStored(folder))
    records.push_back(std::move(stored.record));
  return records;
}

// Comparing bytes works because a GUID's fields (4, 2, 2 and 8 bytes) leave no padding between
// them.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace net::bt
