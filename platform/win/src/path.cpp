/*
 * Translates between Windows paths and host paths for a machine whose file tree lives under one
 * host folder. Incoming text is parsed into a root and a list of components, then either written
 * back as a full Windows path or walked down the host tree, matching names without regard to case.
 * Root, machine kind, program folder and current directory share one state object behind a mutex,
 * and the helpers ending in Locked expect that mutex to be held already. A current directory that
 * was set is kept as Windows text, so setting it leaves the host process's own directory alone.
 */
#include "standin/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "file_internal.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/fileapi.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// The drive letter that names the host's own file system.
constexpr char16_t kHostDrive = u'Z';

// Absolute and normalized by text alone, links untouched. Trailing slashes go, so "/srv/m/" and
// "/srv/m" compare equal in WindowsPathLocked; the size check keeps "/" itself.
fs::path Tidy(const fs::path& p)
{
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec)
    a = p;
  a = a.lexically_normal();
  std::string s = a.string();
  while (s.size() > 1 && s.back() == '/')
    s.pop_back();
  return fs::path(s);
}

// The folded text is compared with upper case, so "instrument" matches in any letter case; any
// other value, or none, means Desktop.
MachineKind KindFromEnvironment()
{
  const char* value = std::getenv("WIN_MACHINE");
  if (value) {
    std::u16string v = FoldCase(Utf8ToUtf16(value));
    if (v == u"INSTRUMENT")
      return MachineKind::Instrument;
  }
  return MachineKind::Desktop;
}

fs::path RootFromEnvironment()
{
  const char* value = std::getenv("WIN_ROOT");
  if (value && *value)
    return Tidy(value);
  std::error_code ec;
  return Tidy(fs::current_path(ec));
}

// The environment is read once, when State() first builds this object. The mutex is not recursive,
// so code that holds it must use the Locked helpers and not the public functions below.
struct PathState {
  std::mutex lock;
  MachineKind kind = KindFromEnvironment();
  fs::path root = RootFromEnvironment();
  std::optional<fs::path> programFolder;
  std::optional<std::u16string> currentDirectory;
};

PathState& State()
{
  static PathState* state = new PathState;  // outlives static destructors of clients
  return *state;
}

// A Windows path taken apart: its root and the components below it.
struct Parsed {
  // Machine stands for the root folder, Drive for a one-letter folder inside it, and Host for the
  // host's own "/". For Host the drive is filled in as well, with Z.
  enum class Base { Machine, Drive, Host } base = Base::Machine;
  char16_t drive = 0;  // upper-case letter for Base::Drive
  std::vector<std::u16string> comps;
};

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Adds components to those already there: {"A"} with "\..\B\\C" becomes {"B", "C"}. Empty parts
// and "." vanish, and ".." at the root is dropped, so a path cannot climb above its base.
void ApplyComponents(std::u16string_view rest, std::vector<std::u16string>& comps)
{
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find(u'\\', i);
    if (j == std::u16string_view::npos)
      j = rest.size();
    std::u16string_view c = rest.substr(i, j - i);
    if (c == u"..") {
      if (!comps.empty())
        comps.pop_back();
    } else if (!c.empty() && c != u".") {
      comps.emplace_back(c);
    }
    i = j + 1;
  }
}

Parsed ParseNormalized(std::u16string_view s, const std::u16string& currentDirectory);

Parsed Parse(std::u16string_view path, const std::u16string& currentDirectory)
{
  // Slashes are turned before the prefix test, so "//?/C:/x" loses its prefix just as the
  // backslash form does and both go on as "C:\x".
  std::u16string s(path);
  for (auto& c : s)
    if (c == u'/')
      c = u'\\';
  if (s.rfind(u"\\\\?\\", 0) == 0)
    s.erase(0, 4);
  return ParseNormalized(s, currentDirectory);
}

