/*
 * Implements Windows file calls on POSIX descriptors: names are resolved to host paths, opened
 * files become FileObject instances behind handles, and errno values are turned into last error
 * codes. CreateFileW hands device names to OpenDevice and other names to OpenHostFile, which
 * checks opens of files against one share table for the process. DeleteFileW and moves of files
 * ask the same table before they change the host, so share modes hold between handles of this
 * process. Attributes without a POSIX counterpart live in an extended attribute, while a read-only
 * file is one without write permission bits.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>
#include <mutex>

#include "file_internal.h"
#include "standin/filetime.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/device.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace win::detail {
namespace {

namespace fs = std::filesystem;

struct ErrnoRow {
  int err;
  DWORD code;
};

// ENOENT and EEXIST give the file forms here. Calls that deal with folders pick the path forms
// themselves, as SetErrorFor and CreateDirectoryW do.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBUSY, ERROR_BUSY},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {ENXIO, ERROR_NOT_READY},
    {ENODEV, ERROR_DEV_NOT_EXIST},
    {EIO, ERROR_GEN_FAILURE},
};

// The distance between the FILETIME epoch, 1601, and the Unix epoch, 1970, in steps of 100
// nanoseconds. It is signed so that times before 1970 can be calculated.
constexpr int64_t kEpochDifference = static_cast<int64_t>(win::kUnixEpochAsFileTime);

// On Linux the "user." namespace is the one open to ordinary processes.
const char kAttributeName[] = "user.win.attributes";
// Attributes that live in the extended attribute (READONLY only for folders).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Read-only means that nobody may write: 0444 qualifies, 0644 does not. Folders are left out
// because their write bits govern the entries inside, so their flag is stored instead.
bool IsReadOnlyMode(mode_t mode) { return !S_ISDIR(mode) && (mode & kWriteBits) == 0; }

// Takes exactly four bytes, lowest first, so 02 00 00 00 gives 2. The -1 of a failed getxattr is
// refused like a wrong length, and out then keeps its value.
bool DecodeStored(const unsigned char (&b)[4], ssize_t n, DWORD& out)
{
  if (n != 4)
    return false;
  out = b[0] | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
  return true;
}

bool ReadStored(const fs::path& host, DWORD& out)
{
  unsigned char b[4];
  // The buffer is filled before DecodeStored runs, since arguments are evaluated before the call.
  // A stored value longer than the buffer makes getxattr fail and so counts as absent.
  return DecodeStored(b, ::getxattr(host.c_str(), kAttributeName, b, sizeof b), out);
}

// Stores the kept attributes; file systems without extended attributes drop them.
void WriteStored(int fd, const fs::path& host, DWORD value)
{
  // Split by shifts so that the stored form doesn't depend on the host's byte order.
  const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  // A descriptor still reaches the right file if its name changes meanwhile. Callers without one
  // pass -1 and the path is used.
  if (fd >= 0)
    ::fsetxattr(fd, kAttributeName, b, sizeof b, 0);
  else
    ::setxattr(host.c_str(), kAttributeName, b, sizeof b, 0);
}

// A folder's read-only flag comes from the stored value, a file's from its mode, so a stored
// read-only bit on a file has no effect. A file with nothing stored counts as archive. Stored 0
// with mode 0644 leaves no flag at all, and that case is reported as FILE_ATTRIBUTE_NORMAL.
DWORD ComposeAttributes(mode_t mode, bool haveStored, DWORD stored)
{
  if (S_ISDIR(mode))
    return FILE_ATTRIBUTE_DIRECTORY | (haveStored ? stored & (kKeptAttributes | FILE_ATTRIBUTE_READONLY) : 0);
  DWORD a = haveStored ? stored & kKeptAttributes : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnlyMode(mode))
    a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Serves paths and descriptors alike: QueryHostFile passes AT_FDCWD with a path, GetFileTime a
// descriptor with an empty path. On failure info is unchanged and errno is left for the caller.
bool StatX(int dirfd, const char* path, int flags, HostFileInfo& info)
{
  struct statx sx {};
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  auto ts = [](const statx_timestamp& t) {
    struct timespec s {};
    s.tv_sec = t.tv_sec;
    s.tv_nsec = t.tv_nsec;
    return s;
  };
  info.lastWrite = ToFileTime(ts(sx.stx_mtime));
  info.lastAccess = ToFileTime(ts(sx.stx_atime));
  // Not every file system records a creation time. The returned mask tells whether this one did;
  // otherwise the last write time stands in.
  info.creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(ts(sx.stx_btime)) : info.lastWrite;
  info.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  info.inode = sx.stx_ino;
  info.attributes = sx.stx_mode;  // mode for now; composed by the caller
  return true;
}

// ---- share modes between the handles of this process ----

constexpr DWORD kRead = 1, kWrite = 2, kDelete = 4;

// Reduces an access mask to the three bits that share modes deal with. GENERIC_READ |
// GENERIC_WRITE gives 3, and a request for attributes alone gives 0, which ShareTable lets
// through.
DWORD DataAccess(DWORD desired)
{
  DWORD a = 0;
  if (desired & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))
    a |= kRead;
  if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
    a |= kWrite;
  if (desired & (DELETE | GENERIC_ALL))
    a |= kDelete;
  return a;
}

// Uses the same bits as DataAccess, so that access & ~share yields the conflicting kinds directly.
DWORD ShareBits(DWORD share)
{
  return (share & FILE_SHARE_READ ? kRead : 0) | (share & FILE_SHARE_WRITE ? kWrite : 0) |
         (share & FILE_SHARE_DELETE ? kDelete : 0);
}

struct OpenRecord {
  DWORD access;  // kRead | kWrite | kDelete
  // What this open lets others do, in the same bits as access.
  DWORD share;
};

// Lists open files by device and inode, so that two names of one file meet under one key. The
// table doesn't own the records: it holds addresses of members of FileObject, and each must be
// removed before its object goes. opens_ is touched only under lock_.
class ShareTable {
public:
  using Key = std::pair<dev_t, ino_t>;

  // Enters an open unless it conflicts with one already there. Opens without
  // data access (attributes and times only) neither conflict nor restrict.
  bool TryAdd(Key key, const OpenRecord* record)
  {
    // Such a record is never entered, so a later Remove for it finds nothing and does nothing.
    if (record->access == 0)
      return true;
    // Held from the check to the entry, so that two threads with conflicting opens can't both
    // pass.
    std::lock_guard guard(lock_);
    auto [first, last] = opens_.equal_range(key);
    for (auto it = first; it != last; ++it) {
      const OpenRecord& old = *it->second;
      // Tested both ways: the old open must share the new access, and the new open the old access.
      // If the old one shares only reading and the new one wants to write, 2 & ~1 is 2, a
      // conflict.
      if ((record->access & ~old.share) || (old.access & ~record->share))
        return false;
    }
    opens_.emplace(key, record);
    return true;
  }

  void Remove(Key key, const OpenRecord* record)
  {
    std::lock_guard guard(lock_);
    auto [first, last] = opens_.equal_range(key);
    // One file can have several opens under its key, so the record's address picks out the right
    // one.
    for (auto it = first; it != last; ++it)
      if (it->second == record) {
        opens_.erase(it);
        return;
      }
  }

  // True when at least one entered open withholds the given share bit; a file without entries
  // gives false.
  bool AnyWithout(Key key, DWORD shareBit)
  {
    std::lock_guard guard(lock_);
    auto [first, last] = opens_.equal_range(key);
    for (auto it = first; it != last; ++it)
      if (!(it->second->share & shareBit))
        return true;
    return false;
  }

private:
  std::mutex lock_;
  std::multimap<Key, const OpenRecord*> opens_;
};

ShareTable& Shares()
{
  static ShareTable* table = new ShareTable;  // outlives static destructors of clients
  return *table;
}

// ---- the file object behind a handle ----

class FileObject final : public IoObject {
public:
  // Takes over fd, which the destructor closes. access and share are in kRead, kWrite and kDelete
  // bits, not in Windows flags.
  FileObject(int fd, DWORD access, DWORD share) : fd_(fd), record_{access, share} {}
  ~FileObject() override
  {
    // The table holds the address of record_, so the entry has to go before the object does.
    if (registered_)
      Shares().Remove(key_, &record_);
    // The name goes first; the host keeps the data until the last descriptor is closed.
    if (deleteOnClose_)
      ::unlink(host_.c_str());
    ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  // After a refusal registered_ is false and the destructor leaves the table alone. Call it once
  // per object, since a second key would leave the first entry behind.
  bool Register(ShareTable::Key key)
  {
    key_ = key;
    registered_ = Shares().TryAdd(key, &record_);
    return registered_;
  }
  // Only marks the file. The unlink happens in the destructor, once the last reference to the
  // object is gone.
  void DeleteOnClose(const fs::path& host)
  {
    host_ = host;
    deleteOnClose_ = true;
  }

  int fd() const { return fd_; }
  bool canRead() const { return record_.access & kRead; }
  bool canWrite() const { return record_.access & kWrite; }

  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override
  {
    *read = 0;
    // The descriptor can't decide this: an open without data access still uses O_RDONLY, which the
    // host would let read.
    if (!canRead()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    auto* p = static_cast<char*>(buffer);
    // read may return less than was asked for, so it is repeated until the request is filled or
    // the file ends. Reaching the end is a success with a smaller count, 0 when already there.
    // After a failure *read still counts the bytes that arrived.
    while (*read < toRead) {
      ssize_t n = ::read(fd_, p + *read, toRead - *read);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : ErrorFromErrno(errno));
        return FALSE;
      }
      if (n == 0)
        break;
      *read += static_cast<DWORD>(n);
    }
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override
  {
    *written = 0;
    if (!canWrite()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    auto* p = static_cast<const char*>(buffer);
    while (*written < toWrite) {
      ssize_t n = ::write(fd_, p + *written, toWrite - *written);
      if (n < 0 && errno == EINTR)
        continue;
      // A write that takes nothing would repeat forever, so 0 is reported as a full disk.
      if (n <= 0) {
        SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL);
        return FALSE;
      }
      *written += static_cast<DWORD>(n);
    }
    return TRUE;
  }

private:
  int fd_;
  OpenRecord record_;
  ShareTable::Key key_{};
  bool registered_ = false;
  bool deleteOnClose_ = false;
  fs::path host_;
};

// Gives null with the last error set when the handle has no FileObject behind it. The shared
// pointer keeps the descriptor open while the caller works, even if another thread closes the
// handle.
std::shared_ptr<FileObject> FileOf(HANDLE h)
{
  auto f = LookupHandleAs<FileObject>(h);
  if (!f)
    SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// file is null when the open failed. existed lets CreateFileW report ERROR_ALREADY_EXISTS on a
// success.
struct OpenResult {
  std::shared_ptr<FileObject> file;
  bool existed = false;
};

// CreateFileW for a resolved disk path; the last error is set on failure only.
OpenResult OpenHostFile(const ResolvedPath& r, DWORD desiredAccess, DWORD shareMode, DWORD disposition,
                        DWORD flagsAndAttributes)
{
  OpenResult out;
  // The dispositions are consecutive, from CREATE_NEW, 1, to TRUNCATE_EXISTING, 5, so a range
  // check covers them.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(DataAccess(desiredAccess) & kWrite))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return out;
  }
  if (r.error) {
    SetLastError(r.error);
    return out;
  }
  DWORD access = DataAccess(desiredAccess);
  struct stat st {};
  // Any failure of stat counts as absent here; the open below then meets the real cause and
  // reports it.
  bool exists = ::stat(r.host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return out;
    }
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and a disposition that would empty it
    // is refused even then.
    if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
        disposition == TRUNCATE_EXISTING) {
      SetLastError(ERROR_ACCESS_DENIED);
      return out;
    }
    int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      SetErrorFor(r, errno);
      return out;
    }
    // With access 0 this handle can neither read nor write data. Register isn't called, so folders
    // don't appear in the share table.
    out.file = std::make_shared<FileObject>(fd, 0, ShareBits(shareMode));
    out.existed = true;
    return out;
  }
  bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Checked before the open, because a privileged process could write to the file whatever its
  // mode says.
  if (exists && IsReadOnlyMode(st.st_mode) && ((access & kWrite) || truncates)) {
    SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    return out;
  }

  int mode = (access & kRead) && (access & kWrite) ? O_RDWR : (access & kWrite) ? O_WRONLY : O_RDONLY;
  mode |= O_CLOEXEC;
  int fd = -1;
  bool created = false;
  // Opening and creating are separate steps so that created is certain. If the file is missing at
  // the first open but appears before the exclusive create, EEXIST starts another round that opens
  // it. Eight rounds set a limit for a file that keeps coming and going.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    if (disposition == CREATE_NEW) {
      fd = ::open(r.host.c_str(), mode | O_CREAT | O_EXCL, 0666);
      created = fd >= 0;
      break;
    }
    fd = ::open(r.host.c_str(), mode);
    // O_PATH needs no read permission on the file itself, so one that can't be read can still be
    // examined.
    if (fd < 0 && errno == EACCES && access == 0)
      fd = ::open(r.host.c_str(), O_PATH | O_CLOEXEC);  // attributes and times only
    if (fd >= 0 || errno != ENOENT || (disposition != CREATE_ALWAYS && disposition != OPEN_ALWAYS))
      break;
    fd = ::open(r.host.c_str(), mode | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST)
      break;  // else made by someone else meanwhile: open it as existing
  }
  if (fd < 0) {
    if (errno == EEXIST)
      SetLastError(ERROR_FILE_EXISTS);
    else
      SetErrorFor(r, errno);
    return out;
  }
  // The key is taken from the descriptor, as the name may lead to another file than it did at the
  // earlier stat.
  struct stat fst {};
  ::fstat(fd, &fst);
  auto file = std::make_shared<FileObject>(fd, access, ShareBits(shareMode));
  // On refusal the local pointer is the only owner, so returning closes fd.
  if (!file->Register({fst.st_dev, fst.st_ino})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return out;
  }
  // Emptying waits until the share check has passed. With O_TRUNC in the open, a refused call
  // would already have destroyed the data that another handle protects.
  if (!created && truncates && S_ISREG(fst.st_mode) && ::ftruncate(fd, 0) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return out;
  }
  if (created) {
    // The attributes lie in the low 16 bits; the FILE_FLAG_ values are above them.
    DWORD attrs = flagsAndAttributes & 0xFFFF;
    if (attrs & kKeptAttributes)  // a new file is marked for backup, as on the originals
      WriteStored(fd, r.host, (attrs & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
    // Comes after WriteStored, because Linux checks the file's mode, not the descriptor's, when a
    // user attribute is set.
    if (attrs & FILE_ATTRIBUTE_READONLY)
      ::fchmod(fd, fst.st_mode & 07777 & ~kWriteBits);  // this handle still writes
  }
  // Marked last: a refused open destroys its object, and the mark would then delete a file that
  // was never handed out.
  if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
    file->DeleteOnClose(r.host);
  out.file = std::move(file);
  out.existed = !created;
  return out;
}

struct PathStat {
  ResolvedPath r;
  struct stat st {};
};

// Resolves a name and examines what it names; false with the last error set.
bool StatName(LPCWSTR name, PathStat& ps)
{
  if (!ResolveForCall(name, ps.r))
    return false;
  // lstat still finds a symbolic link whose target is gone, so such a link can be deleted or
  // moved. A working link is then described by its target.
  if (::lstat(ps.r.host.c_str(), &ps.st) != 0) {
    SetErrorFor(ps.r, errno);
    return false;
  }
  if (S_ISLNK(ps.st.st_mode))
    ::stat(ps.r.host.c_str(), &ps.st);
  return true;
}

bool StoredReadOnlyFolder(const fs::path& host)
{
  DWORD stored = 0;
  return ReadStored(host, stored) && (stored & FILE_ATTRIBUTE_READONLY);
}

// The last component of a name as its caller wrote it.
std::string WrittenName(LPCWSTR name)
{
  std::u16string full = FullWindowsPath(name);
  // "C:\Data\Report.txt" gives "Report.txt". Without a backslash rfind returns npos, and npos + 1
  // is 0, so the whole name is kept.
  return Utf16ToUtf8(std::u16string_view(full).substr(full.rfind(u'\\') + 1));
}

// Copies from the current position of both descriptors until the source ends. When it fails the
// target may hold part of the data; CopyResolved then deletes it.
bool CopyData(int from, int to)
{
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    if (n == 0)
      return true;
    // write may take only part of the block: if 40000 of 65536 bytes go out, the next call sends
    // the remaining 25536 from there.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, n - done);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        SetLastError(w < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL);
        return false;
      }
      done += w;
    }
  }
}

// Does the work of CopyFileW and of moves between file systems. Both ends go through OpenHostFile,
// so share conflicts and a read-only target are refused as for any other open.
bool CopyResolved(const ResolvedPath& src, const ResolvedPath& dst, bool failIfExists)
{
  struct stat st {};
  if (::stat(src.host.c_str(), &st) != 0) {
    SetErrorFor(src, errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat dt {};
  // Device and inode are compared, not names, so a link or another spelling is caught too. It must
  // happen before the target is opened, since CREATE_ALWAYS would empty the source.
  if (::stat(dst.host.c_str(), &dt) == 0 && dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
    SetLastError(ERROR_SHARING_VIOLATION);  // a file copied onto itself
    return false;
  }
  OpenResult in = OpenHostFile(src, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (!in.file)
    return false;
  OpenResult out = OpenHostFile(dst, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
  if (!out.file)
    return false;
  if (!CopyData(in.file->fd(), out.file->fd())) {
    // Kept aside so that the clean-up can't replace the reason for the failure.
    DWORD error = GetLastError();
    out.file.reset();
    ::unlink(dst.host.c_str());
    SetLastError(error);
    return false;
  }
  // Set after the data, because writing would change the times again.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.file->fd(), times);
  DWORD stored = 0;
  if (ReadStored(src.host, stored))
    WriteStored(out.file->fd(), dst.host, stored);
  // Comes last: without write permission bits an ordinary process could no longer set the extended
  // attribute.
  if (IsReadOnlyMode(st.st_mode)) {
    struct stat ot {};
    ::fstat(out.file->fd(), &ot);
    ::fchmod(out.file->fd(), ot.st_mode & 07777 & ~kWriteBits);
  }
  return true;
}

}  // namespace

DWORD ErrorFromErrno(int err)
{
  for (const auto& row : kErrnoTable)
    if (row.err == err)
      return row.code;
  // Reached by any errno value that the table doesn't list.
  return ERROR_GEN_FAILURE;
}

FILETIME ToFileTime(const struct timespec& t)
{
  // One second is 10000000 steps, and nanoseconds are cut to whole steps: 1 s and 250 ns give
  // 10000002 plus the epoch difference.
  int64_t v = static_cast<int64_t>(t.tv_sec) * 10000000 + t.tv_nsec / 100 + kEpochDifference;
  // A time before 1601 has no FILETIME and becomes 0.
  if (v < 0)
    v = 0;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(static_cast<uint64_t>(v) >> 32)};
}

struct timespec FromFileTime(const FILETIME& t)
{
  int64_t v =
      static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) - kEpochDifference;
  int64_t sec = v / 10000000, rem = v % 10000000;
  // Division cuts toward zero, so times before 1970 leave a negative rest, which tv_nsec must not
  // hold. v = -1 gives sec 0 and rem -1, corrected to sec -1 and rem 9999999, or 999999900 ns.
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  struct timespec s {};
  s.tv_sec = sec;
  s.tv_nsec = rem * 100;
  return s;
}

// Fails only when statx does, and then leaves errno for the caller without setting the last error.
// A file without the extended attribute is no failure.
bool QueryHostFile(const fs::path& host, HostFileInfo& info)
{
  if (!StatX(AT_FDCWD, host.c_str(), 0, info))
    return false;
  DWORD stored = 0;
  bool have = ReadStored(host, stored);
  // Until here info.attributes holds the host mode that StatX put there.
  info.attributes = ComposeAttributes(static_cast<mode_t>(info.attributes), have, stored);
  return true;
}

// The common gate for names from callers: after false the last error is set and only the caller's
// own failure value is left to return. After true the name was neither null nor empty.
bool ResolveForCall(LPCWSTR name, ResolvedPath& out)
{
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  out = Resolve(name);
  if (out.error) {
    SetLastError(out.error);
    return false;
  }
  return true;
}

void SetErrorFor(const ResolvedPath& r, int err)
{
  // A missing root is a missing drive, so a missing path.
  if (err == ENOENT || err == ENOTDIR)
    SetLastError(r.error == ERROR_PATH_NOT_FOUND || err == ENOTDIR || r.isRoot ? ERROR_PATH_NOT_FOUND
                                                                               : ERROR_FILE_NOT_FOUND);
  else
    SetLastError(ErrorFromErrno(err));
}

// Sees only this process, and opens without data access don't count because they were never
// entered.
bool IsOpenWithoutShareDelete(dev_t device, ino_t inode) { return Shares().AnyWithout({device, inode}, kDelete); }

// Null becomes an empty string, so callers that must tell the two apart test for null first.
std::u16string FromAnsi(LPCSTR text) { return MultiByteToWide(CP_ACP, text ? text : ""); }

std::string ToAnsi(std::u16string_view text) { return WideToMultiByte(CP_ACP, text); }

}  // namespace win::detail

using namespace win::detail;

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE)
{
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view name(lpFileName);
  // Device names are taken out before the name is resolved as a disk path.
  if (IsDeviceName(name))
    return OpenDevice(name, dwDesiredAccess, dwShareMode);
  // The desktop form "\\.\COM3" names the same stream driver as "COM3:".
  if (name.size() > 4 && name.substr(0, 4) == u"\\\\.\\") {
    // "\\.\COM3" loses its first four characters and gains a colon, which gives "COM3:".
    std::u16string device(name.substr(4));
    device += u':';
    if (IsDeviceName(device))
      return OpenDevice(device, dwDesiredAccess, dwShareMode);
    // A name in this form that is no device is refused and not looked up on disk.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath r;
  if (!ResolveForCall(lpFileName, r))
    return INVALID_HANDLE_VALUE;
  OpenResult o = OpenHostFile(r, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  if (!o.file)
    return INVALID_HANDLE_VALUE;
  HANDLE h = AllocHandle(std::move(o.file));
  // A successful open sets the last error too: this is how callers of CREATE_ALWAYS and
  // OPEN_ALWAYS learn that the file was already there. It is set after AllocHandle so that nothing
  // later replaces it.
  bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && o.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
  // Tested here because FromAnsi would make it an empty name, which gives ERROR_PATH_NOT_FOUND.
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name = FromAnsi(lpFileName);
  return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

namespace {

// Moves a file to the position an OVERLAPPED names.
bool SeekToOverlapped(HANDLE h, LPOVERLAPPED ov)
{
  if (!ov)
    return true;
  ov->Internal = 0;
  ov->InternalHigh = 0;
  // An object that is no FileObject has its offset ignored, and the transfer goes ahead.
  if (auto f = LookupHandleAs<FileObject>(h)) {
    // OffsetHigh 1 with Offset 0 is position 4294967296. The handle's own position moves, so a
    // later call without an OVERLAPPED carries on after this transfer.
    off_t pos = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
    if (::lseek(f->fd(), pos, SEEK_SET) < 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped)
{
  DWORD local = 0;
  // The count is optional for the caller. Pointing at local instead lets the rest write through
  // read without further tests.
  DWORD* read = lpNumberOfBytesRead ? lpNumberOfBytesRead : &local;
  *read = 0;
  auto io = LookupHandleAs<IoObject>(hFile);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null buffer is accepted for a transfer of 0 bytes.
  if (!lpBuffer && nNumberOfBytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SeekToOverlapped(hFile, lpOverlapped))
    return FALSE;
  BOOL ok = io->Read(lpBuffer, nNumberOfBytesToRead, read);
  // The transfer is finished on return, so the count is final here, also after a failure partway.
  if (lpOverlapped)
    lpOverlapped->InternalHigh = *read;
  return ok;
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
  DWORD local = 0;
  DWORD* written = lpNumberOfBytesWritten ? lpNumberOfBytesWritten : &local;
  *written = 0;
  auto io = LookupHandleAs<IoObject>(hFile);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Comes after the handle and buffer checks, so a call refused by those leaves the position where
  // it was.
  if (!SeekToOverlapped(hFile, lpOverlapped))
    return FALSE;
  BOOL ok = io->Write(lpBuffer, nNumberOfBytesToWrite, written);
  if (lpOverlapped)
    lpOverlapped->InternalHigh = *written;
  return ok;
}

namespace {

// The position a move would reach; false with the last error set.
bool SeekTarget(const FileObject& f, int64_t distance, DWORD method, int64_t& target)
{
  // Only calculates the position. The file stays where it is, so SetFilePointer can still refuse
  // the target before it calls MoveTo.
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = ::lseek(f.fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st {};
    if (::fstat(f.fd(), &st) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Only the lseek above can make base negative, so errno still belongs to it.
  if (base < 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  // Signed overflow is undefined in C++, so a sum such as 10 + INT64_MAX is caught here and not
  // left to wrap.
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Position 100 moved by -101 would be -1 and is refused. A target beyond the end of the file is
  // allowed.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  return true;
}

bool MoveTo(const FileObject& f, int64_t target)
{
  if (::lseek(f.fd(), target, SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod)
{
  auto f = FileOf(hFile);
  if (!f)
    return INVALID_SET_FILE_POINTER;
  // With a high part the two halves form one signed 64-bit distance.
  int64_t distance =
      lpDistanceToMoveHigh
          ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                 static_cast<uint32_t>(lDistanceToMove))
          : static_cast<int64_t>(lDistanceToMove);
  // High -1 with low 0xFFFFFFF6 makes -10. The casts to uint32_t keep the sign of the low half
  // from spilling into the high one.
  int64_t target = 0;
  if (!SeekTarget(*f, distance, dwMoveMethod, target))
    return INVALID_SET_FILE_POINTER;
  // Without a high part the caller couldn't be told such a position, so it is refused before the
  // file moves.
  if (!lpDistanceToMoveHigh && target > static_cast<int64_t>(0xFFFFFFFFu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (!MoveTo(*f, target))
    return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh)
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  // A position whose low half is 0xFFFFFFFF looks like INVALID_SET_FILE_POINTER. Callers tell them
  // apart by the last error, so success has to clear it.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod)
{
  auto f = FileOf(hFile);
  int64_t target = 0;
  // Tested from left to right: f is known to be set before it is used, and the file moves only to
  // a checked target.
  if (!f || !SeekTarget(*f, liDistanceToMove.QuadPart, dwMoveMethod, target) || !MoveTo(*f, target))
    return FALSE;
  if (lpNewFilePointer)
    lpNewFilePointer->QuadPart = target;
  return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(hFile, &size))
    return INVALID_FILE_SIZE;
  if (lpFileSizeHigh)
    *lpFileSizeHigh = static_cast<DWORD>(size.HighPart);
  // Cleared for the same reason as in SetFilePointer: a size may have 0xFFFFFFFF as its low half.
  SetLastError(NO_ERROR);
  return size.LowPart;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
  auto f = FileOf(hFile);
  if (!f)
    return FALSE;
  struct stat st {};
  if (::fstat(f->fd(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  // Folders report 0, as in StatX, whatever size the host gives them.
  if (lpFileSize)
    lpFileSize->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile)
{
  auto f = FileOf(hFile);
  if (!f)
    return FALSE;
  if (!f->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The current position becomes the length: a file of 100 bytes is cut to 40 at position 40, and
  // filled up with zero bytes to 200 at position 200.
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd(), pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
  auto f = FileOf(hFile);
  if (!f)
    return FALSE;
  if (!f->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(f->fd()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime)
{
  auto f = FileOf(hFile);
  if (!f)
    return FALSE;
  HostFileInfo info;
  // AT_EMPTY_PATH examines the descriptor itself, so the answer is right even after the file was
  // renamed or deleted.
  if (!StatX(f->fd(), "", AT_EMPTY_PATH, info)) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (lpCreationTime)
    *lpCreationTime = info.creation;
  if (lpLastAccessTime)
    *lpLastAccessTime = info.lastAccess;
  if (lpLastWriteTime)
    *lpLastWriteTime = info.lastWrite;
  return TRUE;
}

// The creation time is accepted but not used, because futimens sets only the access and write
// times.
extern "C" BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime,
                                   const FILETIME* lpLastWriteTime)
{
  auto f = FileOf(hFile);
  if (!f)
    return FALSE;
  // A missing or zero time leaves that time as it is.
  auto pick = [](const FILETIME* t) {
    struct timespec s {};
    if (!t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0))
      s.tv_nsec = UTIME_OMIT;
    else
      s = FromFileTime(*t);
    return s;
  };
  const struct timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
  if (::futimens(f->fd(), times) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace {
// The host program "x" that a missing "x.exe" stands for; empty when the
// name has no ".exe" or no executable file "x" lies there.
fs::path ProgramWithoutExe(std::u16string_view name)
{
  // Five characters at least, since ".exe" alone would leave an empty program name.
  if (name.size() <= 4)
    return {};
  std::u16string tail(name.substr(name.size() - 4));
  for (char16_t& c : tail)
    c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  if (tail != u".exe")
    return {};
  const std::u16string program(name.substr(0, name.size() - 4));
  ResolvedPath r;
  // A failure here sets the last error, but GetFileAttributesExW then replaces it with the error
  // for the name it was given.
  if (!ResolveForCall(program.c_str(), r))
    return {};
  struct stat st {};
  // Folders usually carry execute bits too, so a regular file is asked for as well.
  if (::stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(r.host.c_str(), X_OK) != 0)
    return {};
  return r.host;
}
}  // namespace

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName)
{
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(lpFileName, GetFileExInfoStandard, &data))
    return INVALID_FILE_ATTRIBUTES;
  return data.dwFileAttributes;
}

extern "C" BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                            LPVOID lpFileInformation)
{
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ResolvedPath r;
  if (!ResolveForCall(lpFileName, r))
    return FALSE;
  HostFileInfo info;
  if (!QueryHostFile(r.host, info)) {
    // Saved at once because the second lookup changes errno, and the error reported must be that
    // of the name asked for.
    const int missing = errno;
    // "x.exe" names the host program "x", as for CreateProcessW.
    const fs::path program = ProgramWithoutExe(lpFileName);
    if (program.empty() || !QueryHostFile(program, info)) {
      SetErrorFor(r, missing);
      return FALSE;
    }
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.creation;
  data->ftLastAccessTime = info.lastAccess;
  data->ftLastWriteTime = info.lastWrite;
  // A size of 5000000000 is split into high 1 and low 705032704.
  data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info.size);
  return TRUE;
}

extern "C" BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
  PathStat ps;
  if (!StatName(lpFileName, ps))
    return FALSE;
  bool folder = S_ISDIR(ps.st.st_mode);
  if (!folder) {
    mode_t mode = ps.st.st_mode & 07777;
    // Clearing the flag returns write permission to the owner only: 0664 becomes 0444 when set and
    // 0644 when cleared.
    mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? mode & ~kWriteBits : mode | S_IWUSR;
    if (::chmod(ps.r.host.c_str(), mode) != 0) {
      SetErrorFor(ps.r, errno);
      return FALSE;
    }
  }
  WriteStored(-1, ps.r.host, dwFileAttributes & (kKeptAttributes | (folder ? FILE_ATTRIBUTE_READONLY : 0)));
  return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
  ResolvedPath r;
  if (!ResolveForCall(lpPathName, r))
    return FALSE;
  if (::mkdir(r.host.c_str(), 0777) != 0) {
    int err = errno;
    // The shared table has the file forms of these errors. An existing entry must give
    // ERROR_ALREADY_EXISTS here, and a missing parent folder ERROR_PATH_NOT_FOUND.
    SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES attributes)
{
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CreateDirectoryW(FromAnsi(lpPathName).c_str(), attributes);
}

extern "C" BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName)
{
  PathStat ps;
  if (!StatName(lpPathName, ps))
    return FALSE;
  if (!S_ISDIR(ps.st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // rmdir knows nothing of the stored flag, so a read-only folder has to be refused here.
  if (ps.r.isRoot || StoredReadOnlyFolder(ps.r.host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::rmdir(ps.r.host.c_str()) != 0) {
    int err = errno;
    // POSIX lets rmdir report a folder with entries by either value.
    SetLastError(err == ENOTEMPTY || err == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR lpFileName)
{
  PathStat ps;
  if (!StatName(lpFileName, ps))
    return FALSE;
  // unlink depends on the permissions of the parent folder, not on those of the file, so read-only
  // files must be refused beforehand.
  if (S_ISDIR(ps.st.st_mode) || IsReadOnlyMode(ps.st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The host would unlink an open file without complaint; this check makes an open without
  // FILE_SHARE_DELETE keep it.
  if (IsOpenWithoutShareDelete(ps.st.st_dev, ps.st.st_ino)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(ps.r.host.c_str()) != 0) {
    SetErrorFor(ps.r, errno);
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
  ResolvedPath src, dst;
  if (!ResolveForCall(lpExistingFileName, src) || !ResolveForCall(lpNewFileName, dst))
    return FALSE;
  return CopyResolved(src, dst, bFailIfExists) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
  // Refused before either name is looked at, so nothing has changed.
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathStat from;
  if (!StatName(lpExistingFileName, from))
    return FALSE;
  ResolvedPath to;
  if (!ResolveForCall(lpNewFileName, to))
    return FALSE;
  bool folder = S_ISDIR(from.st.st_mode);
  // Folders are exempt because their handles are never entered in the share table.
  if (!folder && IsOpenWithoutShareDelete(from.st.st_dev, from.st.st_ino)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  fs::path target = to.host;
  struct stat tt {};
  if (::stat(to.host.c_str(), &tt) == 0) {
    // Tested before the flags, so a change of case alone, such as report.txt to Report.TXT, works
    // without MOVEFILE_REPLACE_EXISTING.
    if (tt.st_dev == from.st.st_dev && tt.st_ino == from.st.st_ino) {
      // The same entry under another case: take the case as written.
      target = to.host.parent_path() / WrittenName(lpNewFileName);
    } else if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    } else if (folder || S_ISDIR(tt.st_mode) || IsReadOnlyMode(tt.st_mode)) {
      // Even with MOVEFILE_REPLACE_EXISTING a folder neither replaces nor is replaced, and a
      // read-only target stays.
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    } else if (IsOpenWithoutShareDelete(tt.st_dev, tt.st_ino)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  if (::rename(from.r.host.c_str(), target.c_str()) == 0)
    return TRUE;
  int err = errno;
  // rename can't cross file systems. A file is then copied, and its source removed only after the
  // copy succeeded; a folder ends with ERROR_NOT_SAME_DEVICE.
  if (err == EXDEV && !folder && (dwFlags & MOVEFILE_COPY_ALLOWED)) {
    // An existing target has passed the checks above, so the copy may replace it.
    if (!CopyResolved(from.r, to, false))
      return FALSE;
    ::unlink(from.r.host.c_str());
    return TRUE;
  }
  SetErrorFor(to, err);
  return FALSE;
}

extern "C" BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
  // Without MOVEFILE_REPLACE_EXISTING another file at the new name makes the move fail with
  // ERROR_ALREADY_EXISTS.
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}
