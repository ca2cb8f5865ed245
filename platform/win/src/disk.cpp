/*
 * Answers Windows questions about volume space and temporary files on top of POSIX calls. Space
 * figures come from statvfs, unless figures were set for the volume; those sit in one map behind a
 * mutex and are found by the first component of the folder's path. A temporary name is a folder,
 * up to three prefix characters and a hex number, and when the caller gives no number the file is
 * created through CreateFileW to claim the name. The ANSI calls convert text around the wide ones.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include "file_internal.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/volumespace.h"

namespace {

namespace fs = std::filesystem;

// The temporary folder as the system names it, with its closing backslash.
std::u16string TempFolder()
{
  return win::CurrentMachineKind() == win::MachineKind::Instrument ? u"\\Temp\\" : u"C:\\Temp\\";
}

bool IsFolderSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Upper-case digits without leading zeros: 0x1A3 gives "1A3". The loop body runs at least once, so
// 0 gives "0" and not an empty string.
std::u16string Hex(UINT value)
{
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value);
  return out;
}

// Yields 1 to 0xFFFF. Zero is skipped because GetTempFileNameW returns it for failure and reads it
// as a request to choose a number. Time and process id are mixed into the start so that processes
// tend to begin at different numbers.
UINT NextUnique()
{
  static std::atomic<UINT> counter{static_cast<UINT>(::time(nullptr)) ^ (static_cast<UINT>(::getpid()) << 4)};
  UINT v;
  do
    v = counter.fetch_add(1) & 0xFFFF;
  while (v == 0);
  return v;
}

struct VolumeSpace {
  uint64_t total = 0;
  uint64_t free = 0;
};

std::mutex volumesLock;
// By the root folder's name in upper case.
std::map<std::u16string, VolumeSpace> volumes;

std::u16string UpperAscii(std::u16string text)
{
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// The first component of an instrument path: "HARD DISK" of \Hard Disk\Data.
std::u16string RootName(const std::u16string& path)
{
  size_t start = 0;
  while (start < path.size() && IsFolderSeparator(path[start]))
    ++start;
  size_t end = start;
  while (end < path.size() && !IsFolderSeparator(path[end]))
    ++end;
  // "C:\Temp" gives "C:", and a path of separators alone gives an empty name.
  return UpperAscii(path.substr(start, end - start));
}

bool OverriddenSpace(const std::u16string& folder, VolumeSpace& space)
{
  std::lock_guard<std::mutex> lock(volumesLock);
  const auto found = volumes.find(RootName(folder));
  if (found == volumes.end())
    return false;
  // Copied out under the lock, so the caller's figures stay whole if another thread changes the
  // map.
  space = found->second;
  return true;
}

}  // namespace

void win::SetVolumeSpace(const std::u16string& root, uint64_t totalBytes, uint64_t freeBytes)
{
  std::lock_guard<std::mutex> lock(volumesLock);
  volumes[RootName(root)] = VolumeSpace{totalBytes, freeBytes};
}

void win::ClearVolumeSpace()
{
  std::lock_guard<std::mutex> lock(volumesLock);
  volumes.clear();
}

using namespace win::detail;

extern "C" BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                           PULARGE_INTEGER lpTotalNumberOfBytes,
                                           PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
  std::u16string folder = lpDirectoryName ? std::u16string(lpDirectoryName) : win::CurrentDirectory();
  ResolvedPath r;
  if (!ResolveForCall(folder.c_str(), r))
    return FALSE;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  VolumeSpace space;
  // Set figures count only once the folder is known to exist on the host. They hold one free
  // count, which serves for both free results.
  if (OverriddenSpace(folder, space)) {
    if (lpFreeBytesAvailableToCaller)
      lpFreeBytesAvailableToCaller->QuadPart = space.free;
    if (lpTotalNumberOfBytes)
      lpTotalNumberOfBytes->QuadPart = space.total;
    if (lpTotalNumberOfFreeBytes)
      lpTotalNumberOfFreeBytes->QuadPart = space.free;
    return TRUE;
  }
  struct statvfs vs {};
  if (::statvfs(r.host.c_str(), &vs) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  // statvfs counts blocks in units of f_frsize; f_bsize steps in when that is 0. 1000 blocks of
  // 4096 bytes give 4096000.
  const uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, so this can be lower than the total
  // free count below.
  if (lpFreeBytesAvailableToCaller)
    lpFreeBytesAvailableToCaller->QuadPart = static_cast<uint64_t>(vs.f_bavail) * unit;
  if (lpTotalNumberOfBytes)
    lpTotalNumberOfBytes->QuadPart = static_cast<uint64_t>(vs.f_blocks) * unit;
  if (lpTotalNumberOfFreeBytes)
    lpTotalNumberOfFreeBytes->QuadPart = static_cast<uint64_t>(vs.f_bfree) * unit;
  return TRUE;
}

extern "C" DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
  std::u16string folder = TempFolder();
  std::error_code ec;
  fs::create_directories(win::ToHostPath(folder), ec);  // the originals' always exists
  return CopyOut<char16_t>(folder, lpBuffer, nBufferLength);
}

extern "C" DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
  // Called only to have the folder created. The result is built separately because its length is
  // counted in ANSI characters.
  GetTempPathW(0, nullptr);
  return CopyOut<char>(ToAnsi(TempFolder()), lpBuffer, nBufferLength);
}

extern "C" UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName)
{
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ResolvedPath r;
  if (!ResolveForCall(lpPathName, r))
    return 0;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::u16string base(lpPathName);
  // back() needs a non-empty string, which ResolveForCall has ensured by refusing an empty name.
  if (!IsFolderSeparator(base.back()))
    base += u'\\';
  if (lpPrefixString)
    base += std::u16string_view(lpPrefixString).substr(0, 3);
  // The longest name: four hex digits and ".TMP".
  if (base.size() + 8 >= MAX_PATH) {
    // With MAX_PATH at 260 a base of 251 characters still fits: 251 + 8 and the terminator make
    // 260.
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto nameFor = [&](UINT n) { return base + Hex(n) + u".TMP"; };

  // Only the low 16 bits count, so 0x10000 acts like 0 and has a number chosen.
  uUnique &= 0xFFFF;
  if (uUnique) {
    // A number from the caller only forms the name; no file is created or looked for. Folder
    // C:\Temp, prefix "abcd" and 0x1A give C:\Temp\abc1A.TMP.
    CopyOut<char16_t>(nameFor(uUnique), lpTempFileName, MAX_PATH);
    return uUnique;
  }
  for (UINT tries = 0; tries < 0xFFFF; ++tries) {
    UINT n = NextUnique();
    std::u16string name = nameFor(n);
    // CREATE_NEW tests and creates in one step, so two callers can't claim the same name. The
    // empty file stays behind as the claim.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      CopyOut<char16_t>(name, lpTempFileName, MAX_PATH);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Only a taken name is worth another number. Any other error ends the search and is left as
    // the last error.
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_SHARING_VIOLATION)
      return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

extern "C" UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string path = FromAnsi(lpPathName);
  std::u16string prefix = FromAnsi(lpPrefixString);
  WCHAR name[MAX_PATH];
  UINT n = GetTempFileNameW(path.c_str(), lpPrefixString ? prefix.c_str() : nullptr, uUnique, name);
  if (n) {
    std::string narrow = ToAnsi(name);
    if (CopyOut<char>(narrow, lpTempFileName, MAX_PATH) != narrow.size()) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
  }
  return n;
}
