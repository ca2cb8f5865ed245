// The instrument's storage roots: the built-in flash and the removable
// card, folders directly under the root named by settings, and the data
// folder under the flash root where traces and reports live.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CAppConfig;

class CFileSystem {
public:
  // Reads "FlashFolder" and "RemovableFolder", then makes sure the data
  // folder exists (fatal when it cannot be created).
  explicit CFileSystem(CAppConfig& config);

  const CString& GetFlashFolderPath() const { return flashFolderPath; }
  const CString& GetRemovableFolderPath() const { return removableFolderPath; }
  CString GetDataDirectoryPath() const;
  void EnsureDataDirectory() const;
  uint64_t GetDataDirectorySize() const;
  // Of the volume that holds the path; 0 when it cannot be queried.
  uint64_t GetTotalSpace(const CString& path) const;
  uint64_t GetFreeSpace(const CString& path) const;
  uint64_t GetFlashFreeSpace() const;

private:
  CAppConfig& config;
  CString flashFolderPath;
  CString removableFolderPath;
};
