// Files between the desktop and the instrument: a path that begins with '\'
// is on the device, any other on the desktop. Copies go from one side to
// the other in blocks through one buffer; folders are made with their
// parents. Every failure is a TransferError with its message.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>

#include "InstallTask.h"

class TaskRunner;

class TransferError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct CopyEntry {
  std::u16string source;
  std::u16string destination;  // a folder
  uint32_t size = 0;
  bool noPrompt = false;
};

struct CopyList {
  std::list<CopyEntry> entries;
  uint32_t total = 0;
  uint32_t done = 0;
  void Clear()
  {
    entries.clear();
    total = done = 0;
  }
};

using CopyProgress = std::function<void(uint32_t copied, uint32_t size)>;

bool IsDevicePath(const std::u16string& path);
std::u16string FileNameOf(const std::u16string& path);
std::u16string ParentOf(const std::u16string& path);

uint32_t FileSize(const std::u16string& path);
bool FileExists(const std::u16string& path);
void CopyOneFile(const std::u16string& source, const std::u16string& target, const CopyProgress& progress);
void CreateFolderWithParents(const std::u16string& path);
void DeleteDeviceFile(const std::u16string& path);
void RenameDeviceFolder(const std::u16string& from, const std::u16string& to);

// The queued steps.
TaskRoutine AddToCopyListTask(CopyList& list, CopyEntry entry);
TaskRoutine CopyFilesTask(TaskRunner& runner, CopyList& list);
TaskRoutine DeleteDeviceFileTask(TaskRunner& runner);
