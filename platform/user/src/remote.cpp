// Top-level windows of the other processes of the machine: each process
// that has top-level windows lists them in a file of a folder shared by the
// machine's processes and answers WM_COPYDATA (and the foreground request
// of SetForegroundWindow) on a local socket beside it.
//
// A window of another process has the handle (pid << 32) | its handle there.
// WM_COPYDATA is taken only from processes of the same user; its wParam is
// the sending window in that form, so the receiver can tell who sent it.
//
// The folder is the user's own (below the user's runtime folder, made 0700,
// or refused when it is anyone else's), so no other user can list windows
// there or take the messages meant for them; a sender also checks that the
// socket it reached is served by its own user. Each request is read on a
// thread of its own within a time, so a connection that sends nothing holds
// no one up.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "standin/path.h"
#include "standin/private_folder.h"
#include "user_internal.h"
#include "win/process.h"
#include "win/user/Screen.h"

namespace win::user::detail {

namespace {

constexpr uint32_t kMagic = 0x53595357;  // "WSYS"

struct RemoteState {
  std::mutex mutex;
  bool enabled = true;
  bool listening = false;
  std::string published;  // what the file holds now
  std::filesystem::path folder;
};

RemoteState& State()
{
  static auto* s = new RemoteState;
  return *s;
}

std::filesystem::path Folder()
{
  auto& s = State();
  if (s.folder.empty()) {
    std::string root = win::MachineRoot().string();
    size_t h = std::hash<std::string>{}(root);
    std::ostringstream name;
    name << "winsys-" << std::dec << getuid() << "-" << std::hex << h;
    s.folder = win::UserRuntimeFolder() / name.str();
  }
  return s.folder;
}

std::filesystem::path ListFile(DWORD pid) { return Folder() / (std::to_string(pid) + ".windows"); }
std::filesystem::path SocketFile(DWORD pid) { return Folder() / (std::to_string(pid) + ".sock"); }

void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutU64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
void PutText(std::string& out, const std::u16string& t)
{
  PutU32(out, static_cast<uint32_t>(t.size()));
  out.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
}

struct Reader {
  const std::string& data;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T Get()
  {
    T v{};
    if (at + sizeof(T) > data.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, data.data() + at, sizeof(T));
    at += sizeof(T);
    return v;
  }
  std::u16string Text()
  {
    uint32_t n = Get<uint32_t>();
    if (!ok || n > (data.size() - at) / 2) {
      ok = false;
      return {};
    }
    std::u16string t(n, u'\0');
    std::memcpy(t.data(), data.data() + at, n * 2);
    at += n * 2;
    return t;
  }
};

struct RemoteWindow {
  HWND handle;
  std::u16string cls;
  std::u16string title;
};

bool Alive(DWORD pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

std::vector<RemoteWindow> ReadList(DWORD pid)
{
  std::vector<RemoteWindow> out;
  std::ifstream f(ListFile(pid), std::ios::binary);
  if (!f)
    return out;
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Reader r{data};
  uint32_t count = r.Get<uint32_t>();
  for (uint32_t i = 0; r.ok && i < count; ++i) {
    uint64_t local = r.Get<uint64_t>();
    auto cls = r.Text();
    auto title = r.Text();
    if (!r.ok)
      break;
    out.push_back(
        RemoteWindow{reinterpret_cast<HWND>((static_cast<uint64_t>(pid) << 32) | (local & 0xFFFFFFFFu)), cls, title});
  }
  return out;
}

DWORD PidOf(HWND h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h) >> 32); }
uint64_t LocalOf(HWND h) { return reinterpret_cast<uintptr_t>(h) & 0xFFFFFFFFu; }

bool ReadAll(int fd, void* buffer, size_t n)
{
  auto* p = static_cast<char*>(buffer);
  while (n) {
    ssize_t r = recv(fd, p, n, 0);
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, size_t n)
{
  auto* p = static_cast<const char*>(buffer);
  while (n) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The largest WM_COPYDATA payload taken from another process.
constexpr uint32_t kMaxPayload = 64u << 20;
// A request must arrive within this time; requests served at once.
constexpr int kRequestSeconds = 5;
constexpr int kMaxServing = 16;
// How long a sender waits for the window's answer.
constexpr int kAnswerSeconds = 60;

void SetTimeouts(int fd, int receiveSeconds, int sendSeconds)
{
  timeval receive{receiveSeconds, 0};
  timeval send{sendSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

// The process at the other end of a UNIX-domain socket runs as this user.
bool PeerIsThisUser(int fd, ucred* out = nullptr)
{
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
    return false;
  if (out)
    *out = peer;
  return true;
}

// Requests being served. A window may end its program in answer to the
// message (a second start handing over its command line, say): the program's
// exit waits for the answers to be written, or the sender would see none.
std::atomic<int> g_serving{0};

void Serve(int fd)
{
  uint32_t head[2];
  uint64_t fields[3];
  uint32_t size = 0;
  if (!ReadAll(fd, head, sizeof(head)) || head[0] != kMagic || !ReadAll(fd, fields, sizeof(fields)) ||
      !ReadAll(fd, &size, 4) || size > kMaxPayload)
    return;
  std::vector<char> payload(size);
  if (size && !ReadAll(fd, payload.data(), size))
    return;
  // The kernel names the sending process: only the same user's processes
  // are served, and the window in wParam is the sender's, as a handle of
  // that process (whatever the sender claims its pid is).
  ucred peer{};
  if (!PeerIsThisUser(fd, &peer))
    return;
  HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(fields[0]));
  int64_t result = 0;
  uint32_t ok = 0;
  auto w = Find(target);
  if (w && IsTopLevel(*w)) {
    ok = 1;
    if (head[1] == WM_COPYDATA) {
      COPYDATASTRUCT cds{static_cast<ULONG_PTR>(fields[2]), size, size ? payload.data() : nullptr};
      uint64_t local = fields[1] & 0xFFFFFFFFu;
      WPARAM sender = local ? static_cast<WPARAM>((static_cast<uint64_t>(peer.pid) << 32) | local) : 0;
      result = SendMessageW(target, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&cds));
    } else if (head[1] == WM_NULL) {
      SetForegroundWindow(target);
    }
  }
  WriteAll(fd, &result, 8);
  WriteAll(fd, &ok, 4);
}

void Listen()
{
  auto path = SocketFile(GetCurrentProcessId());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = path.string();
  if (p.size() >= sizeof(addr.sun_path)) {
    close(fd);
    return;
  }
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  unlink(p.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  std::thread([fd] {
    while (true) {
      int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED)
          continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        return;
      }
      if (g_serving.load() >= kMaxServing) {
        close(c);
        continue;
      }
      ++g_serving;
      SetTimeouts(c, kRequestSeconds, kRequestSeconds);
      std::thread([c] {
        Serve(c);
        close(c);
        --g_serving;
      }).detach();
    }
  }).detach();
}

void RemoveOwnFiles()
{
  // Bounded: a request stuck on a thread that has ended must not hold the exit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (g_serving.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::error_code ec;
  std::filesystem::remove(ListFile(GetCurrentProcessId()), ec);
  std::filesystem::remove(SocketFile(GetCurrentProcessId()), ec);
  // The last process of a machine leaves no folder behind; removing a folder still in use fails.
  std::filesystem::remove(Folder(), ec);
}

// Only processes of the same user may list or reach these windows: false
// when the folder is not (or cannot be made) this user's private one.
bool MakeFolder() { return win::MakePrivateFolder(Folder()); }

}  // namespace

bool IsRemote(HWND hwnd)
{
  DWORD pid = PidOf(hwnd);
  return pid != 0 && pid != GetCurrentProcessId();
}

void PublishWindows()
{
  std::string data;
  {
    Guard g(WindowLock());
    auto desktop = Find(Desktop());
    std::vector<WindowPtr> tops;
    for (HWND h : desktop->children)
      if (auto w = Find(h); w && !w->destroying)
        tops.push_back(w);
    PutU32(data, static_cast<uint32_t>(tops.size()));
    for (auto& w : tops) {
      PutU64(data, reinterpret_cast<uintptr_t>(w->handle));
      PutText(data, w->cls->name);
      PutText(data, w->text);
    }
  }
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.enabled || data == s.published)
    return;
  if (!MakeFolder())
    return;
  if (!s.listening) {
    s.listening = true;
    Listen();
    std::atexit(RemoveOwnFiles);
  }
  auto target = ListFile(GetCurrentProcessId());
  auto temp = target;
  temp += ".new";
  auto write = [&] {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return f.good();
  };
  // Another process of this machine may have just removed the folder as it ended.
  if (!write()) {
    MakeFolder();
    write();
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  s.published = data;
}

std::vector<HWND> RemoteTopLevels()
{
  std::vector<HWND> out;
  {
    std::lock_guard lock(State().mutex);
    if (!State().enabled)
      return out;
  }
  // Windows listed in a folder that is not this user's own are no one's.
  if (!MakeFolder())
    return out;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
    auto name = entry.path().filename().string();
    if (entry.path().extension() != ".windows")
      continue;
    DWORD pid = static_cast<DWORD>(std::strtoul(name.c_str(), nullptr, 10));
    if (!pid || pid == GetCurrentProcessId())
      continue;
    if (!Alive(pid)) {
      // Left behind by a process that was killed.
      std::filesystem::remove(entry.path(), ec);
      std::filesystem::remove(SocketFile(pid), ec);
      continue;
    }
    for (auto& w : ReadList(pid))
      out.push_back(w.handle);
  }
  return out;
}

