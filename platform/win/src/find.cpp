/*
 * Carries the Win32 folder search over to POSIX directory calls. The first call splits the name
 * into folder and pattern, reads the folder in one go and keeps the matching entries, sorted, in a
 * kernel object behind the returned handle. Later calls only step through that stored list, so
 * changes made in the folder meanwhile do not show. The wide and ANSI entry points share the same
 * two functions; the ANSI ones convert the name and the result.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "file_internal.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace win {
namespace {

// Pattern tokens after the system's rewriting of a search name.
enum Token : int32_t {
  kStar = -1,     // '*': any run
  kDosStar = -2,  // '*' before a dot: any run that does not pass the name's last dot
  kDosQm = -3,    // '?': one character, or none at a dot or at the end
  kDosDot = -4,   // '.' before a wildcard or at the end: a dot, or the end of the name
};

// Each character is classed by itself and the one after it. "*.*" becomes kDosStar, kDosDot, kStar
// and so matches "README" too: the first takes the whole name, the dot matches its end and the
// last star takes nothing.
std::vector<int32_t> Tokens(std::u16string_view pattern)
{
  std::vector<int32_t> t;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    // 0 marks the end of the pattern, so a final dot becomes kDosDot: "*." matches "README" but
    // not "a.txt".
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?')
      t.push_back(kDosQm);
    else if (c == u'.' && (next == u'?' || next == u'*' || next == 0))
      t.push_back(kDosDot);
    else if (c == u'*')
      t.push_back(next == u'.' ? kDosStar : kStar);
    else
      t.push_back(ToUpper(c));
  }
  return t;
}

// Backtracking match in which each pair of token and name position is worked out once; without
// that, patterns with several stars could take exponential time. The name is only viewed and must
// outlive the matcher.
class Matcher {
public:
  Matcher(std::u16string_view pattern, std::u16string_view name)
      : tokens_(Tokens(pattern)),
        name_(name),
        lastDot_(name.rfind(u'.')),
        memo_((tokens_.size() + 1) * (name.size() + 1), -1)
  {}

  // True when the tokens from p on match all of the name from n on. Both may equal their length,
  // hence the extra row and column in memo_.
  bool Match(size_t p, size_t n)
  {
    // -1 means not yet known. The reference survives the recursion in Compute because memo_ is not
    // resized after construction.
    int8_t& m = memo_[p * (name_.size() + 1) + n];
    if (m < 0)
      m = Compute(p, n) ? 1 : 0;
    return m == 1;
  }

private:
  bool Compute(size_t p, size_t n)
  {
    const size_t end = name_.size();
    if (p == tokens_.size())
      return n == end;
    switch (tokens_[p]) {
    case kStar:
      for (size_t k = n; k <= end; ++k)
        if (Match(p + 1, k))
          return true;
      return false;
    case kDosStar: {
      // For "a.b.txt" stop is 3, so the star may take "a.b" but not the last dot. Past the last
      // dot, or without one, it may run to the end.
      size_t stop = lastDot_ != std::u16string_view::npos && lastDot_ >= n ? lastDot_ : end;
      for (size_t k = n; k <= stop; ++k)
        if (Match(p + 1, k))
          return true;
      return false;
    }
    case kDosQm:
      // Taking nothing at a dot lets "a?.txt" match "a.txt" as well as "ab.txt".
      if (n == end || name_[n] == u'.')
        return Match(p + 1, n);
      return Match(p + 1, n + 1);
    case kDosDot:
      if (n == end)
        return Match(p + 1, n);
      return name_[n] == u'.' && Match(p + 1, n + 1);
    default:
      return n < end && ToUpper(name_[n]) == static_cast<char16_t>(tokens_[p]) && Match(p + 1, n + 1);
    }
  }

  // tokens_ must stay declared before memo_, whose size is computed from it during construction.
  std::vector<int32_t> tokens_;
  std::u16string_view name_;
  size_t lastDot_;
  std::vector<int8_t> memo_;
};

}  // namespace

bool MatchesFileSpec(std::u16string_view pattern, std::u16string_view name)
{
  return Matcher(pattern, name).Match(0, 0);
}

}  // namespace win

namespace win::detail {
namespace {

struct FoundEntry {
  std::u16string name;
  HostFileInfo info;
};

// A folder search: the entries that matched, as they were at FindFirstFile.
class FindObject final : public KernelObject {
public:
  explicit FindObject(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}

  const FoundEntry* Next() { return next_ < entries_.size() ? &entries_[next_++] : nullptr; }

private:
  std::vector<FoundEntry> entries_;
  size_t next_ = 0;
};

// Names longer than MAX_PATH - 1 characters are cut; the memset supplies the terminating NUL and
// zeroes the fields not set here.
void Fill(const FoundEntry& e, WIN32_FIND_DATAW& d)
{
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = e.info.attributes;
  d.ftCreationTime = e.info.creation;
  d.ftLastAccessTime = e.info.lastAccess;
  d.ftLastWriteTime = e.info.lastWrite;
  // A size of 5 GiB, 0x140000000, gives high 1 and low 0x40000000.
  d.nFileSizeHigh = static_cast<DWORD>(e.info.size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(e.info.size);
  e.name.copy(d.cFileName, std::min<size_t>(e.name.size(), MAX_PATH - 1));
}

void Fill(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA& a)
{
  std::memset(&a, 0, sizeof a);
  a.dwFileAttributes = w.dwFileAttributes;
  a.ftCreationTime = w.ftCreationTime;
  a.ftLastAccessTime = w.ftLastAccessTime;
  a.ftLastWriteTime = w.ftLastWriteTime;
  a.nFileSizeHigh = w.nFileSizeHigh;
  a.nFileSizeLow = w.nFileSizeLow;
  std::string name = ToAnsi(w.cFileName);
  name.copy(a.cFileName, std::min<size_t>(name.size(), MAX_PATH - 1));
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail)
{
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

bool EndsWithSeparator(std::u16string_view s) { return !s.empty() && (s.back() == u'\\' || s.back() == u'/'); }

HANDLE FindFirst(LPCWSTR lpFileName, WIN32_FIND_DATAW& data)
{
  if (!lpFileName || !*lpFileName) {
    SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view input(lpFileName);
  if (EndsWithSeparator(input)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Split the full path into the folder and the name pattern inside it.
  std::u16string full = FullWindowsPath(input);
  size_t cut = full.rfind(u'\\');
  std::u16string spec = full.substr(cut + 1);
  // The separator is kept only when it is the path's first one: "C:\*.txt" gives the folder "C:\",
  // while "C:\a\*.txt" gives "C:\a".
  std::u16string folder = full.substr(0, cut + (full.find(u'\\') == cut ? 1 : 0));
  if (spec.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // a root names no entry
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : spec)
    if (c != u'*' && c != u'?' && IsInvalidNameChar(c)) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  ResolvedPath r = Resolve(folder);
  if (r.error) {
    SetLastError(r.error);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }

  // A search for libraries by their original names ("uistrings_*.dll")
  // finds the shared objects LoadLibrary maps those names to, under the
  // names it maps from.
  const bool libraries = EndsWithNoCase(spec, u".dll");
  std::vector<FoundEntry> found;
  if (DIR* d = ::opendir(r.host.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..")
        continue;
      FoundEntry entry{Utf8ToUtf16(n), {}};
      // Only the listed name changes, "uistrings_en.so" to "uistrings_en.dll"; the host file is
      // still examined under n below.
      if (libraries && entry.name.size() > 3 && entry.name.ends_with(u".so"))
        entry.name.replace(entry.name.size() - 3, 3, u".dll");
      // The pattern is tested first so that only matching files are examined. An entry that cannot
      // be examined, such as one deleted meanwhile, is left out.
      if (MatchesFileSpec(spec, entry.name) && QueryHostFile(r.host / std::string(n), entry.info))
        found.push_back(std::move(entry));
    }
    ::closedir(d);
  } else {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Sorting on the folded name also puts equal names side by side, which std::unique below relies
  // on.
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return FoldCase(a.name) < FoldCase(b.name); });
  // A real "x.dll" beside "x.so" is listed once.
  if (libraries)
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const FoundEntry& a, const FoundEntry& b) { return FoldCase(a.name) == FoldCase(b.name); }),
        found.end());

  bool desktop = CurrentMachineKind() == MachineKind::Desktop;
  if (desktop && !r.isRoot) {
    // The folder itself and its parent, first as on the desktop's file system.
    std::vector<FoundEntry> dots;
    FoundEntry self{u".", {}}, parent{u"..", {}};
    if (MatchesFileSpec(spec, self.name) && QueryHostFile(r.host, self.info))
      dots.push_back(std::move(self));
    if (MatchesFileSpec(spec, parent.name) && QueryHostFile(r.host.parent_path(), parent.info))
      dots.push_back(std::move(parent));
    // Inserted after the sort so that they stay in front. They had to match the pattern as well,
    // so "*.dll" lists neither.
    found.insert(found.begin(), dots.begin(), dots.end());
  }
  if (found.empty()) {
    SetLastError(desktop ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // found is not empty here, so Next cannot return null. It also moves past this entry, so
  // FindNext starts with the second.
  auto search = std::make_shared<FindObject>(std::move(found));
  Fill(*search->Next(), data);
  return AllocHandle(std::move(search));
}

bool FindNext(HANDLE h, WIN32_FIND_DATAW& data)
{
  // search shares ownership of the object, so the entry stays valid during Fill even if the handle
  // is closed meanwhile.
  auto search = LookupHandleAs<FindObject>(h);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const FoundEntry* e = search->Next();
  if (!e) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  Fill(*e, data);
  return true;
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirst(lpFileName, *lpFindFileData);
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FindNext(hFindFile, *lpFindFileData) ? TRUE : FALSE;
}

extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW w;
  HANDLE h = FindFirst(FromAnsi(lpFileName).c_str(), w);
  if (h != INVALID_HANDLE_VALUE)
    Fill(w, *lpFindFileData);
  return h;
}

extern "C" BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WIN32_FIND_DATAW w;
  if (!FindNext(hFindFile, w))
    return FALSE;
  Fill(w, *lpFindFileData);
  return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile)
{
  // The type check keeps this call from freeing a handle of another kind of object.
  if (!LookupHandleAs<FindObject>(hFindFile) || !FreeHandle(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
