// ShellExecute: programs are started as CreateProcess starts them;
// documents and addresses go to the desktop's opener (see win/process.h).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "process_internal.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/process.h"

extern char** environ;

namespace fs = std::filesystem;

namespace win::detail {
namespace {

// The extension of the last component ("" when none).
std::u16string_view Extension(std::u16string_view name)
{
  size_t slash = name.find_last_of(u"\\/");
  size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
  size_t dot = name.find_last_of(u'.');
  // A dot before the last separator belongs to a folder, so "a.b\c" has no extension.
  if (dot == std::u16string_view::npos || dot < start)
    return {};
  return name.substr(dot + 1);
}

// The scheme of "http://x", "mailto:x": two or more characters before ':'
// (one letter is a drive); empty when the text is no address.
std::u16string_view Scheme(std::u16string_view file)
{
  size_t colon = file.find(u':');
  if (colon == std::u16string_view::npos || colon < 2)
    return {};
  auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // The first character must be a letter; digits, '+', '-' and '.' may only follow it.
  if (!isAlpha(file[0]))
    return {};
  for (size_t i = 1; i < colon; ++i) {
    char16_t c = file[i];
    if (!isAlpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
      return {};
  }
  return file.substr(0, colon);
}

// Addresses the opener is given; others (file:, script schemes) have no
// handler, so a program cannot reach the host's files around the machine.
constexpr const char16_t* kOpenedSchemes[] = {u"http", u"https", u"mailto", u"ftp"};

bool OpenedScheme(std::u16string_view scheme)
{
  for (const char16_t* s : kOpenedSchemes)
    if (win::EqualNoCase(scheme, s))
      return true;
  return false;
}

// The result travels as a handle value that refers to nothing; by the ShellExecute convention a
// value above 32 means success.
HINSTANCE ShellResult(intptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

struct OpenLog {
  std::mutex lock;
  std::vector<ShellOpen> opened;
};

OpenLog& Log()
{
  // Allocated once and not freed, so it can still be used while static objects are destroyed at
  // exit.
  static auto* log = new OpenLog;
  return *log;
}

// Keeps the opening in memory and, when WIN_SHELL_LOG names a file, appends a line to it. A log
// file that cannot be opened is passed over, as the opening itself has succeeded.
void Record(const ShellOpen& open)
{
  {
    // The inner braces end the lock before the file is written.
    std::lock_guard guard(Log().lock);
    Log().opened.push_back(open);
  }
  const char* file = std::getenv("WIN_SHELL_LOG");
  if (file && *file) {
    if (FILE* f = std::fopen(file, "a")) {
      std::fprintf(f, "open\t%s\n", open.target.c_str());
      std::fclose(f);
    }
  }
}

bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Hands the target to the opener without waiting for it (a thread reaps
// it); false when the opener cannot be started.
bool StartOpener(const std::string& target)
{
  // WIN_SHELL_OPENER replaces xdg-open. The value "none" starts nothing but reports success, so
  // the target is still recorded.
  const char* opener = std::getenv("WIN_SHELL_OPENER");
  std::string program = opener && *opener ? opener : "xdg-open";
  if (program == "none")
    return true;
  // argv needs writable character pointers, which the const target cannot give.
  std::string arg = target;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return false;
  // Without the wait an ended opener would stay a zombie. The pid is captured by value because the
  // thread outlives this call, and a wait interrupted by a signal is repeated.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

}  // namespace
}  // namespace win::detail

namespace win {

// Returns a copy made under the lock, so the caller can walk it while other threads record more.
std::vector<ShellOpen> ShellOpened()
{
  auto& log = detail::Log();
  std::lock_guard guard(log.lock);
  return log.opened;
}

void ForgetShellOpened()
{
  auto& log = detail::Log();
  std::lock_guard guard(log.lock);
  log.opened.clear();
}

}  // namespace win

using namespace win::detail;

// Sorts the file three ways. Text with a scheme goes to the opener if the scheme is listed, a name
// with an extension other than exe goes there as a document, and the rest is started as a program.
// Only a program can give the caller a process handle.
extern "C" BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
  if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared before any other step, so failures, documents and addresses leave no stale handle
  // behind.
  info->hProcess = nullptr;
  // Reports through both channels: hInstApp, which ShellExecuteW returns, and the last error.
  auto fail = [info](intptr_t shellError, DWORD error) {
    info->hInstApp = ShellResult(shellError);
    SetLastError(error);
    return FALSE;
  };

  std::u16string_view verb = info->lpVerb ? std::u16string_view(info->lpVerb) : u"";
  std::u16string_view file = info->lpFile ? std::u16string_view(info->lpFile) : u"";
  // A null or empty verb counts as "open"; others have no association.
  if (!verb.empty() && !win::EqualNoCase(verb, u"open"))
    return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (file.empty())
    return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

  win::ShellOpen open;
  open.verb = std::u16string(verb);
  open.file = std::u16string(file);
  if (info->lpParameters)
    open.parameters = info->lpParameters;
  std::u16string_view scheme = Scheme(file);
  std::u16string_view extension = Extension(file);
  if (!scheme.empty()) {
    if (!OpenedScheme(scheme))
      return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    open.address = true;
    open.target = win::Utf16ToUtf8(file);
  } else if (!extension.empty() && !win::EqualNoCase(extension, u"exe")) {
    // A document: it must be there, and the opener gets its host path.
    win::detail::ResolvedPath resolved = win::detail::Resolve(file);
    if (resolved.error != ERROR_SUCCESS)
      return fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    std::error_code ec;
    if (!fs::exists(resolved.host, ec))
      return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    open.target = fs::absolute(resolved.host, ec).string();
  }
  // Only addresses and documents have filled in the target; an empty one means a program.
  if (!open.target.empty()) {
    // Without a display no opener is started, yet the opening is recorded and reported as a
    // success.
    if (HaveDisplay() && !StartOpener(open.target))
      return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    Record(open);
    info->hInstApp = ShellResult(42);
    return TRUE;
  }

  DWORD error = ERROR_SUCCESS;
  auto program = FindHostProgram(file, error);
  if (!program) {
    if (error == ERROR_ACCESS_DENIED && extension.empty())
      return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);  // a document without extension
    if (error == ERROR_PATH_NOT_FOUND)
      return fail(SE_ERR_PNF, error);
    if (error == ERROR_ACCESS_DENIED)
      return fail(SE_ERR_ACCESSDENIED, error);
    return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  }
  fs::path folder;
  if (DWORD e = HostFolderOf(info->lpDirectory, folder); e != ERROR_SUCCESS)
    return fail(SE_ERR_PNF, e);
  std::vector<std::u16string> arguments;
  if (info->lpParameters)
    arguments = win::SplitCommandLine(info->lpParameters, false);
  // The parameters are passed on twice: split into arguments above, and here as written, after the
  // quoted file name.
  std::u16string line = win::QuoteArgument(file);
  if (info->lpParameters && *info->lpParameters)
    line += u" " + std::u16string(info->lpParameters);

  HANDLE process = nullptr;
  error = StartHostProgram(*program, arguments, folder, &process, line);
  if (error != ERROR_SUCCESS)
    return fail(error == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM : SE_ERR_ACCESSDENIED, error);
  info->hInstApp = ShellResult(33);
  // With SEE_MASK_NOCLOSEPROCESS the caller owns the handle and must close it. Otherwise it is
  // closed here, which does not end the program.
  if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0)
    info->hProcess = process;
  else
    CloseHandle(process);
  return TRUE;
}

extern "C" HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd)
{
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = hwnd;
  info.lpVerb = lpOperation;
  info.lpFile = lpFile;
  info.lpParameters = lpParameters;
  info.lpDirectory = lpDirectory;
  info.nShow = nShowCmd;
  // The result can be ignored: with a valid structure each path through the call sets hInstApp.
  ShellExecuteExW(&info);
  return info.hInstApp;
}