bool RemoteInfo(HWND hwnd, std::u16string* className, std::u16string* title)
{
  if (!IsRemote(hwnd) || !MakeFolder())
    return false;
  for (auto& w : ReadList(PidOf(hwnd)))
    if (w.handle == hwnd) {
      if (className)
        *className = w.cls;
      if (title)
        *title = w.title;
      return true;
    }
  return false;
}

LRESULT SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* ok)
{
  if (ok)
    *ok = false;
  if (msg != WM_COPYDATA && msg != WM_NULL) {
    // Pointers of other messages mean nothing in another process.
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (!RemoteInfo(hwnd, nullptr, nullptr)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const auto* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam) : nullptr;
  if (msg == WM_COPYDATA && (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxPayload)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return 0;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = SocketFile(PidOf(hwnd)).string();
  std::memcpy(addr.sun_path, p.c_str(), std::min(p.size() + 1, sizeof(addr.sun_path) - 1));
  int64_t result = 0;
  uint32_t answered = 0;
  SetTimeouts(fd, kAnswerSeconds, kRequestSeconds);
  // The message goes only to a window of this user's processes.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && PeerIsThisUser(fd)) {
    uint32_t head[2] = {kMagic, msg};
    uint64_t fields[3] = {LocalOf(hwnd), static_cast<uint64_t>(wParam), cds ? static_cast<uint64_t>(cds->dwData) : 0};
    uint32_t size = cds ? cds->cbData : 0;
    if (WriteAll(fd, head, sizeof(head)) && WriteAll(fd, fields, sizeof(fields)) && WriteAll(fd, &size, 4) &&
        (!size || WriteAll(fd, cds->lpData, size)) && ReadAll(fd, &result, 8))
      ReadAll(fd, &answered, 4);
  }
  close(fd);
  if (!answered) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (ok)
    *ok = true;
  return static_cast<LRESULT>(result);
}

}  // namespace win::user::detail

namespace win::user {

void SetCrossProcessWindows(bool enabled)
{
  auto& s = detail::State();
  {
    std::lock_guard lock(s.mutex);
    s.enabled = enabled;
    if (!enabled) {
      std::error_code ec;
      std::filesystem::remove(detail::ListFile(GetCurrentProcessId()), ec);
      s.published.clear();
    }
  }
  if (enabled)
    detail::PublishWindows();
}

}  // namespace win::user
