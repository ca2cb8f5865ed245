// Process snapshots over /proc: the same user's processes of this host.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/path.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/process.h"
#include "win/tlhelp32.h"

namespace {

struct ProcessRecord {
  DWORD pid = 0;
  DWORD parent = 0;
  std::u16string exeName;
};

// The list is fixed when the snapshot is made, so processes that end later stay in it. The
// position belongs to the object, so all users of one handle share a single walk.
class Snapshot : public win::detail::KernelObject {
public:
  std::vector<ProcessRecord> records;
  size_t next = 0;
};

// Gives 0 when the process has gone or its line cannot be parsed.
DWORD ParentOf(pid_t pid)
{
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f)
    return 0;
  // Zeroed and read one byte short, so the text is terminated for strrchr and strtoul.
  char buffer[512] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  // "pid (name) state ppid": the name may hold blanks and parentheses.
  const char* close = std::strrchr(buffer, ')');
  // The last parenthesis ends the name. A blank, the state letter and another blank follow, so the
  // parent starts four characters on: in "12 (a) b) S 1" that is the 1.
  if (!close || close + 4 > buffer + n)
    return 0;
  return static_cast<DWORD>(std::strtoul(close + 4, nullptr, 10));
}

// An unreadable link gives an empty path instead of an exception; callers must expect that.
std::filesystem::path ProgramOf(pid_t pid)
{
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

BOOL Fill(Snapshot& snapshot, LPPROCESSENTRY32W entry)
{
  // The caller has to set dwSize before each walk; a smaller structure is refused without moving
  // the position.
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (snapshot.next >= snapshot.records.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const ProcessRecord& r = snapshot.records[snapshot.next++];
  // Clears everything but dwSize, so fields not set below read as 0 and the name copied later is
  // already terminated.
  std::memset(reinterpret_cast<char*>(entry) + sizeof(DWORD), 0, sizeof *entry - sizeof(DWORD));
  // A fixed figure; threads are not counted.
  entry->cntThreads = 1;
  entry->th32ProcessID = r.pid;
  entry->th32ParentProcessID = r.parent;
  const size_t units = std::min<size_t>(r.exeName.size(), MAX_PATH - 1);
  std::copy_n(r.exeName.data(), units, entry->szExeFile);
  return TRUE;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD)
{
  if (!(dwFlags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
      continue;
    struct stat info {};
    // The stat fails for a process that ended since the listing, which is then skipped. One that
    // ends after this point is still recorded, with parent 0 or an empty name.
    if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::geteuid())
      continue;
    const auto pid = static_cast<pid_t>(std::stoul(name));
    ProcessRecord record;
    record.pid = static_cast<DWORD>(pid);
    record.parent = ParentOf(pid);
    record.exeName = ProgramOf(pid).filename().u16string();
    snapshot->records.push_back(std::move(record));
  }
  // The directory gives no promised order; sorting makes walks run by ascending process id.
  std::sort(snapshot->records.begin(), snapshot->records.end(),
            [](const ProcessRecord& a, const ProcessRecord& b) { return a.pid < b.pid; });
  return win::detail::AllocHandle(snapshot);
}

BOOL WINAPI Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
  auto snapshot = win::detail::LookupHandleAs<Snapshot>(hSnapshot);
  if (!snapshot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Starts the walk again, so one snapshot can be read several times.
  snapshot->next = 0;
  return Fill(*snapshot, lppe);
}

BOOL WINAPI Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
  auto snapshot = win::detail::LookupHandleAs<Snapshot>(hSnapshot);
  if (!snapshot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Fill(*snapshot, lppe);
}

DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
  // Clears an older error, so that ERROR_INSUFFICIENT_BUFFER afterwards reliably means this call
  // cut the path.
  SetLastError(ERROR_SUCCESS);
  if (hModule != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const DWORD pid = GetProcessId(hProcess);
  if (pid == 0)
    return 0;
  const std::filesystem::path program = ProgramOf(static_cast<pid_t>(pid));
  if (program.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const std::u16string path = win::ToWindowsPath(program);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator takes one place: a 12-unit path in a buffer of 10 is cut to 9 units, and 9 is
  // returned with the error set.
  const size_t units = std::min<size_t>(path.size(), nSize - 1);
  std::copy_n(path.data(), units, lpFilename);
  lpFilename[units] = u'\0';
  if (units < path.size())
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<DWORD>(units);
}

BOOL WINAPI QueryFullProcessImageNameW(HANDLE hProcess, DWORD, LPWSTR lpExeName, PDWORD lpdwSize)
{
  if (!lpdwSize)
    return FALSE;
  const DWORD capacity = *lpdwSize;
  const DWORD n = GetModuleFileNameExW(hProcess, nullptr, lpExeName, capacity);
  // A cut path counts as success with an error code in GetModuleFileNameExW, but here it is a
  // failure. The size goes in with room for the terminator and comes back without it; on failure
  // it stays unchanged.
  if (n == 0 || n + 1 > capacity || GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    if (n != 0)
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *lpdwSize = n;
  return TRUE;
}

}  // extern "C"
