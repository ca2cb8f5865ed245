/*
 * Serves a device's file, registry and program calls to a desktop peer over a local stream socket,
 * with device paths mapped into a host folder. An accept thread gives each admitted connection a
 * worker, which completes a handshake and then answers one request frame at a time through its own
 * Session, so handles belong to the connection that got them. The sessions share one State, which
 * also holds injected errors, delays, byte budgets and the offline time. An error in a call
 * normally travels in the reply, while a false return from the session ends the link. Start must
 * succeed before peers can connect; Stop joins the restart thread, the acceptor and then the
 * workers.
 */
#include "rapi/RapiServer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "DevicePath.h"
#include "RapiWire.h"
#include "standin/filetime.h"
#include "standin/private_folder.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/process.h"
#include "win/registry.h"

namespace rapi {

using wire::Op;

namespace {

constexpr DWORD kFileBegin = 0;
constexpr DWORD kFileCurrent = 1;
constexpr DWORD kFileEnd = 2;
constexpr DWORD kNegativeSeek = 131;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kFileExists = 80;
constexpr DWORD kAlreadyExists = 183;
// Ids count up from here and are meant to stay below 0x80000000, where KeyOf starts to read an id
// as a predefined registry key.
constexpr uint32_t kFirstHandle = 0x100;
// Connections served at once; more are refused until one ends.
constexpr size_t kMaxConnections = 32;
// A peer names the protocol within this time or is dropped.
constexpr int kHandshakeMs = 10000;

struct OpenFile {
  int fd = -1;
  // The path as the peer sent it, kept so that later calls on the handle can be matched against
  // faults.
  std::u16string path;
  bool canRead = false;
  // Read and Write check these two flags and not the descriptor, because Open may open the file
  // with wider access than the peer asked for.
  bool canWrite = false;
};

// The whole listing is taken in FindFirst, so files that come or go afterwards do not change what
// FindNext returns.
struct Search {
  std::vector<std::vector<uint8_t>> records;
  // Index of the record to send next; FindFirst sends record 0 itself and leaves this at 1.
  size_t next = 0;
  std::u16string path;
};

// Stays in force for every matching call until ClearFaults; it is not used up by the first hit.
struct Fault {
  DeviceCall call;
  DWORD error;
  // An empty string matches every path; otherwise it is a case-sensitive substring of the path the
  // peer sent.
  std::u16string pathContains;
};

// Counts 100-nanosecond ticks from the Unix epoch and adds that epoch's own file time. One second
// past the epoch is 1,000,000,000 ns / 100 = 10,000,000 ticks plus the offset. The sum is signed,
// so a time before 1970 subtracts from the offset.
uint64_t ToFileTime(std::filesystem::file_time_type t)
{
  const auto since = std::chrono::file_clock::to_sys(t).time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return static_cast<uint64_t>(ticks + static_cast<int64_t>(win::kUnixEpochAsFileTime));
}

// Stores the low byte first: 0x12345678 becomes 78 56 34 12. The record must have four bytes left
// at the given offset.
void Put32(std::vector<uint8_t>& record, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    record[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// An empty XDG_RUNTIME_DIR counts as unset. The fallback carries the effective user id, so that
// users do not share a folder: id 1000 gives /tmp/rapid-1000/rapi.sock.
std::filesystem::path DefaultSocketPath()
{
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::filesystem::path(runtime) / "rapid" / "rapi.sock";
  return std::filesystem::path("/tmp") / ("rapid-" + std::to_string(::geteuid())) / "rapi.sock";
}

// Used by the acceptor, the workers, the restart thread and the server's own methods at once. The
// plain mutex guards the connections and the faults; the atomics are read without it.
struct RapiServer::State {
  RapiServer* owner;
  Options options;
  // Set by Start before the acceptor runs and only read by the workers after that, so it needs no
  // lock.
  std::filesystem::path canonicalRoot;
  // Below zero means not listening, which is how Stop knows there is nothing to do.
  int listenFd = -1;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex lock;
  // One served connection: its socket stays open until its worker has been
  // joined, so no other open can take the number while it is shut down.
  struct Connection {
    int fd = -1;
    std::thread worker;
    // The worker's last step, so a join after seeing it true waits only for the thread to exit.
    std::atomic<bool> finished{false};
  };
  // Held by pointer because a worker keeps the address of its own Connection for as long as it
  // runs.
  std::list<std::unique_ptr<Connection>> connections;
  // Joins the workers that have ended and closes their sockets (lock held).
  void ReapFinished();
  std::vector<Fault> faults;
  // One budget for all connections together; a negative value means no limit.
  std::atomic<int64_t> linkBytesLeft{-1};
  std::atomic<int> handshakeDelayMs{0};
  // Most bytes a single Write call stores; a negative value means no limit, and 0 makes a write
  // succeed with nothing stored.
  std::atomic<int64_t> writeLimit{-1};
  std::atomic<bool> unterminatedNames{false};
  std::atomic<int> readDelayMs{0};
  // Steady-clock milliseconds until which the device is switched off.
  std::atomic<int64_t> offlineUntilMs{0};
  // Refuses peers while the device goes down, before it counts as off.
  std::atomic<bool> goingDown{false};
  // Kept apart from the other mutex: ScheduleOffline joins the old thread while holding this one,
  // and that thread takes the other in GoOffline. A single mutex for both would deadlock.
  std::mutex restartLock;
  std::thread restart;
  void ScheduleOffline(int afterMs, int offlineMs, const std::u16string& clearedFolder);

  // The steady clock keeps an offline period at its length when the system time is changed.
  static int64_t NowMs()
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // The device comes back by itself once the deadline has passed; nothing has to switch it on.
  bool Offline() const { return NowMs() < offlineUntilMs.load(); }
  void GoOffline(int milliseconds, const std::u16string& clearedFolder);
  void ClearFolder(const std::u16string& clearedFolder);

  // Returns the error of the first matching fault in the order they were added, or 0 when none
  // applies.
  DWORD FaultFor(DeviceCall call, const std::u16string& path)
  {
    std::lock_guard<std::mutex> hold(lock);
    for (const Fault& f : faults)
      if (f.call == call && (f.pathContains.empty() || path.find(f.pathContains) != std::u16string::npos))
        return f.error;
    return 0;
  }

  // False when the link is to break instead of moving these bytes.
  bool SpendLinkBytes(int64_t bytes)
  {
    int64_t left = linkBytesLeft.load();
    while (left >= 0) {
      if (bytes > left)
        return false;
      // On failure the exchange reloads the current budget, so the loop tests the size again after
      // another worker has spent some.
      if (linkBytesLeft.compare_exchange_weak(left, left - bytes))
        return true;
    }
    return true;
  }

  void AcceptLoop();
  void Serve(int fd);
};

namespace {

// One connection's handles and searches, closed when it ends.
class Session {
public:
  explicit Session(RapiServer::State& state) : state_(state) {}
  // Runs when Serve returns, whatever ended the link, so a peer that never sends Close leaves no
  // descriptors or keys open.
  ~Session()
  {
    for (auto& [id, file] : files_)
      ::close(file.fd);
    for (auto& [id, key] : keys_)
      RegCloseKey(key);
  }

  // False when the connection is to end.
  bool Handle(wire::Reader& in, wire::Writer& out);

private:
  void FindFirst(wire::Reader& in, wire::Writer& out);
  void FindNext(wire::Reader& in, wire::Writer& out);
  void Open(wire::Reader& in, wire::Writer& out);
  bool Read(wire::Reader& in, wire::Writer& out);
  bool Write(wire::Reader& in, wire::Writer& out);
  void Seek(wire::Reader& in, wire::Writer& out);
  void Close(wire::Reader& in, wire::Writer& out);
  void Invoke(wire::Reader& in, wire::Writer& out);
  // Folder creation, deletion and renaming: the error code alone.
  void PathCall(Op op, wire::Reader& in, wire::Writer& out);
  DWORD MakeFolder(const std::u16string& path);
  DWORD Remove(const std::u16string& path);
  DWORD Rename(const std::u16string& from, const std::u16string& to);
  std::vector<uint8_t> Record(const std::filesystem::directory_entry& entry, const std::u16string& name) const;
  // The device's registry and programs.
  bool RegistryCall(Op op, wire::Reader& in, wire::Writer& out);
  HKEY KeyOf(uint32_t id) const;
  uint32_t KeepKey(HKEY key);
  void StartProgram(wire::Reader& in, wire::Writer& out);

  RapiServer::State& state_;
  std::map<uint32_t, OpenFile> files_;
  std::map<uint32_t, HKEY> keys_;
  // Ids of processes and threads alike. No system handle stands behind them; they exist so that
  // Close can accept each of them once.
  std::set<uint32_t> processes_;
  std::map<uint32_t, Search> searches_;
  // One counter for files, searches, keys and processes, so that the tables do not hand out the
  // same id and Close can tell them apart.
  uint32_t nextHandle_ = kFirstHandle;
};

// The first byte picks the call, whose handler reads its arguments in wire order and writes the
// reply. When this returns false the reply is never sent and the link ends, as for an unknown op.
bool Session::Handle(wire::Reader& in, wire::Writer& out)
{
  const auto op = static_cast<Op>(in.U8());
  switch (op) {
  case Op::FindFirst:
    FindFirst(in, out);
    break;
  case Op::FindNext:
    FindNext(in, out);
    break;
  case Op::FindEnd: {
    const uint32_t handle = in.U32();
    // The records go with the entry, so a second FindEnd on the same id reports an invalid handle.
    const bool found = searches_.erase(handle) > 0;
    out.U32(found ? 0 : ERROR_INVALID_HANDLE);
    out.U8(found ? 1 : 0);
    break;
  }
  case Op::Open:
    Open(in, out);
    break;
  case Op::Read:
    // Read and Write give their own verdict because a spent byte budget must break the link
    // instead of sending an error.
    return Read(in, out);
  case Op::Write:
    return Write(in, out);
  case Op::Seek:
    Seek(in, out);
    break;
  case Op::Close:
    Close(in, out);
    break;
  case Op::Invoke:
    Invoke(in, out);
    break;
  case Op::MakeFolder:
  case Op::Remove:
  case Op::Rename:
    PathCall(op, in, out);
    break;
  case Op::RegOpen:
  case Op::RegCreate:
  case Op::RegClose:
  case Op::RegRemoveKey:
  case Op::RegQueryInfo:
  case Op::RegEnumKey:
  case Op::RegQueryValue:
  case Op::RegSetValue:
    if (!RegistryCall(op, in, out))
      return false;
    break;
  case Op::StartProgram:
    StartProgram(in, out);
    break;
  case Op::FileSize: {
    // The size travels as its low and then its high half: 5 GiB is 0x140000000 and goes out as
    // 0x40000000 and 1. A failed call sends all ones as the low half.
    auto it = files_.find(in.U32());
    struct stat info {};
    if (it == files_.end() || ::fstat(it->second.fd, &info) != 0) {
      out.U32(ERROR_INVALID_HANDLE);
      out.U32(0xFFFFFFFFu);
      out.U32(0);
    } else {
      out.U32(0);
      out.U32(static_cast<uint32_t>(info.st_size));
      out.U32(static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) >> 32));
    }
    break;
  }
  default:
    return false;
  }
  // Catches a request the reader could not decode, after its handler has run; the reply is
  // dropped.
  return in.Ok();
}

// Lays out one fixed-size record: attributes at 0, three times at 4, 12 and 20, the high and low
// halves of the size at 28 and 32, and the name in UTF-16 from 40. Bytes 36 to 39 stay zero. The
// record size must be at least 40 + 2 * MAX_PATH.
std::vector<uint8_t> Session::Record(const std::filesystem::directory_entry& entry, const std::u16string& name) const
{
  std::vector<uint8_t> record(wire::kFindRecordSize, 0);
  std::error_code ec;
  const bool folder = entry.is_directory(ec);
  Put32(record, 0, folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  const uint64_t written = ToFileTime(entry.last_write_time(ec));
  // The host's last write time fills all three time fields.
  for (size_t at : {4u, 12u, 20u}) {
    Put32(record, at, static_cast<uint32_t>(written));
    Put32(record, at + 4, static_cast<uint32_t>(written >> 32));
  }
  const uint64_t size = folder ? 0 : entry.file_size(ec);
  Put32(record, 28, static_cast<uint32_t>(size >> 32));
  Put32(record, 32, static_cast<uint32_t>(size));
  // A name is cut to MAX_PATH - 1 units, which leaves the last unit for the terminating zero.
  const size_t units = std::min<size_t>(name.size(), MAX_PATH - 1);
  for (size_t i = 0; i < MAX_PATH; ++i) {
    char16_t c = i < units ? name[i] : u'\0';
    // A device that fills the field without its terminating zero.
    if (state_.unterminatedNames && i >= units)
      c = i < name.size() ? name[i] : u'_';
    record[40 + 2 * i] = static_cast<uint8_t>(c & 0xFF);
    record[40 + 2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
  return record;
}

// Lists the matching entries once, sends the first and keeps the rest for FindNext under a new
// handle. A failure sends the error and a zero handle, with no record after them.
void Session::FindFirst(wire::Reader& in, wire::Writer& out)
{
  const std::u16string path = in.Text();
  const size_t cut = path.find_last_of(u"/\\");
  const std::u16string folder = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
  const std::u16string pattern = cut == std::u16string::npos ? path : path.substr(cut + 1);
  auto fail = [&out](DWORD error) {
    out.U32(error);
    out.U32(0);
  };
  // Checked before the path is resolved, so an injected error also hits paths that do not exist.
  if (DWORD injected = state_.FaultFor(DeviceCall::FindFirst, path))
    return fail(injected);
  const DevicePath resolved = ResolveDevicePath(state_.canonicalRoot, folder);
  std::error_code ec;
  if (resolved.error != 0)
    return fail(resolved.error);
  if (!std::filesystem::is_directory(resolved.host, ec))
    return fail(ERROR_PATH_NOT_FOUND);
  // A path that ends in a separator names no entry and is answered like a pattern without matches.
  if (pattern.empty())
    return fail(ERROR_NO_MORE_FILES);
  std::vector<std::pair<std::u16string, std::filesystem::directory_entry>> listed;
  for (const auto& entry : std::filesystem::directory_iterator(resolved.host, ec)) {
    // Links are left out of the listing, in line with Open, which does not follow one in the last
    // place of a path.
    if (entry.is_symlink(ec))
      continue;
    std::u16string name = win::Utf8ToUtf16(entry.path().filename().string());
    if (win::MatchesFileSpec(pattern, name))
      listed.emplace_back(std::move(name), entry);
  }
  if (listed.empty())
    return fail(ERROR_NO_MORE_FILES);
  // Directory iteration has no defined order; sorting by code unit makes the listing repeatable,
  // with ASCII capitals before small letters.
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Search search;
  search.path = path;
  for (const auto& [name, entry] : listed)
    search.records.push_back(Record(entry, name));
  const uint32_t handle = nextHandle_++;
  out.U32(0);
  out.U32(handle);
  // Record 0 exists because an empty listing has already been answered above.
  out.Bytes(search.records[0].data(), search.records[0].size());
  search.next = 1;
  searches_[handle] = std::move(search);
}

void Session::FindNext(wire::Reader& in, wire::Writer& out)
{
  const uint32_t handle = in.U32();
  auto it = searches_.find(handle);
  if (it == searches_.end()) {
    out.U32(ERROR_INVALID_HANDLE);
    out.U8(0);
    return;
  }
  Search& search = it->second;
  // An injected error does not move the search on, so the same record is still next once the fault
  // is cleared.
  if (DWORD injected = state_.FaultFor(DeviceCall::FindNext, search.path)) {
    out.U32(injected);
    out.U8(0);
    return;
  }
  // The exhausted search stays in the table and gives the same answer again until FindEnd or the
  // end of the session.
  if (search.next >= search.records.size()) {
    out.U32(ERROR_NO_MORE_FILES);
    out.U8(0);
    return;
  }
  out.U32(0);
  out.U8(1);
  const auto& record = search.records[search.next++];
  out.Bytes(record.data(), record.size());
}

// Turns the access and disposition into open flags and replies with an error code and a handle.
// The code alone does not tell success: an existing file opened with OPEN_ALWAYS gives
// kAlreadyExists and a valid handle, while a failure gives handle 0.
void Session::Open(wire::Reader& in, wire::Writer& out)
{
  const std::u16string path = in.Text();
  const uint32_t access = in.U32();
  const uint32_t disposition = in.U32();
  auto fail = [&out](DWORD error) {
    out.U32(error);
    out.U32(0);
  };
  if (DWORD injected = state_.FaultFor(DeviceCall::Open, path))
    return fail(injected);
  const DevicePath resolved = ResolveDevicePath(state_.canonicalRoot, path);
  if (resolved.error != 0)
    return fail(resolved.error);
  if (resolved.isRoot)
    return fail(ERROR_ACCESS_DENIED);
  std::error_code ec;
  const bool exists = std::filesystem::exists(resolved.host, ec);
  // Folders are refused here, since opening one read-only would succeed on the host.
  if (exists && std::filesystem::is_directory(resolved.host, ec))
    return fail(ERROR_ACCESS_DENIED);
  const bool canRead = (access & GENERIC_READ) != 0;
  const bool canWrite = (access & GENERIC_WRITE) != 0;
  int flags = canRead && canWrite ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
  switch (disposition) {
  case CREATE_NEW:
    if (exists)
      return fail(kFileExists);
    // O_EXCL keeps the open from taking over a file that was created after the existence test.
    flags |= O_CREAT | O_EXCL;
    break;
  case CREATE_ALWAYS:
    flags |= O_CREAT | O_TRUNC;
    break;
  case OPEN_EXISTING:
    if (!exists)
      return fail(ERROR_FILE_NOT_FOUND);
    break;
  case OPEN_ALWAYS:
    flags |= O_CREAT;
    break;
  case TRUNCATE_EXISTING:
    if (!exists)
      return fail(ERROR_FILE_NOT_FOUND);
    flags |= O_TRUNC;
    break;
  default:
    return fail(kInvalidParameter);
  }
  // Creating or emptying a file needs a writable descriptor whatever the peer asked for.
  // GENERIC_READ with CREATE_ALWAYS opens O_RDWR here, yet canWrite stays false and Write still
  // refuses the handle.
  if ((flags & O_CREAT) && !canWrite)
    flags = (flags & ~O_ACCMODE) | O_RDWR;
  // O_CLOEXEC keeps the descriptor out of programs started from this process, and O_NOFOLLOW
  // refuses a link as the last part of the path.
  const int fd = ::open(resolved.host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0)
    return fail(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
  const uint32_t handle = nextHandle_++;
  files_[handle] = OpenFile{fd, path, canRead, canWrite};
  // CREATE_ALWAYS and OPEN_ALWAYS report a file that was there.
  out.U32(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? kAlreadyExists : 0);
  out.U32(handle);
}

// Reads until the count is met or the file ends, so a short successful reply means end of file.
// Errors are sent as replies; false is returned only when the link budget is spent.
bool Session::Read(wire::Reader& in, wire::Writer& out)
{
  const uint32_t handle = in.U32();
  // A larger request is cut to the wire limit, and the peer has to ask again for the rest.
  const uint32_t count = std::min(in.U32(), wire::kMaxRead);
  auto it = files_.find(handle);
  if (it == files_.end() || !it->second.canRead) {
    out.U32(it == files_.end() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
    out.U8(0);
    out.Bytes(nullptr, 0);
    return true;
  }
  if (DWORD injected = state_.FaultFor(DeviceCall::Read, it->second.path)) {
    out.U32(injected);
    out.U8(0);
    out.Bytes(nullptr, 0);
    return true;
  }
  // Sleeps on this connection's worker only; other connections go on being served.
  if (const int delay = state_.readDelayMs.load(); delay > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::vector<uint8_t> data(count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(it->second.fd, data.data() + got, count - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      out.U32(ERROR_READ_FAULT);
      out.U8(0);
      out.Bytes(nullptr, 0);
      return true;
    }
    if (n == 0)
      break;
    got += static_cast<size_t>(n);
  }
  // Charges the bytes actually read, after the file position has moved; a refusal drops them
  // together with the link.
  if (!state_.SpendLinkBytes(static_cast<int64_t>(got)))
    return false;
  out.U32(0);
  out.U8(1);
  out.Bytes(data.data(), got);
  return true;
}

bool Session::Write(wire::Reader& in, wire::Writer& out)
{
  const uint32_t handle = in.U32();
  const std::string_view data = in.Bytes();
  if (!in.Ok())
    return false;
  // Charged before the handle is checked, because the data has crossed the link by now even if the
  // write is then refused.
  if (!state_.SpendLinkBytes(static_cast<int64_t>(data.size())))
    return false;
  auto it = files_.find(handle);
  if (it == files_.end() || !it->second.canWrite) {
    out.U32(it == files_.end() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
    out.U8(0);
    out.U32(0);
    return true;
  }
  if (DWORD injected = state_.FaultFor(DeviceCall::Write, it->second.path)) {
    out.U32(injected);
    out.U8(0);
    out.U32(0);
    return true;
  }
  // The limit gives a short write that still reports success, so the peer must look at the count.
  // With a limit of 100, a request of 250 bytes stores 100 and replies 0, 1, 100.
  size_t size = data.size();
  if (const int64_t limit = state_.writeLimit.load(); limit >= 0)
    size = std::min<size_t>(size, static_cast<size_t>(limit));
  size_t put = 0;
  while (put < size) {
    const ssize_t n = ::write(it->second.fd, data.data() + put, size - put);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      out.U32(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      out.U8(0);
      // The count tells the peer how much was stored before the error.
      out.U32(static_cast<uint32_t>(put));
      return true;
    }
    put += static_cast<size_t>(n);
  }
  out.U32(0);
  out.U8(1);
  out.U32(static_cast<uint32_t>(put));
  return true;
}

// Works out an absolute target from the base and the signed distance, then replies with its low 32
// bits. From the end of a 1000-byte file, a distance of -200 gives 800. A target below zero is
// refused, and a failure sends all ones as the position.
void Session::Seek(wire::Reader& in, wire::Writer& out)
{
  const uint32_t handle = in.U32();
  const int32_t distance = in.I32();
  const uint32_t method = in.U32();
  auto it = files_.find(handle);
  auto fail = [&out](DWORD error) {
    out.U32(error);
    out.U32(0xFFFFFFFFu);
  };
  if (it == files_.end())
    return fail(ERROR_INVALID_HANDLE);
  if (DWORD injected = state_.FaultFor(DeviceCall::Seek, it->second.path))
    return fail(injected);
  // -1 marks a method outside the three known ones, which is refused before the file is touched.
  const int whence = method == kFileBegin     ? SEEK_SET
                     : method == kFileCurrent ? SEEK_CUR
                     : method == kFileEnd     ? SEEK_END
                                              : -1;
  if (whence < 0)
    return fail(kInvalidParameter);
  const off_t from = ::lseek(it->second.fd, 0, whence == SEEK_SET ? SEEK_SET : whence);
  const off_t target = (whence == SEEK_SET ? 0 : from) + distance;
  if (from < 0 || target < 0)
    return fail(kNegativeSeek);
  if (::lseek(it->second.fd, target, SEEK_SET) < 0)
    return fail(kNegativeSeek);
  out.U32(0);
  out.U32(static_cast<uint32_t>(target));
}

// Accepts process, thread and file ids. Searches and registry keys have their own closing calls
// and are unknown here.
void Session::Close(wire::Reader& in, wire::Writer& out)
{
  const uint32_t handle = in.U32();
  if (processes_.erase(handle) > 0) {
    out.U32(0);
    out.U8(1);
    return;
  }
  auto it = files_.find(handle);
  if (it == files_.end()) {
    out.U32(ERROR_INVALID_HANDLE);
    out.U8(0);
    return;
  }
  // The fault is looked up first because the path goes away with the entry. The descriptor is
  // closed and the id dropped even when an error is injected, so the peer cannot retry the close.
  const DWORD injected = state_.FaultFor(DeviceCall::Close, it->second.path);
  const int closed = ::close(it->second.fd);
  files_.erase(it);
  // Some file systems report a delayed write error only at close, hence the write fault.
  const DWORD error = injected != 0 ? injected : closed != 0 ? ERROR_WRITE_FAULT : 0;
  out.U32(error);
  out.U8(error == 0 ? 1 : 0);
}

// Hands the call to the hook in the options. The leading 0 says that the call itself went through;
// the outcome of the function travels in its own result field.
void Session::Invoke(wire::Reader& in, wire::Writer& out)
{
  const std::u16string library = in.Text();
  const std::string_view function = in.Bytes();
  const std::string_view input = in.Bytes();
  // No reply is written; Handle sees the same failed reader and ends the link.
  if (!in.Ok())
    return;
  InvokeReply reply;
  if (state_.options.invoke) {
    reply = state_.options.invoke(library, std::string(function), std::vector<uint8_t>(input.begin(), input.end()));
  } else {
    reply.result = static_cast<HRESULT>(0x8007007E);  // the library is not there
  }
  out.U32(0);
  out.I32(reply.result);
  out.U8(reply.hasOutput ? 1 : 0);
  out.Bytes(reply.output.data(), reply.output.size());
}

// Handle passes just three ops here, so the last branch of each choice means Rename. For a rename,
// faults are matched against the source path alone.
void Session::PathCall(Op op, wire::Reader& in, wire::Writer& out)
{
  const std::u16string first = in.Text();
  // Read only for Rename, since the request is decoded strictly in order and the other calls use
  // one path.
  const std::u16string second = op == Op::Rename ? in.Text() : std::u16string();
  DWORD error = 0;
  if (op == Op::MakeFolder)
    error = state_.FaultFor(DeviceCall::MakeFolder, first);
  else if (op == Op::Remove)
    error = state_.FaultFor(DeviceCall::Remove, first);
  else
    error = state_.FaultFor(DeviceCall::Rename, first);
  if (error == 0)
    error = op == Op::MakeFolder ? MakeFolder(first) : op == Op::Remove ? Remove(first) : Rename(first, second);
  out.U32(error);
}

DWORD Session::MakeFolder(const std::u16string& path)
{
  const DevicePath resolved = ResolveDevicePath(state_.canonicalRoot, path);
  if (resolved.error != 0)
    return resolved.error;
  std::error_code ec;
  if (resolved.isRoot || std::filesystem::exists(resolved.host, ec))
    return kAlreadyExists;
  // Creates a single level, so a missing parent shows up as a path that was not found.
  return std::filesystem::create_directory(resolved.host, ec) ? 0 : ERROR_PATH_NOT_FOUND;
}

DWORD Session::Remove(const std::u16string& path)
{
  const DevicePath resolved = ResolveDevicePath(state_.canonicalRoot, path);
  if (resolved.error != 0)
    return resolved.error;
  std::error_code ec;
  if (!std::filesystem::exists(resolved.host, ec))
    return ERROR_FILE_NOT_FOUND;
  // Needed because the host call below would also delete an empty folder.
  if (std::filesystem::is_directory(resolved.host, ec))
    return ERROR_ACCESS_DENIED;
  return std::filesystem::remove(resolved.host, ec) ? 0 : ERROR_ACCESS_DENIED;
}

// Both paths are resolved before anything is touched, and an error in the source is reported ahead
// of one in the target.
DWORD Session::Rename(const std::u16string& from, const std::u16string& to)
{
  const DevicePath source = ResolveDevicePath(state_.canonicalRoot, from);
  const DevicePath target = ResolveDevicePath(state_.canonicalRoot, to);
  if (source.error != 0)
    return source.error;
  if (target.error != 0)
    return target.error;
  std::error_code ec;
  if (source.isRoot || !std::filesystem::exists(source.host, ec))
    return ERROR_FILE_NOT_FOUND;
  // The host's rename would silently replace an existing file, so an occupied target is refused
  // first.
  if (target.isRoot || std::filesystem::exists(target.host, ec))
    return kAlreadyExists;
  std::filesystem::rename(source.host, target.host, ec);
  return ec ? ERROR_ACCESS_DENIED : 0;
}

// Ids from 0x80000000 up are predefined keys and need no table; any other id must have come from
// KeepKey in this session. Returns null for an unknown id.
HKEY Session::KeyOf(uint32_t id) const
{
  if (id >= 0x80000000u)
    return WIN_PREDEFINED_HKEY(id);
  auto it = keys_.find(id);
  return it == keys_.end() ? nullptr : it->second;
}

// The session owns the key from here on, until RegClose or its destructor closes it.
uint32_t Session::KeepKey(HKEY key)
{
  const uint32_t id = nextHandle_++;
  keys_[id] = key;
  return id;
}

// Every registry reply starts with the registry's result (the call's error
// code is 0: the call itself went through).
bool Session::RegistryCall(Op op, wire::Reader& in, wire::Writer& out)
{
  const uint32_t id = in.U32();
  const HKEY key = KeyOf(id);
  out.U32(0);
  // The reply for an unknown key: the registry result alone, without the fields a known key would
  // get.
  auto missing = [&] {
    out.I32(ERROR_INVALID_HANDLE);
    return in.Ok();
  };
  switch (op) {
  case Op::RegOpen:
  case Op::RegCreate: {
    const std::u16string sub = in.Text();
    if (!in.Ok())
      return false;
    if (!key)
      return missing();
    HKEY opened = nullptr;
    DWORD disposition = 0;
    const LONG result = op == Op::RegOpen
                            ? RegOpenKeyExW(key, sub.c_str(), 0, 0, &opened)
                            : RegCreateKeyExW(key, sub.c_str(), 0, nullptr, 0, 0, nullptr, &opened, &disposition);
    out.I32(result);
    // Only a successful call yields a key to keep; otherwise the id sent is 0.
    out.U32(result == ERROR_SUCCESS ? KeepKey(opened) : 0);
    out.U32(disposition);
    return true;
  }
  case Op::RegClose: {
    // Looks in the table and not through KeyOf, so a predefined key is answered as invalid instead
    // of being closed.
    auto it = keys_.find(id);
    if (it == keys_.end())
      return missing();
    out.I32(RegCloseKey(it->second));
    keys_.erase(it);
    return true;
  }
  case Op::RegRemoveKey: {
    const std::u16string sub = in.Text();
    if (!in.Ok())
      return false;
    if (!key)
      return missing();
    out.I32(RegDeleteKeyW(key, sub.c_str()));
    return true;
  }
  case Op::RegQueryInfo: {
    if (!key)
      return missing();
    DWORD subkeys = 0, values = 0, longest = 0;
    const LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, &values, nullptr,
                                         nullptr, nullptr, nullptr);
    out.I32(result);
    out.U32(subkeys);
    out.U32(longest);
    out.U32(values);
    return true;
  }
  case Op::RegEnumKey: {
    const uint32_t index = in.U32();
    // Bounds the buffer that a peer's number can make this side allocate.
    const uint32_t room = std::min<uint32_t>(in.U32(), 1024);
    if (!in.Ok())
      return false;
    if (!key)
      return missing();
    std::u16string name(room + 1, u'\0');
    DWORD length = room;
    const LONG result = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    out.I32(result);
    // Uses the length reported by the call, so the zero padding of the buffer is not sent.
    out.Text(result == ERROR_SUCCESS ? std::u16string_view(name.data(), length) : std::u16string_view());
    return true;
  }
  case Op::RegQueryValue: {
    const std::u16string name = in.Text();
    const uint32_t room = std::min<uint32_t>(in.U32(), wire::kMaxRead);
    if (!in.Ok())
      return false;
    if (!key)
      return missing();
    DWORD type = 0, size = 0;
    // The first call asks only for type and size, so the buffer can be made to fit and compared
    // with the peer's room.
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<uint8_t> data;
    if (result == ERROR_SUCCESS && size > room) {
      // Type and size are still sent, without data, so the peer can ask again with more room: a
      // 500-byte value with room for 100 gives ERROR_MORE_DATA and size 500.
      result = ERROR_MORE_DATA;
    } else if (result == ERROR_SUCCESS) {
      data.resize(size);
      result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
      // The value may have shrunk between the two calls; only the bytes the second one reported
      // are kept.
      data.resize(std::min<size_t>(size, data.size()));
    }
    out.I32(result);
    out.U32(type);
    out.U32(size);
    out.Bytes(data.data(), result == ERROR_SUCCESS ? data.size() : 0);
    return true;
  }
  case Op::RegSetValue: {
    const std::u16string name = in.Text();
    const uint32_t type = in.U32();
    const std::string_view data = in.Bytes();
    if (!in.Ok())
      return false;
    if (!key)
      return missing();
    out.I32(RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())));
    return true;
  }
  default:
    return false;
  }
}

// A hook in the options replaces the real process start. Either way, success gives the peer two
// ids of its own and a failure gives the error and two zeros.
void Session::StartProgram(wire::Reader& in, wire::Writer& out)
{
  const std::u16string program = in.Text();
  const std::u16string commandLine = in.Text();
  DWORD error = 0;
  if (state_.options.createProcess) {
    error = state_.options.createProcess(program, commandLine);
  } else {
    // CreateProcessW may write into its command line, so it gets a copy that can be changed.
    std::u16string line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
      // The program runs on without these handles, and nothing here waits for it.
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
    } else {
      // A failure that left no error code still needs a nonzero one, because 0 means started.
      error = GetLastError() != 0 ? GetLastError() : ERROR_FILE_NOT_FOUND;
    }
  }
  out.U32(error);
  if (error != 0) {
    out.U32(0);
    out.U32(0);
    return;
  }
  // The device's process and thread handles; the desktop side closes them.
  const uint32_t process = nextHandle_++;
  const uint32_t thread = nextHandle_++;
  processes_.insert(process);
  processes_.insert(thread);
  out.U32(process);
  out.U32(thread);
}

// The connection hosts of this process, for a restart asked for by device code.
std::mutex& HostsLock()
{
  static std::mutex lock;
  return lock;
}
// To be used only under HostsLock. Start adds a server once it is listening, and Stop takes it out
// before shutting anything down.
std::vector<RapiServer*>& Hosts()
{
  static std::vector<RapiServer*> hosts;
  return hosts;
}

}  // namespace

// Schedules the same outage on every running server of the process. It does not wait for the
// outage, so a call being served by a worker can ask for it.
void RestartDevice(int afterMs, int offlineMs, std::u16string clearedFolder)
{
  // Held over the whole loop, so that no server can get past its removal in Stop while it is being
  // used here.
  std::lock_guard<std::mutex> hold(HostsLock());
  for (RapiServer* host : Hosts())
    host->state_->ScheduleOffline(afterMs, offlineMs, clearedFolder);
}

void RapiServer::State::GoOffline(int milliseconds, const std::u16string& clearedFolder)
{
  // The RAM folder is gone by the time anyone sees the device off.
  goingDown = true;
  {
    // The acceptor holds the same lock from its checks until the connection is listed, so a peer
    // is either in this list or meets goingDown. The shutdown wakes workers that wait for a frame;
    // the descriptors are closed later, after the join.
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& c : connections)
      ::shutdown(c->fd, SHUT_RDWR);
  }
  ClearFolder(clearedFolder);
  offlineUntilMs = NowMs() + milliseconds;
  // Cleared only after the deadline is set, which leaves no gap in which a peer could be admitted.
  goingDown = false;
}

// Removes everything in the folder but keeps the folder. An empty path means nothing to clear, and
// the root is refused because that would empty the whole device.
void RapiServer::State::ClearFolder(const std::u16string& clearedFolder)
{
  if (clearedFolder.empty())
    return;
  const DevicePath folder = ResolveDevicePath(canonicalRoot, clearedFolder);
  std::error_code ec;
  if (folder.error != 0 || folder.isRoot || !std::filesystem::is_directory(folder.host, ec))
    return;
  for (const auto& entry : std::filesystem::directory_iterator(folder.host, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void RapiServer::State::ScheduleOffline(int afterMs, int offlineMs, const std::u16string& clearedFolder)
{
  // The call that asked (a power-off on one of these connections) gets its
  // answer first.
  std::lock_guard<std::mutex> hold(restartLock);
  // Assigning to a thread that is still joinable ends the program, so an earlier restart is waited
  // for, even if it has yet to fire.
  if (restart.joinable())
    restart.join();
  // The folder name is copied, since the caller's string may be gone by the time the thread uses
  // it.
  restart = std::thread([this, afterMs, offlineMs, clearedFolder] {
    const int64_t at = NowMs() + afterMs;
    // Waits in steps of 5 ms so that Stop, which joins this thread, is not held up by a long
    // delay.
    while (!stopping && NowMs() < at)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!stopping)
      GoOffline(offlineMs, clearedFolder);
  });
}

void RapiServer::State::ReapFinished()
{
  for (auto it = connections.begin(); it != connections.end();) {
    // A worker still running is left alone; joining it would block here with the lock held.
    if (!(*it)->finished) {
      ++it;
      continue;
    }
    (*it)->worker.join();
    ::close((*it)->fd);
    it = connections.erase(it);
  }
}

void RapiServer::State::AcceptLoop()
{
  while (!stopping) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      // Stop shuts the listening socket down, which makes a waiting accept fail and brings the
      // loop here.
      if (stopping || errno == EINVAL || errno == EBADF)
        break;
      // Out of descriptors or memory for a moment: the ended connections
      // give theirs back, and the host goes on listening.
      {
        std::lock_guard<std::mutex> hold(lock);
        ReapFinished();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Held until the worker has been assigned, so that GoOffline and ReapFinished never see a
    // half-made connection.
    std::lock_guard<std::mutex> hold(lock);
    ReapFinished();
    // Finished workers were reaped just above, so they do not count towards the limit. A refused
    // peer is closed without a reply.
    if (stopping || goingDown || Offline() || !wire::PeerIsSameUser(fd) || connections.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    // Taken before the pointer is moved into the list; the worker uses this address.
    Connection* c = connection.get();
    connections.push_back(std::move(connection));
    c->worker = std::thread([this, c] {
      Serve(c->fd);
      c->finished = true;
    });
  }
}

// Runs on the connection's worker from handshake to end. It leaves closing the descriptor to
// whoever joins the thread.
void RapiServer::State::Serve(int fd)
{
  std::vector<uint8_t> body;
  // The handshake: the desktop side names the protocol and waits for the
  // device to answer.
  bool ok = wire::ReceiveFrame(fd, body, kHandshakeMs, wire::kFrameStallMs);
  if (ok) {
    wire::Reader in(body);
    // The order of the tests is the order of the fields in the frame: op, magic, version.
    ok = static_cast<Op>(in.U8()) == Op::Hello && in.U32() == wire::kMagic && in.U32() == wire::kVersion;
  }
  if (ok) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(handshakeDelayMs.load());
    // Polls the stop flag so that a long injected delay does not hold up Stop.
    while (!stopping && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    wire::Writer out;
    out.U32(0);
    out.U32(wire::kMagic);
    ok = !stopping && wire::SendFrame(fd, out.Data());
  }
  // Counts completed handshakes only, not peers that connected and were dropped.
  if (ok)
    ++owner->connections_;
  // A local object, so leaving this function by any way closes the connection's files and keys.
  Session session(*this);
  // Between calls a link may rest as long as it likes; a call once begun
  // keeps coming.
  while (ok && !stopping && wire::ReceiveFrame(fd, body, -1, wire::kFrameStallMs)) {
    wire::Reader in(body);
    wire::Writer out;
    if (!session.Handle(in, out) || !wire::SendFrame(fd, out.Data()))
      break;
  }
  ::shutdown(fd, SHUT_RDWR);
}

// Only stores the options and picks the socket path; nothing is opened until Start.
RapiServer::RapiServer(Options options) : state_(std::make_unique<State>())
{
  state_->owner = this;
  state_->options = std::move(options);
  socketPath_ = state_->options.socketPath.empty() ? DefaultSocketPath() : state_->options.socketPath;
}

RapiServer::~RapiServer() { Stop(); }

// Checks the root, the private folder and the path length before it opens a socket. On failure it
// fills the text if the caller gave one, and no thread has been started.
bool RapiServer::Start(std::string* error)
{
  auto failed = [error](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  std::error_code ec;
  state_->canonicalRoot = std::filesystem::canonical(state_->options.root, ec);
  if (ec || !std::filesystem::is_directory(state_->canonicalRoot))
    return failed("the instrument root is not a folder: " + state_->options.root.string());
  // The private folder: made here 0700, or one of this user's that nobody
  // else can write (a shared folder such as the temporary one is refused,
  // never changed).
  std::string why;
  if (!win::MakePrivateFolder(socketPath_.parent_path(), &why))
    return failed("the socket needs a private folder: " + why);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit as well, hence >=. On Linux the field has 108 bytes, so the
  // longest path is 107.
  if (socketPath_.native().size() >= sizeof address.sun_path)
    return failed("the socket path is too long: " + socketPath_.string());
  // The check above makes this copy fit. The unlink after it clears a socket left from an earlier
  // run, which would make bind fail.
  std::strcpy(address.sun_path, socketPath_.c_str());
  ::unlink(socketPath_.c_str());
  state_->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state_->listenFd < 0 || ::bind(state_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listenFd, 8) != 0) {
    // Copied before the close below, which may change errno.
    const std::string why = std::strerror(errno);
    if (state_->listenFd >= 0)
      ::close(state_->listenFd);
    state_->listenFd = -1;
    return failed("cannot listen on " + socketPath_.string() + ": " + why);
  }
  ::chmod(socketPath_.c_str(), 0600);
  // Reset so that a server can be started again after Stop.
  state_->stopping = false;
  state_->acceptor = std::thread([this] { state_->AcceptLoop(); });
  // Listed last, so that RestartDevice reaches only servers that are listening.
  std::lock_guard<std::mutex> hold(HostsLock());
  Hosts().push_back(this);
  return true;
}

// Returns at once when not listening, so repeated calls and the destructor do no harm. It joins
// the workers and therefore must not be called from one of them.
void RapiServer::Stop()
{
  if (state_->listenFd < 0)
    return;
  {
    // Leaving the list first means that RestartDevice can schedule no new restart thread behind
    // the join below.
    std::lock_guard<std::mutex> hold(HostsLock());
    std::erase(Hosts(), this);
  }
  // Set before any join, because the waiting loops of the other threads end by polling it.
  state_->stopping = true;
  {
    std::lock_guard<std::mutex> hold(state_->restartLock);
    if (state_->restart.joinable())
      state_->restart.join();
  }
  ::shutdown(state_->listenFd, SHUT_RDWR);
  // With the acceptor gone no connection can be added, so the list taken below is complete.
  if (state_->acceptor.joinable())
    state_->acceptor.join();
  ::close(state_->listenFd);
  state_->listenFd = -1;
  // The list is moved out so that the joins run without the lock: a worker may be waiting for it
  // in FaultFor, and joining under it would deadlock.
  std::list<std::unique_ptr<State::Connection>> connections;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    // Wakes workers that wait for a frame without a time limit; otherwise the joins might never
    // return.
    for (const auto& c : state_->connections)
      ::shutdown(c->fd, SHUT_RDWR);
    connections.swap(state_->connections);
  }
  for (const auto& c : connections) {
    c->worker.join();
    ::close(c->fd);
  }
  ::unlink(socketPath_.c_str());
}

// Returns after the links are cut and the folder is cleared, with the offline time already
// running.
void RapiServer::GoOffline(int milliseconds, std::u16string clearedFolder)
{
  state_->GoOffline(milliseconds, clearedFolder);
}
bool RapiServer::Offline() const { return state_->Offline(); }

// Ends the current outage only; a restart that is scheduled but has not fired still takes effect.
void RapiServer::EndOffline() { state_->offlineUntilMs = 0; }

// Every negative value becomes -1, no limit. With 0 the link breaks at the first read or write
// that carries data, while an empty one still passes.
void RapiServer::FailLinkAfterBytes(int64_t bytes) { state_->linkBytesLeft = bytes < 0 ? -1 : bytes; }

void RapiServer::InjectError(DeviceCall call, DWORD error, std::u16string pathContains)
{
  // Workers go through this list under the same lock while calls are being served.
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->faults.push_back(Fault{call, error, std::move(pathContains)});
}

void RapiServer::SetHandshakeDelay(int milliseconds) { state_->handshakeDelayMs = milliseconds; }
void RapiServer::LimitWrites(int64_t bytesPerCall) { state_->writeLimit = bytesPerCall; }
void RapiServer::SetUnterminatedNames(bool on) { state_->unterminatedNames = on; }
void RapiServer::SetReadDelay(int milliseconds) { state_->readDelayMs = milliseconds; }

// Undoes every injected error, limit and delay for all connections. An outage in progress or a
// scheduled restart is left as it is.
void RapiServer::ClearFaults()
{
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->faults.clear();
  }
  state_->linkBytesLeft = -1;
  state_->handshakeDelayMs = 0;
  state_->writeLimit = -1;
  state_->unterminatedNames = false;
  state_->readDelayMs = 0;
}

}  // namespace rapi