Parsed ParseNormalized(std::u16string_view s, const std::u16string& currentDirectory)
{
  Parsed p;
  std::u16string_view rest = s;
  if (s.size() >= 2 && s[1] == u':' && IsAsciiLetter(s[0])) {
    char16_t d = UpperAscii(s[0]);
    p.base = d == kHostDrive ? Parsed::Base::Host : Parsed::Base::Drive;
    p.drive = d;
    rest = s.substr(2);
    if (rest.empty() || rest[0] != u'\\') {
      // "C:x": relative to the current directory when that is on the drive.
      Parsed cur = Parse(currentDirectory, u"\\");
      // With "C:\A" current, "C:x" gives C:\A\x; with "D:\A" or "\A" current the components stay
      // empty and it gives C:\x.
      if (cur.base == p.base && cur.drive == p.drive)
        p.comps = std::move(cur.comps);
    }
  } else if (!s.empty() && s[0] == u'\\') {
    p.base = Parsed::Base::Machine;
  } else {
    // The current directory is always absolute, so this does not recurse again.
    p = Parse(currentDirectory, u"\\");
  }
  ApplyComponents(rest, p.comps);
  return p;
}

// The root text already ends in a backslash, so separators go only between components. The result
// is never empty, which GetFullPathNameW relies on when it looks at the last character.
std::u16string Text(const Parsed& p)
{
  std::u16string out;
  switch (p.base) {
  case Parsed::Base::Machine:
    out = u"\\";
    break;
  case Parsed::Base::Drive:
  case Parsed::Base::Host:
    out = {p.drive, u':', u'\\'};
    break;
  }
  for (size_t i = 0; i < p.comps.size(); ++i) {
    if (i)
      out += u'\\';
    out += p.comps[i];
  }
  return out;
}

std::u16string CurrentDirectoryLocked(PathState& st);

// True when a path means nothing without the current directory.
bool NeedsCurrentDirectory(std::u16string_view s)
{
  auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  // "C:" and "C:x" need the current directory, "C:\x" does not; without a drive, a leading
  // separator decides.
  if (s.size() >= 2 && s[1] == u':' && IsAsciiLetter(s[0]))
    return s.size() == 2 || !sep(s[2]);
  return s.empty() || !sep(s[0]);
}

// Parses a path, taking the current directory only when the path needs it.
Parsed ParseLocked(PathState& st, std::u16string_view path)
{
  return Parse(path, NeedsCurrentDirectory(path) ? CurrentDirectoryLocked(st) : u"\\");
}

// With root /srv/m on a Desktop, /srv/m/c/Data becomes C:\Data, /srv/m/Data becomes \Data, and
// /etc/hosts, outside the root, becomes Z:\etc\hosts. An Instrument has no drive folders, so there
// the first one is \c\Data.
std::u16string WindowsPathLocked(PathState& st, const fs::path& hostPath)
{
  fs::path host = Tidy(hostPath);
  auto inside = [&](const fs::path& h, const fs::path& r) -> std::optional<fs::path> {
    if (r == "/")
      return h.relative_path();
    // A relative path that starts with ".." lies outside the root; "." is the root itself and
    // turns into an empty path, which means no components.
    fs::path rel = h.lexically_relative(r);
    if (rel.empty() || *rel.begin() == "..")
      return std::nullopt;
    return rel == "." ? fs::path() : rel;
  };
  std::optional<fs::path> rel = inside(host, st.root);
  if (!rel) {
    std::error_code e1, e2;
    // The comparison by text fails when one side was reached through a symbolic link, so it is
    // tried again with links resolved.
    fs::path ch = fs::weakly_canonical(host, e1), cr = fs::weakly_canonical(st.root, e2);
    if (!e1 && !e2)
      rel = inside(Tidy(ch), Tidy(cr));
  }
  Parsed p;
  if (rel) {
    for (const auto& c : *rel)
      p.comps.push_back(Utf8ToUtf16(c.string()));
    // A folder named "z" in the root stays an ordinary component, because Z: already means the
    // host's file system.
    if (st.kind == MachineKind::Desktop && !p.comps.empty() && p.comps[0].size() == 1 && IsAsciiLetter(p.comps[0][0]) &&
        UpperAscii(p.comps[0][0]) != kHostDrive) {
      p.base = Parsed::Base::Drive;
      p.drive = UpperAscii(p.comps[0][0]);
      p.comps.erase(p.comps.begin());
    }
  } else {
    p.base = Parsed::Base::Host;
    p.drive = kHostDrive;
    for (const auto& c : host.relative_path())
      p.comps.push_back(Utf8ToUtf16(c.string()));
  }
  return Text(p);
}

