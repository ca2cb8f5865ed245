// Processes: CreateProcessW, ShellExecuteExW, exit codes, termination.
#include "win/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_internal.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/handle.h"

extern char** environ;

namespace fs = std::filesystem;

namespace win {

// Splits a command line by the Windows quoting rules. With firstIsProgram the first token follows
// simpler ones: backslashes are plain characters and quotes only enclose, so "C:\My Dir\a.exe" in
// quotes comes out whole. A blank line gives an empty list.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line, bool firstIsProgram)
{
  std::vector<std::u16string> args;
  size_t i = 0;
  const size_t n = line.size();
  auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  auto skipBlanks = [&] {
    while (i < n && isBlank(line[i]))
      ++i;
  };

  skipBlanks();
  if (firstIsProgram && i < n) {
    std::u16string program;
    // The token ends at the closing quote even without a blank after it; a quote that is never
    // closed takes the rest of the line.
    if (line[i] == u'"') {
      ++i;
      while (i < n && line[i] != u'"')
        program += line[i++];
      if (i < n)
        ++i;  // closing quote
    } else {
      while (i < n && !isBlank(line[i]))
        program += line[i++];
    }
    args.push_back(std::move(program));
    skipBlanks();
  }

  while (i < n) {
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(line[i]))) {
      // Backslashes are special only before a quote. Three and a quote give one backslash and a
      // literal quote; two and a quote give one backslash, and the quote then opens or closes. In
      // C:\dir\x they stay as they are.
      if (line[i] == u'\\') {
        size_t slashes = 0;
        while (i < n && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
          // an even count leaves the quote to the quote rule below
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        // The quoted state goes on after the pair, so "a""b" is the single argument a"b.
        if (quoted && i + 1 < n && line[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    // Pushed even when empty, so a bare "" counts as an argument. Blanks at the end of the line
    // add none, since they are skipped before the loop tests again.
    args.push_back(std::move(arg));
    skipBlanks();
  }
  return args;
}

}  // namespace win

namespace win::detail {
namespace {

// ---------------------------------------------------------------------------
// Finding the host program of a Windows program name.

bool EndsWithExe(std::u16string_view name)
{
  if (name.size() < 4)
    return false;
  auto tail = name.substr(name.size() - 4);
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  return tail[0] == u'.' && lower(tail[1]) == u'e' && lower(tail[2]) == u'x' && lower(tail[3]) == u'e';
}

// A colon counts too, so "C:tool.exe" is taken as a path and not searched for.
bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

enum class Probe { Program, NotExecutable, Missing };

// A folder counts as missing, so a folder "tool" beside a file "tool.exe" does not stop the
// search. Something that exists but is no regular file, or lacks execute permission, is
// NotExecutable.
Probe ProbeHost(const fs::path& host)
{
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return Probe::Missing;
  if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0)
    return Probe::NotExecutable;
  return Probe::Program;
}

// Host program for one Windows path: "x.exe" → "x", else "x.exe" itself.
std::optional<fs::path> ProbeWindowsPath(std::u16string_view windowsPath, DWORD& error)
{
  std::vector<std::u16string_view> candidates;
  if (EndsWithExe(windowsPath))
    candidates.push_back(windowsPath.substr(0, windowsPath.size() - 4));
  candidates.push_back(windowsPath);
  for (auto candidate : candidates) {
    ResolvedPath resolved = Resolve(candidate);
    if (resolved.error != ERROR_SUCCESS) {
      // A path error replaces only the initial "not found", so it cannot hide an
      // ERROR_ACCESS_DENIED from the candidate before it.
      if (error == ERROR_FILE_NOT_FOUND)
        error = resolved.error;
      continue;
    }
    switch (ProbeHost(resolved.host)) {
    case Probe::Program:
      return resolved.host;
    case Probe::NotExecutable:
      error = ERROR_ACCESS_DENIED;
      break;
    case Probe::Missing:
      break;
    }
  }
  return std::nullopt;
}

// A name with a folder is tried just there. A bare name is looked for beside this program and then
// in \Windows; the current directory is not searched. The error has meaning only when nothing is
// returned, because it is preset to ERROR_FILE_NOT_FOUND.
std::optional<fs::path> FindProgram(std::u16string_view name, DWORD& error)
{
  error = ERROR_FILE_NOT_FOUND;
  if (name.empty())
    return std::nullopt;
  if (HasFolder(name))
    return ProbeWindowsPath(name, error);

  std::u16string besideCaller = ToWindowsPath(ProgramFolder());
  // A drive's root already ends in a backslash, other folders do not.
  if (besideCaller.empty() || besideCaller.back() != u'\\')
    besideCaller += u'\\';
  besideCaller += name;
  // Each place gets its own error, so the second lookup cannot overwrite what the first one
  // learned.
  DWORD besideError = ERROR_FILE_NOT_FOUND;
  if (auto found = ProbeWindowsPath(besideCaller, besideError))
    return found;
  DWORD windowsError = ERROR_FILE_NOT_FOUND;
  if (auto found = ProbeWindowsPath(u"\\Windows\\" + std::u16string(name), windowsError))
    return found;
  // A file that is there but cannot run says more than a missing one.
  if (besideError == ERROR_ACCESS_DENIED || windowsError == ERROR_ACCESS_DENIED)
    error = ERROR_ACCESS_DENIED;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Process objects.

class ProcessCore {
public:
  // What the process and thread objects need to know of a process, whether it is a child or not.
  // They hold it through shared_ptr, so closing one handle leaves the other working.
  virtual ~ProcessCore() = default;
  virtual DWORD Pid() const = 0;
  virtual bool Ended() = 0;
  // STILL_ACTIVE while it runs.
  virtual DWORD ExitCode() = 0;
  // ERROR_SUCCESS or the reason it cannot be ended.
  virtual DWORD Terminate(UINT code) = 0;
};

class ProcessObject : public Waitable {
public:
  explicit ProcessObject(std::shared_ptr<ProcessCore> core) : core_(std::move(core)) {}
  // Asking changes nothing: once the process has ended, every later wait succeeds as well.
  bool TryWait(bool& abandoned) override
  {
    abandoned = false;
    return core_->Ended();
  }
  ProcessCore& Core() { return *core_; }

private:
  std::shared_ptr<ProcessCore> core_;
};

// The main thread of a child: ends with it.
class MainThreadObject : public Waitable {
public:
  explicit MainThreadObject(std::shared_ptr<ProcessCore> core) : core_(std::move(core)) {}
  bool TryWait(bool& abandoned) override
  {
    abandoned = false;
    return core_->Ended();
  }

private:
  std::shared_ptr<ProcessCore> core_;
};

// A child of this process. Only its reaper collects it, and only with the
// lock held, so while `ended` is false under the lock its pid still names it
// (alive or a zombie) and kill() cannot reach another process.
class ChildCore : public ProcessCore {
public:
  explicit ChildCore(pid_t pid) : pid_(pid) {}

  DWORD Pid() const override { return static_cast<DWORD>(pid_); }
  bool Ended() override
  {
    std::lock_guard guard(lock_);
    return ended_;
  }
  DWORD ExitCode() override
  {
    std::lock_guard guard(lock_);
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }
  // Returns once the signal is sent; ExitCode stays STILL_ACTIVE until the reaper has collected
  // the child. The first code given is kept when this is called again before that.
  DWORD Terminate(UINT code) override
  {
    std::lock_guard guard(lock_);
    if (ended_)
      return ERROR_ACCESS_DENIED;
    if (kill(pid_, SIGKILL) != 0)
      return ERROR_ACCESS_DENIED;
    if (!terminated_) {
      terminated_ = true;
      terminateCode_ = code;
    }
    return ERROR_SUCCESS;
  }

  // Runs on the reaper thread until the child has ended.
  void Reap()
  {
    siginfo_t info{};
    int rc;
    do {
      // WNOWAIT leaves the child a zombie. This long wait runs without the lock, so Ended and
      // Terminate are not held up, and the pid stays reserved until it is collected below.
      rc = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    {
      std::lock_guard guard(lock_);
      siginfo_t done{};
      if (rc == 0) {
        // Collecting frees the pid for reuse, so it happens under the same lock that sets ended_;
        // Terminate cannot get in between and signal a stranger.
        while (waitid(P_PID, static_cast<id_t>(pid_), &done, WEXITED) != 0 && errno == EINTR) {}
      }
      // The code passed to Terminate comes before the real status: after Terminate(5) the exit
      // code is 5, not the one derived from SIGKILL.
      if (terminated_)
        exitCode_ = terminateCode_;
      else if (rc != 0)
        exitCode_ = 0;  // collected by someone else: the status is lost
      else if (info.si_code == CLD_EXITED)
        exitCode_ = static_cast<DWORD>(info.si_status) & 0xFF;
      else
        exitCode_ = kSignalExitCodeBase + static_cast<DWORD>(info.si_status);
      ended_ = true;
    }
    // Comes after ended_ is set, so a wait that wakes up finds it true, and after the lock is
    // released, since TryWait takes that lock.
    NotifyWaiters();
  }

private:
  const pid_t pid_;
  std::mutex lock_;
  bool ended_ = false;
  bool terminated_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
  DWORD terminateCode_ = 0;
};

// Children by pid, for OpenProcess.
struct ChildTable {
  std::mutex lock;
  // Weak, so the table keeps nothing alive. The reaper thread holds a strong reference while the
  // child runs, so a child can be found here even after its handles are closed.
  std::map<pid_t, std::weak_ptr<ChildCore>> children;
};

ChildTable& Children()
{
  static ChildTable* table = new ChildTable;  // used by reaper threads until exit
  return *table;
}

// Descriptors shared by a foreign process object and its watcher thread.
struct WatchFds {
  int pidfd = -1;
  int wake = -1;  // written when the object goes
  // Runs when both the object and the thread have let go, so neither can poll a descriptor number
  // that was closed and given out again. The checks allow for a set that was only partly opened.
  ~WatchFds()
  {
    if (pidfd >= 0)
      close(pidfd);
    if (wake >= 0)
      close(wake);
  }
};

// A process that is not our child, followed through a pidfd.
class ForeignCore : public ProcessCore {
public:
  ForeignCore(pid_t pid, std::shared_ptr<WatchFds> fds) : pid_(pid), fds_(std::move(fds)) {}
  // Wakes the watcher from its poll; without this the thread and both descriptors would stay until
  // the process ended.
  ~ForeignCore() override
  {
    uint64_t one = 1;
    ssize_t ignored = write(fds_->wake, &one, sizeof one);
    (void)ignored;
  }

  DWORD Pid() const override { return static_cast<DWORD>(pid_); }
  bool Ended() override
  {
    // A pidfd becomes readable when its process ends; the zero timeout makes this a query and not
    // a wait.
    pollfd p{fds_->pidfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
  }
  // The status of a process that is not a child cannot be collected, so the code is 0 unless it
  // was terminated through this object.
  DWORD ExitCode() override
  {
    if (!Ended())
      return STILL_ACTIVE;
    std::lock_guard guard(lock_);
    return terminated_ ? terminateCode_ : 0;
  }
  DWORD Terminate(UINT code) override
  {
    // The pidfd stands for the process itself, so the signal cannot hit a later process that got
    // the same number.
    if (syscall(SYS_pidfd_send_signal, fds_->pidfd, SIGKILL, nullptr, 0) != 0)
      return ERROR_ACCESS_DENIED;
    std::lock_guard guard(lock_);
    if (!terminated_) {
      terminated_ = true;
      terminateCode_ = code;
    }
    return ERROR_SUCCESS;
  }

private:
  const pid_t pid_;
  std::shared_ptr<WatchFds> fds_;
  std::mutex lock_;
  bool terminated_ = false;
  DWORD terminateCode_ = 0;
};

// The pseudo handle for this process. It is compared before any lookup, because it was not given
// out by AllocHandle.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

std::shared_ptr<ProcessObject> LookupProcess(HANDLE handle) { return LookupHandleAs<ProcessObject>(handle); }

// ---------------------------------------------------------------------------
// Starting a child.

std::string EnvEntry(const char* name, const std::string& value) { return std::string(name) + "=" + value; }

// This process's environment with the machine it plays.
std::vector<std::string> ChildEnvironment()
{
  // Passes on the root and kind in force now, which may differ from those this process was started
  // with. The inherited command line is dropped so that the child does not take it for its own;
  // StartChild adds the new one. The compared lengths include the "=", so longer names with the
  // same beginning are kept.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "WIN_ROOT=", 9) == 0 || std::strncmp(*e, "WIN_MACHINE=", 12) == 0 ||
        std::strncmp(*e, "WIN_COMMAND_LINE=", 17) == 0)
      continue;
    env.emplace_back(*e);
  }
  env.push_back(EnvEntry("WIN_ROOT", MachineRoot().string()));
  env.push_back(EnvEntry("WIN_MACHINE", CurrentMachineKind() == MachineKind::Instrument ? "instrument" : "desktop"));
  return env;
}

DWORD ErrorFromErrno(int err)
{
  switch (err) {
  case ENOENT:
    return ERROR_FILE_NOT_FOUND;
  case ENOTDIR:
    return ERROR_PATH_NOT_FOUND;
  case EACCES:
  case EPERM:
    return ERROR_ACCESS_DENIED;
  case ENOEXEC:
    return ERROR_BAD_EXE_FORMAT;
  case ENOMEM:
  case EAGAIN:
    return ERROR_NOT_ENOUGH_MEMORY;
  default:
    return ERROR_GEN_FAILURE;
  }
}

// Frees both structures on each way out of StartChild. Copying is forbidden because two copies
// would destroy the same contents twice.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnAttributes()
  {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttributes()
  {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Starts the program and enters its handles; ERROR_SUCCESS or the error.
DWORD StartChild(const fs::path& program, const std::vector<std::u16string>& arguments, const fs::path& folder,
                 HANDLE* processHandle, HANDLE* threadHandle, DWORD* pid, std::u16string_view commandLine)
{
  std::vector<std::string> argv{program.string()};
  for (const auto& a : arguments)
    argv.push_back(Utf16ToUtf8(a));
  std::vector<std::string> env = ChildEnvironment();
  // The child's GetCommandLineW gives the line as the caller wrote it.
  if (!commandLine.empty())
    env.push_back(EnvEntry(kCommandLineVariable, Utf16ToUtf8(commandLine)));
  // The pointers are taken after both lists are complete, since growing a list can move its
  // strings. Both arrays must end in a null pointer.
  std::vector<char*> argvPtrs, envPtrs;
  for (auto& a : argv)
    argvPtrs.push_back(a.data());
  argvPtrs.push_back(nullptr);
  for (auto& e : env)
    envPtrs.push_back(e.data());
  envPtrs.push_back(nullptr);

  SpawnAttributes sa;
  // The child starts with default signal handling and nothing blocked,
  // whatever this process has set up.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&sa.attr, &all);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  // Without these flags the two signal sets above would be ignored.
  posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&sa.actions, folder.c_str());
  // The child keeps descriptors 0, 1 and 2 and no others, whatever this process has open.
  posix_spawn_file_actions_addclosefrom_np(&sa.actions, 3);

  pid_t child = -1;
  // posix_spawn returns the error number itself and need not set errno, so rc is what gets
  // translated.
  int rc = posix_spawn(&child, program.c_str(), &sa.actions, &sa.attr, argvPtrs.data(), envPtrs.data());
  if (rc != 0)
    return ErrorFromErrno(rc);

  auto core = std::make_shared<ChildCore>(child);
  {
    auto& table = Children();
    std::lock_guard guard(table.lock);
    // Entered before the reaper starts. The other way round, a child that ends at once could be
    // removed first and then entered for good.
    table.children[child] = core;
  }
  try {
    std::thread([core, child] {
      core->Reap();
      auto& table = Children();
      std::lock_guard guard(table.lock);
      auto it = table.children.find(child);
      // After Reap the pid may already belong to a newer child that took over this entry, so it is
      // erased only while it still refers to this core.
      if (it != table.children.end() && it->second.lock() == core)
        table.children.erase(it);
    }).detach();
  } catch (const std::system_error&) {
    // No reaper: the child cannot be followed, so it must not run on.
    kill(child, SIGKILL);
    // With no reaper thread, the dead child has to be collected here or it would remain a zombie.
    waitpid(child, nullptr, 0);
    auto& table = Children();
    std::lock_guard guard(table.lock);
    table.children.erase(child);
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  // The handles share the core with the reaper, so closing them neither ends the child nor stops
  // it from being collected.
  if (processHandle)
    *processHandle = AllocHandle(std::make_shared<ProcessObject>(core));
  if (threadHandle)
    *threadHandle = AllocHandle(std::make_shared<MainThreadObject>(core));
  if (pid)
    *pid = static_cast<DWORD>(child);
  return ERROR_SUCCESS;
}

// Host folder for lpCurrentDirectory; empty for "as this process's".
DWORD ChildFolder(LPCWSTR windowsFolder, fs::path& folder)
{
  std::error_code ec;
  if (windowsFolder && *windowsFolder) {
    ResolvedPath resolved = Resolve(windowsFolder);
    // A folder the caller names has to exist, or the start is refused.
    if (resolved.error != ERROR_SUCCESS || !fs::is_directory(resolved.host, ec))
      return ERROR_DIRECTORY;
    folder = resolved.host;
    return ERROR_SUCCESS;
  }
  // The child starts in this process's current directory, which is not the
  // host's.
  ResolvedPath current = Resolve(CurrentDirectory());
  // Here a missing folder is no error: the result stays empty, StartChild then changes no
  // directory, and the child inherits the host's.
  if (current.error == ERROR_SUCCESS && fs::is_directory(current.host, ec))
    folder = current.host;
  return ERROR_SUCCESS;
}

}  // namespace

std::optional<fs::path> FindHostProgram(std::u16string_view name, DWORD& error) { return FindProgram(name, error); }

DWORD StartHostProgram(const fs::path& program, const std::vector<std::u16string>& arguments, const fs::path& folder,
                       HANDLE* processHandle, std::u16string_view commandLine)
{
  return StartChild(program, arguments, folder, processHandle, nullptr, nullptr, commandLine);
}

DWORD HostFolderOf(LPCWSTR windowsFolder, fs::path& folder) { return ChildFolder(windowsFolder, folder); }

}  // namespace win::detail

using namespace win::detail;

extern "C" BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                                      LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW,
                                      LPPROCESS_INFORMATION lpProcessInformation)
{
  // A suspended start and a caller's own environment are refused openly, since ignoring them would
  // run the child in a way the caller did not ask for.
  if ((dwCreationFlags & CREATE_SUSPENDED) != 0 || lpEnvironment != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<std::u16string> tokens;
  if (lpCommandLine)
    tokens = win::SplitCommandLine(lpCommandLine, true);
  std::u16string name;
  // An application name given by the caller wins over the first token of the command line.
  if (lpApplicationName && *lpApplicationName)
    name = lpApplicationName;
  else if (!tokens.empty())
    name = tokens.front();
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  DWORD error = ERROR_SUCCESS;
  auto program = FindProgram(name, error);
  if (!program) {
    SetLastError(error);
    return FALSE;
  }
  fs::path folder;
  if (DWORD e = ChildFolder(lpCurrentDirectory, folder); e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  std::vector<std::u16string> arguments;
  // The first token is dropped even when lpApplicationName named the program: with "a.exe" and the
  // line "x y z", the arguments are y and z.
  if (tokens.size() > 1)
    arguments.assign(tokens.begin() + 1, tokens.end());

  PROCESS_INFORMATION info{};
  error = StartChild(*program, arguments, folder, &info.hProcess, &info.hThread, &info.dwProcessId,
                     lpCommandLine ? std::u16string_view(lpCommandLine) : std::u16string_view(name));
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  info.dwThreadId = info.dwProcessId;  // the main thread's id is the process id
  if (lpProcessInformation) {
    *lpProcessInformation = info;
  } else {
    // The caller wants no handles, so they are closed here; the child runs on and its reaper still
    // collects it.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  return TRUE;
}

extern "C" BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The process asking is running, so there is nothing to look up.
  if (hProcess == kCurrentProcess) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto process = LookupProcess(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = process->Core().ExitCode();
  return TRUE;
}

extern "C" BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
  // _exit skips exit handlers and static destructors, unlike ExitProcess below. A host exit status
  // has eight bits, so 256 becomes 0 and 257 becomes 1.
  if (hProcess == kCurrentProcess)
    _exit(static_cast<int>(uExitCode & 0xFF));
  auto process = LookupProcess(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (DWORD e = process->Core().Terminate(uExitCode); e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

// Children are looked up first, because a ChildCore can tell the real exit code; any other process
// is followed through a pidfd. The requested access and the inherit flag are ignored.
extern "C" HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD dwProcessId)
{
  const pid_t pid = static_cast<pid_t>(dwProcessId);
  // Zero and numbers that turn negative as a pid_t name no single process.
  if (dwProcessId == 0 || pid < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    auto& table = Children();
    std::lock_guard guard(table.lock);
    auto it = table.children.find(pid);
    if (it != table.children.end()) {
      // Keeps the core alive for the new handle. If it is already gone, the search goes on with
      // the pidfd below.
      if (auto core = it->second.lock())
        return AllocHandle(std::make_shared<ProcessObject>(std::move(core)));
    }
  }
  auto fds = std::make_shared<WatchFds>();
  fds->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fds->pidfd < 0) {
    // ESRCH means there is no such process, which Windows reports as an invalid parameter.
    SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
    return nullptr;
  }
  fcntl(fds->pidfd, F_SETFD, FD_CLOEXEC);
  fds->wake = eventfd(0, EFD_CLOEXEC);
  if (fds->wake < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The watcher wakes the waits when the process ends, and goes with the
  // object.
  try {
    // The thread has its own share of the descriptors, so they stay open while it polls, even
    // after the object is gone.
    std::thread([fds] {
      pollfd p[2] = {{fds->pidfd, POLLIN, 0}, {fds->wake, POLLIN, 0}};
      while (poll(p, 2, -1) < 0 && errno == EINTR) {}
      // If only the wake descriptor fired, the object is gone and the process has not ended, so
      // there is nothing to announce.
      if (p[0].revents != 0)
        NotifyWaiters();
    }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto core = std::make_shared<ForeignCore>(pid, std::move(fds));
  return AllocHandle(std::make_shared<ProcessObject>(std::move(core)));
}

extern "C" DWORD WINAPI GetProcessId(HANDLE hProcess)
{
  if (hProcess == kCurrentProcess)
    return static_cast<DWORD>(getpid());
  auto process = LookupProcess(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return process->Core().Pid();
}

extern "C" HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

extern "C" DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Runs exit handlers and static destructors; the code is cut to eight bits as in TerminateProcess.
extern "C" void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode & 0xFF)); }
