// The instrument's storage over the remote API: one device file, and a
// stateless service that lists device folders and copies single files
// between the device and the desktop in fixed blocks with progress. Every
// failure is an int code; nothing here throws, shows or logs.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "win/types.h"

namespace remotefilesystem {

struct FileSystemEntry {
  std::u16string name;
  // Relative to the desktop target folder; the copy thread makes it the full
  // desktop path of a finished copy.
  std::u16string localName;
  bool isDirectory = false;
};

using FileSystemEntries = std::list<FileSystemEntry>;

struct EntriesMask {
  std::u16string pattern;
  bool includeDirectories = false;
  // Exact, case-sensitive names that are never listed.
  std::list<std::u16string> excludedNames;
};

class RemoteFileSystemCallback {
public:
  virtual ~RemoteFileSystemCallback() = default;
  // After every block: the bytes of the current file moved so far.
  virtual void OnProgress(int64_t bytes) = 0;
};

// Codes of RemoteFile.
enum RemoteFileCode {
  rfOk = 0,
  rfLinkFailed = 1,
  rfOpenRefused = 2,
  rfNotOpen = 3,
  rfReadFailed = 4,
  rfWriteFailed = 5,
  rfCloseFailed = 6,
  rfSeekFailed = 7,
};

class RemoteFile {
public:
  // Mode bits.
  static constexpr int ModeRead = 1;
  static constexpr int ModeWrite = 2;

  RemoteFile();
  virtual ~RemoteFile();
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;

  virtual int Open(const std::u16string& path, int mode);
  // Origin 0 from the beginning, 1 from the end, any other from here.
  virtual int Seek(int origin, int32_t offset, int* position);
  virtual int GetPosition(int* position);
  // Leaves the position where it was.
  virtual int GetSize(int* size);
  virtual int Read(void* buffer, DWORD count, DWORD* read);
  virtual int Write(const void* buffer, DWORD count, DWORD* written);
  // A second Close returns rfNotOpen and touches nothing on the device.
  virtual int Close();

private:
  std::unique_ptr<HANDLE> handle_;
};

// Codes of RemoteFileSystem.
enum RemoteFileSystemCode {
  fsOk = 0,
  fsLinkFailed = 1,
  fsLocalOpenFailed = 2,
  fsLocalCreateFailed = 3,
  fsDeviceOpenFailed = 4,
  fsTransferFailed = 5,
  fsListingFailed = 6,
};

class RemoteFileSystem {
public:
  static constexpr DWORD DownloadBlock = 131072;
  static constexpr size_t UploadBlock = 51200;

  RemoteFileSystem() = default;
  virtual ~RemoteFileSystem() = default;

  // Always 0: ready.
  virtual int Initialize();
  // Appends the folder's entries in the device's order. A name that could
  // not be a plain file name on the desktop (empty, "." or "..", holding
  // '\\', '/' or ':') is never listed: a copy must stay in its target folder.
  virtual int GetEntries(const std::u16string& folder, FileSystemEntries& out, const EntriesMask& mask);
  // Only the folders (out is replaced).
  virtual int GetDirectories(const std::u16string& folder, FileSystemEntries& out, const EntriesMask& mask);
  // The mask's entries, then every folder.
  virtual int GetEntriesWithDirectories(const std::u16string& folder, FileSystemEntries& out, const EntriesMask& mask);
  virtual int Download(const std::u16string& devicePath, const std::u16string& desktopPath,
                       RemoteFileSystemCallback* callback);
  virtual int Upload(const std::u16string& desktopPath, const std::u16string& devicePath,
                     RemoteFileSystemCallback* callback);
};

// True for a device name that is safe as one desktop path component.
bool IsPlainFileName(const std::u16string& name);

}  // namespace remotefilesystem