// Until a directory is set, a Desktop follows the host's current directory anew on each call,
// while an Instrument starts at its root.
std::u16string CurrentDirectoryLocked(PathState& st)
{
  if (st.currentDirectory)
    return *st.currentDirectory;
  if (st.kind == MachineKind::Instrument)
    return u"\\";
  std::error_code ec;
  return WindowsPathLocked(st, fs::current_path(ec));
}

bool IsDirectory(const fs::path& p)
{
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling link still counts as an entry, and MatchChild returns
// it instead of another spelling.
bool Exists(const fs::path& p)
{
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` that `name` names: the exact one when it exists, else
// the one equal without regard to case (the first in byte order when several
// are), else `name` as written.
fs::path MatchChild(const fs::path& dir, std::u16string_view name)
{
  std::string exact = Utf16ToUtf8(name);
  fs::path direct = dir / exact;
  if (Exists(direct))
    return direct;
  std::optional<std::string> best;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..")
        continue;
      // Comparing bytes makes the choice independent of the order readdir gives: for "readme" with
      // "Readme" and "README" present, "README" wins.
      if (EqualNoCase(Utf8ToUtf16(n), name) && (!best || n < *best))
        best = std::string(n);
    }
    ::closedir(d);
  }
  return dir / (best ? *best : exact);
}

}  // namespace

void SetMachineKind(MachineKind kind)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  st.kind = kind;
}

MachineKind CurrentMachineKind()
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  return st.kind;
}

// Tidied like the host paths it is compared with. A current directory set earlier stays as it is
// and from now on resolves under the new root.
void SetMachineRoot(const fs::path& root)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  st.root = Tidy(root);
}

fs::path MachineRoot()
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  return st.root;
}

void SetProgramFolder(const fs::path& folder)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  st.programFolder = Tidy(folder);
}

fs::path ProgramFolder()
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  if (st.programFolder)
    return *st.programFolder;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

namespace {

std::mutex g_systemFolderLock;
std::optional<fs::path> g_systemFolder;

}  // namespace

void SetSystemFolder(const fs::path& folder)
{
  std::lock_guard guard(g_systemFolderLock);
  g_systemFolder = folder;
}

// A folder that was set wins, then a non-empty WIN_SYSTEM_DIR, then the built-in default. The
// variable is read on each call until a folder is set.
fs::path SystemFolder()
{
  std::lock_guard guard(g_systemFolderLock);
  if (g_systemFolder)
    return *g_systemFolder;
  if (const char* dir = std::getenv("WIN_SYSTEM_DIR"); dir && *dir)
    return fs::path(dir);
  return fs::path(WIN_DEFAULT_SYSTEM_FOLDER);
}

std::u16string CurrentDirectory()
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  return CurrentDirectoryLocked(st);
}

// The path is resolved against the old directory before replacing it, so the stored text is
// absolute, as ParseNormalized requires. Existence is not checked here; SetCurrentDirectoryW does
// that first.
void SetCurrentDirectoryPath(std::u16string_view path)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  st.currentDirectory = Text(ParseLocked(st, path));
}

std::u16string FullWindowsPath(std::u16string_view path)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  return Text(ParseLocked(st, path));
}

std::u16string ToWindowsPath(const fs::path& hostPath)
{
  auto& st = State();
  std::lock_guard guard(st.lock);
  return WindowsPathLocked(st, hostPath);
}

// The error Resolve found is dropped, so the result may name something that does not exist.
fs::path ToHostPath(std::u16string_view windowsPath) { return detail::Resolve(windowsPath).host; }

namespace detail {

bool IsInvalidNameChar(char16_t c)
{
  static constexpr std::u16string_view kInvalid = u"<>:\"|?*";
  return c < 0x20 || kInvalid.find(c) != std::u16string_view::npos;
}

ResolvedPath Resolve(std::u16string_view windowsPath)
{
  Parsed p;
  fs::path root;
  {
    // The lock covers just the parse and the copy of the root; the walk through the file system
    // below runs without it.
    auto& st = State();
    std::lock_guard guard(st.lock);
    p = ParseLocked(st, windowsPath);
    root = st.root;
  }
  ResolvedPath r;
  r.isRoot = p.comps.empty();
  r.depth = p.comps.size();
  for (const auto& c : p.comps)
    for (char16_t ch : c)
      if (IsInvalidNameChar(ch))
        r.error = ERROR_INVALID_NAME;

  fs::path cur;
  bool dirExists = true;  // `cur` is an existing folder, so its entries can be matched
  switch (p.base) {
  case Parsed::Base::Machine:
    cur = root;
    break;
  case Parsed::Base::Host:
    cur = "/";
    break;
  case Parsed::Base::Drive:
    cur = MatchChild(root, std::u16string(1, p.drive));
    break;
  }
  dirExists = IsDirectory(cur);
  for (size_t i = 0; i < p.comps.size(); ++i) {
    bool last = i + 1 == p.comps.size();
    // Only a missing parent is an error. For "\A\b.txt" a missing A gives ERROR_PATH_NOT_FOUND,
    // while a missing b.txt is left to the caller, who may want to create it.
    if (last && !dirExists && r.error == ERROR_SUCCESS)
      r.error = ERROR_PATH_NOT_FOUND;
    // Once a folder is missing or an error is set there is nothing to match against, so the
    // remaining names are appended as written.
    cur = dirExists && r.error == ERROR_SUCCESS ? MatchChild(cur, p.comps[i]) : cur / Utf16ToUtf8(p.comps[i]);
    if (!last)
      dirExists = dirExists && IsDirectory(cur);
  }
  r.host = cur;
  return r;
}

}  // namespace detail
}  // namespace win

using win::detail::ResolvedPath;

extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer)
{
  std::u16string cur = win::CurrentDirectory();
  return win::detail::CopyOut<char16_t>(cur, lpBuffer, nBufferLength);
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName)
{
  ResolvedPath r;
  if (!win::detail::ResolveForCall(lpPathName, r))
    return FALSE;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0) {
    win::detail::SetErrorFor(r, errno);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  win::SetCurrentDirectoryPath(lpPathName);
  return TRUE;
}

extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
  if (!lpFileName || !*lpFileName) {
    SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string full = win::FullWindowsPath(lpFileName);
  // A separator at the end stays: the name is a folder's.
  char16_t lastIn = lpFileName[win::WideLength(lpFileName) - 1];
  if ((lastIn == u'\\' || lastIn == u'/') && full.back() != u'\\')
    full += u'\\';
  DWORD n = win::detail::CopyOut<char16_t>(full, lpBuffer, nBufferLength);
  // The file part points into lpBuffer, so it is set only when the returned count is the text's
  // own length. A path ending in a backslash has no file part and gives null.
  if (lpFilePart && n == full.size()) {
    size_t cut = full.rfind(u'\\') + 1;
    *lpFilePart = cut < full.size() ? lpBuffer + cut : nullptr;
  }
  return n;
}
