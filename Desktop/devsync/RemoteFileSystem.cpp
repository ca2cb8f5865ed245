/*
 * Lists device folders and copies files between device and desktop through the Windows CE remote
 * API, one block at a time. RemoteFile owns one device handle and turns failed calls into rf
 * codes, which RemoteFileSystem maps to its own fs codes. A transfer opens both ends, loops over
 * blocks and gives the running total to the callback; destructors close what is open on an early
 * return.
 */
#include "RemoteFileSystem.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "standin/path.h"
#include "standin/replacing_file.h"
#include "win/error.h"
#include "win/rapi.h"
#include "win/wstdio.h"

namespace remotefilesystem {

namespace {

constexpr DWORD kInvalidPosition = 0xFFFFFFFFu;

// CeRapiGetError tells about the connection itself, CeGetLastError about the call made on the
// device. This is how a lost link is told from a refusal.
bool LinkFailed() { return CeRapiGetError() != 0; }

// The name of a find record: at most its 260 units, also when the device
// left out the terminating zero.
std::u16string RecordName(const CE_FIND_DATA& data)
{
  size_t length = 0;
  while (length < MAX_PATH && data.cFileName[length] != u'\0')
    ++length;
  return std::u16string(data.cFileName, length);
}

bool Excluded(const std::u16string& name, const EntriesMask& mask)
{
  for (const std::u16string& excluded : mask.excludedNames)
    if (name == excluded)
      return true;
  return false;
}

// The desktop file of a transfer, closed on every way out.
struct LocalFile {
  FILE* stream = nullptr;
  ~LocalFile() { Close(); }
  bool Close()
  {
    if (!stream)
      return true;
    const bool closed = std::fclose(stream) == 0;
    // Forgotten even when fclose fails, since the stream is gone either way; the destructor's
    // Close then does nothing.
    stream = nullptr;
    return closed;
  }
};

}  // namespace

bool IsPlainFileName(const std::u16string& name)
{
  if (name.empty() || name == u"." || name == u"..")
    return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

RemoteFile::RemoteFile() : handle_(std::make_unique<HANDLE>(nullptr)) {}

RemoteFile::~RemoteFile() { Close(); }

int RemoteFile::Open(const std::u16string& path, int mode)
{
  DWORD access = 0;
  if (mode & ModeRead)
    access |= GENERIC_READ;
  if (mode & ModeWrite)
    access |= GENERIC_WRITE;
  // Writing decides: ModeWrite, alone or with ModeRead, empties an existing file, while ModeRead
  // alone requires the file to exist.
  const DWORD disposition = (mode & ModeWrite) ? CREATE_ALWAYS : (mode & ModeRead) ? OPEN_EXISTING : 0;
  HANDLE h = CeCreateFile(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
  // Both failure values end as null, so the other methods need only one test for an open file.
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    *handle_ = nullptr;
    if (LinkFailed())
      return rfLinkFailed;
    (void)CeGetLastError();
    return rfOpenRefused;
  }
  *handle_ = h;
  return rfOk;
}

int RemoteFile::Seek(int origin, int32_t offset, int* position)
{
  if (*handle_ == nullptr)
    return rfNotOpen;
  const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_END : FILE_CURRENT;
  const DWORD result = CeSetFilePointer(*handle_, offset, nullptr, method);
  // 0xFFFFFFFF with no error is a position; a failed link is never one.
  if (result == kInvalidPosition && (CeGetLastError() != 0 || LinkFailed()))
    return rfSeekFailed;
  if (position)
    *position = static_cast<int>(result);
  return rfOk;
}

int RemoteFile::GetPosition(int* position) { return Seek(2, 0, position); }

int RemoteFile::GetSize(int* size)
{
  // The size is the position of the end: note where we are, seek to the end, seek back. At
  // position 100 of a 4096-byte file this gives 4096 and returns to 100. If the way back fails,
  // the code tells so although size is already filled.
  int saved = 0;
  int code = GetPosition(&saved);
  if (code != rfOk)
    return code;
  int end = 0;
  code = Seek(1, 0, &end);
  if (code != rfOk)
    return code;
  if (size)
    *size = end;
  return Seek(0, saved, nullptr);
}

int RemoteFile::Read(void* buffer, DWORD count, DWORD* read)
{
  if (*handle_ == nullptr)
    return rfNotOpen;
  if (!CeReadFile(*handle_, buffer, count, read, nullptr))
    return LinkFailed() ? rfLinkFailed : rfReadFailed;
  return rfOk;
}

int RemoteFile::Write(const void* buffer, DWORD count, DWORD* written)
{
  if (*handle_ == nullptr)
    return rfNotOpen;
  if (!CeWriteFile(*handle_, buffer, count, written, nullptr))
    return LinkFailed() ? rfLinkFailed : rfWriteFailed;
  return rfOk;
}

int RemoteFile::Close()
{
  if (*handle_ == nullptr)
    return rfNotOpen;
  // Cleared before the device is asked, so the destructor does not close the same handle again
  // after a failure.
  HANDLE h = *handle_;
  *handle_ = nullptr;
  if (!CeCloseHandle(h))
    return LinkFailed() ? rfLinkFailed : rfCloseFailed;
  return rfOk;
}

int RemoteFileSystem::Initialize() { return fsOk; }

int RemoteFileSystem::GetEntries(const std::u16string& folder, FileSystemEntries& out, const EntriesMask& mask)
{
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/')
    path += u'/';
  path += mask.pattern;

  CE_FIND_DATA data{};
  HANDLE search = CeFindFirstFile(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // Nothing found is a success that leaves out as it was.
    if (CeGetLastError() == ERROR_NO_MORE_FILES)
      return fsOk;
    return LinkFailed() ? fsLinkFailed : fsListingFailed;
  }
  do {
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Here continue jumps to the loop condition, so a skipped entry still moves the search on.
    if (directory && !mask.includeDirectories)
      continue;
    std::u16string name = RecordName(data);
    // A hostile or broken device must not steer a copy out of its folder.
    if (!IsPlainFileName(name) || Excluded(name, mask))
      continue;
    out.push_back(FileSystemEntry{name, name, directory});
  } while (CeFindNextFile(search, &data));
  // Read before CeFindClose, which could replace the error. Running out of files is the normal
  // end; after another error the entries found so far stay in out.
  const DWORD error = CeGetLastError();
  CeFindClose(search);
  return error == ERROR_NO_MORE_FILES ? fsOk : fsListingFailed;
}

int RemoteFileSystem::GetDirectories(const std::u16string& folder, FileSystemEntries& out, const EntriesMask& mask)
{
  EntriesMask withFolders = mask;
  withFolders.includeDirectories = true;
  const int code = GetEntries(folder, out, withFolders);
  // The filter runs over the whole list, so files that the caller already had in out are dropped
  // too, even when the listing failed.
  FileSystemEntries folders;
  for (const FileSystemEntry& entry : out)
    if (entry.isDirectory)
      folders.push_back(entry);
  out.swap(folders);
  return code;
}

int RemoteFileSystem::GetEntriesWithDirectories(const std::u16string& folder, FileSystemEntries& out,
                                                const EntriesMask& mask)
{
  // Folders get their own "*" mask, so a pattern such as "*.sor" does not hide them, and the
  // mask's excluded names do not apply to them. They are gathered apart because GetDirectories
  // replaces its list.
  FileSystemEntries folders;
  int code = GetDirectories(folder, folders, EntriesMask{u"*", true, {}});
  if (code != fsOk)
    return code;
  code = GetEntries(folder, out, mask);
  if (code != fsOk)
    return code;
  out.splice(out.end(), folders);
  return fsOk;
}

int RemoteFileSystem::Download(const std::u16string& devicePath, const std::u16string& desktopPath,
                               RemoteFileSystemCallback* callback)
{
  RemoteFile device;
  const int opened = device.Open(devicePath, RemoteFile::ModeRead);
  if (opened != rfOk)
    return opened == rfLinkFailed ? fsLinkFailed : fsDeviceOpenFailed;
  // The copy replaces an old file of the name only once it is whole: a
  // broken link or a full disk leaves the old one.
  std::error_code error;
  const std::filesystem::path host = win::ToHostPath(desktopPath);
  if (desktopPath.empty() || std::filesystem::is_directory(host, error))
    return fsLocalCreateFailed;
  win::ReplacingFile local(host.string());
  if (!local.Stream())
    return fsLocalCreateFailed;
  std::vector<uint8_t> block(DownloadBlock);
  int64_t total = 0;
  for (;;) {
    DWORD read = 0;
    const int code = device.Read(block.data(), DownloadBlock, &read);
    if (code != rfOk)
      return code == rfLinkFailed ? fsLinkFailed : fsTransferFailed;
    // A successful read of 0 bytes marks the end of the file; a short block before it is simply
    // written at its own length.
    if (read == 0)
      break;
    // A full desktop disk must not pass for a finished copy.
    if (!local.Write(block.data(), read))
      return fsTransferFailed;
    total += read;
    if (callback)
      callback->OnProgress(total);
  }
  return local.Commit() ? fsOk : fsTransferFailed;
}

int RemoteFileSystem::Upload(const std::u16string& desktopPath, const std::u16string& devicePath,
                             RemoteFileSystemCallback* callback)
{
  LocalFile local;
  // Opened before the device file, because ModeWrite empties that one: a desktop file that cannot
  // be opened must leave the device's copy alone.
  local.stream = _wfopen(desktopPath.c_str(), u"rb");
  if (!local.stream)
    return fsLocalOpenFailed;
  RemoteFile device;
  const int opened = device.Open(devicePath, RemoteFile::ModeWrite);
  if (opened != rfOk)
    return opened == rfLinkFailed ? fsLinkFailed : fsDeviceOpenFailed;
  std::vector<uint8_t> block(UploadBlock);
  int64_t total = 0;
  for (;;) {
    const size_t read = std::fread(block.data(), 1, UploadBlock, local.stream);
    if (read == 0)
      break;
    DWORD written = 0;
    const int code = device.Write(block.data(), static_cast<DWORD>(read), &written);
    // A short write also fails the transfer, even when the call itself succeeded: going on would
    // leave a gap in the device file.
    if (code != rfOk || written != read)
      return code == rfLinkFailed ? fsLinkFailed : fsTransferFailed;
    total += written;
    if (callback)
      callback->OnProgress(total);
  }
  return fsOk;
}

}  // namespace remotefilesystem
