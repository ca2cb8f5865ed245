/*
 * Copies files between the desktop and the device, makes folders on either side and wraps this
 * work as queued steps. One reader and one writer template do the moving; small policy structs
 * plug in either the Win32 call or its Ce counterpart. CopyOneFile picks the direction, passes the
 * data block by block into a partial file and gives that file the target's name at the end.
 * AddToCopyListTask steps fill a shared CopyList, which CopyFilesTask later measures, copies and
 * empties, so they have to run before it. The two steps that reach the device look at the runner's
 * connected flag first and count as done without a connection.
 */
#include "FileTransfer.h"

#include <windows.h>
#include "win/user.h"

#include <memory>
#include <vector>

#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/rapi.h"

namespace {

// Both the size of a copier's buffer and the largest chunk asked of it; CopyNextChunk clamps to
// it, so a read cannot run past the buffer.
constexpr DWORD kBlock = 65536;

// TransferError carries char text, so paths go into messages in the ANSI code page.
std::string Narrow(const std::u16string& text) { return win::WideToMultiByte(CP_ACP, text); }
std::string Quoted(const std::u16string& path) { return "'" + Narrow(path) + "'"; }

// The two sides' file calls, as policies of the readers and writers.
struct CreateFileLocal {
  // A reader lets others read the file at the same time, a writer shares it with nobody.
  // CREATE_ALWAYS empties a partial file left over from an earlier cut copy instead of failing on
  // it.
  static HANDLE Open(const std::u16string& path, bool write)
  {
    return write ? CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                 : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};
struct CreateFileRemote {
  static HANDLE Open(const std::u16string& path, bool write)
  {
    return write ? CeCreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                 : CeCreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};
struct ReadFileLocal {
  static BOOL Read(HANDLE h, void* buffer, DWORD count, DWORD* read)
  {
    return ReadFile(h, buffer, count, read, nullptr);
  }
  static const char* Failure() { return "Could not read local file"; }
};
struct ReadFileRemote {
  static BOOL Read(HANDLE h, void* buffer, DWORD count, DWORD* read)
  {
    return CeReadFile(h, buffer, count, read, nullptr);
  }
  static const char* Failure() { return "Could not read remote file"; }
};
struct WriteFileLocal {
  static BOOL Write(HANDLE h, const void* b, DWORD n, DWORD* w) { return WriteFile(h, b, n, w, nullptr); }
};
struct WriteFileRemote {
  static BOOL Write(HANDLE h, const void* b, DWORD n, DWORD* w) { return CeWriteFile(h, b, n, w, nullptr); }
};
struct CloseFileLocal {
  static bool Close(HANDLE h) { return CloseHandle(h) != FALSE; }
};
struct CloseFileRemote {
  static bool Close(HANDLE h) { return CeCloseHandle(h) != FALSE; }
};
// A whole copy takes the target's name; the instrument's rename refuses an
// existing name, so the old file goes first.
struct ReplaceFileLocal {
  // One call replaces an existing target, so no separate delete is needed on the desktop.
  static bool Replace(const std::u16string& from, const std::u16string& to)
  {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  static void Remove(const std::u16string& path) { DeleteFileW(path.c_str()); }
};
struct ReplaceFileRemote {
  static bool Replace(const std::u16string& from, const std::u16string& to)
  {
    // Looks before deleting, because deleting a name that isn't there would fail and a first-time
    // copy has no old file. Only a target that was found and could not be deleted ends the
    // replacement here.
    CE_FIND_DATA data{};
    HANDLE h = CeFindFirstFile(to.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      CeFindClose(h);
      if (!CeDeleteFile(to.c_str()))
        return false;
    }
    return CeMoveFile(from.c_str(), to.c_str()) != FALSE;
  }
  static void Remove(const std::u16string& path) { CeDeleteFile(path.c_str()); }
};

// Holds an open handle for its whole life: the constructor throws if the file cannot be opened,
// and a throwing constructor runs no destructor, so Close never sees an invalid handle. Copying is
// disabled because two owners would close the same handle twice.
template <class Open, class Transfer, class Close>
class AbstractReader {
public:
  explicit AbstractReader(const std::u16string& path) : path_(path), handle_(Open::Open(path, false))
  {
    if (handle_ == INVALID_HANDLE_VALUE)
      throw TransferError("Could not open the file for reading: " + Quoted(path));
  }
  ~AbstractReader() { Close::Close(handle_); }
  AbstractReader(const AbstractReader&) = delete;
  AbstractReader& operator=(const AbstractReader&) = delete;
  // Returns the bytes really read, which may be fewer than asked; 0 means the end of the file and
  // is left to the caller to judge.
  DWORD Read(void* buffer, DWORD count)
  {
    DWORD read = 0;
    if (!Transfer::Read(handle_, buffer, count, &read))
      throw TransferError(Transfer::Failure());
    return read;
  }

private:
  std::u16string path_;
  HANDLE handle_;
};

template <class Open, class Transfer, class Close>
class AbstractWriter {
public:
  explicit AbstractWriter(const std::u16string& path) : path_(path), handle_(Open::Open(path, true))
  {
    if (handle_ == INVALID_HANDLE_VALUE)
      throw TransferError("Could not open the file for writing: " + Quoted(path));
  }
  // Closes the handle only when Finish was not reached, for example when an exception unwinds the
  // copier. The result is dropped here, so a copy that counts has to go through Finish.
  virtual ~AbstractWriter()
  {
    if (handle_ != INVALID_HANDLE_VALUE)
      Close::Close(handle_);
  }
  // The last bytes reach the file here: a failed close is a failed copy.
  void Finish()
  {
    // The member is cleared before closing, so the destructor does not close the handle a second
    // time even when the throw below happens.
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!Close::Close(handle))
      throw TransferError("Could not write to the file " + Quoted(path_));
  }
  AbstractWriter(const AbstractWriter&) = delete;
  AbstractWriter& operator=(const AbstractWriter&) = delete;
  // Writes the whole buffer or throws. A call may take only part: with 65536 bytes asked and 40000
  // taken, the next round offers the remaining 25536. A call that succeeds with 0 bytes counts as
  // a failure, since the loop would otherwise never end. A count of 0 writes nothing.
  virtual void Write(const uint8_t* buffer, DWORD count)
  {
    while (count > 0) {
      DWORD written = 0;
      if (!Transfer::Write(handle_, buffer, count, &written) || written == 0)
        throw TransferError("Could not write to the file " + Quoted(path_));
      buffer += written;
      count -= written;
    }
  }

private:
  std::u16string path_;
  HANDLE handle_;
};

using LocalReader = AbstractReader<CreateFileLocal, ReadFileLocal, CloseFileLocal>;
using RemoteReader = AbstractReader<CreateFileRemote, ReadFileRemote, CloseFileRemote>;
using LocalWriter = AbstractWriter<CreateFileLocal, WriteFileLocal, CloseFileLocal>;
using RemoteWriter = AbstractWriter<CreateFileRemote, WriteFileRemote, CloseFileRemote>;

// Lets CopyOneFile drive either direction through one pointer. The chunks come first, then either
// Commit or Abandon, after which the copier is used no more.
class AbstractFileCopier {
public:
  virtual ~AbstractFileCopier() = default;
  // The bytes read into the buffer and written.
  virtual DWORD CopyNextChunk(DWORD count) = 0;
  // Closes the copy and gives it the target's name.
  virtual void Commit() = 0;
  // Drops the unfinished copy; the target stays as it was.
  virtual void Abandon() = 0;
};

// The copy is written under this name beside its target, so that a copy
// cut on the way never leaves the target truncated or gone.
std::u16string PartialName(const std::u16string& target) { return target + u".part"; }

// Member order matters: partial_ must be set before writer_ opens it, and reader_ opens before
// writer_, so a source that cannot be opened leaves no partial file behind.
template <class Reader, class Writer, class Replace>
class FileCopier : public AbstractFileCopier {
public:
  FileCopier(const std::u16string& source, const std::u16string& target)
      : target_(target), partial_(PartialName(target)), reader_(source), writer_(partial_), buffer_(kBlock)
  {}
  DWORD CopyNextChunk(DWORD count) override
  {
    const DWORD read = reader_.Read(buffer_.data(), std::min(count, kBlock));
    writer_.Write(buffer_.data(), read);
    return read;
  }
  void Commit() override
  {
    // The file must be closed before it is renamed, as the writer holds it unshared. If the close
    // fails the data may be incomplete, so the partial file is removed and the old target is not
    // touched.
    try {
      writer_.Finish();
    } catch (const TransferError&) {
      Replace::Remove(partial_);
      throw;
    }
    if (!Replace::Replace(partial_, target_))
      throw TransferError("Could not replace the file " + Quoted(target_));
  }
  void Abandon() override
  {
    // Closing comes first, because the open handle would block the delete. A failed close does not
    // matter for a file that is thrown away, and it must not hide the error that led here.
    try {
      writer_.Finish();
    } catch (const TransferError&) {}
    Replace::Remove(partial_);
  }

private:
  std::u16string target_;
  std::u16string partial_;
  Reader reader_;
  Writer writer_;
  std::vector<uint8_t> buffer_;
};

struct CreateDirectoryLocal {
  static BOOL Create(const std::u16string& path) { return CreateDirectoryW(path.c_str(), nullptr); }
};
struct CreateDirectoryRemote {
  static BOOL Create(const std::u16string& path) { return CeCreateDirectory(path.c_str(), nullptr); }
};
// A successful search is the test, so folders count as existing too; DirectoryCreator relies on
// that for parents.
struct CheckLocalFileExists {
  static bool Exists(const std::u16string& path)
  {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
      return false;
    FindClose(h);
    return true;
  }
};
struct CheckRemoteFileExists {
  static bool Exists(const std::u16string& path)
  {
    CE_FIND_DATA data{};
    HANDLE h = CeFindFirstFile(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
      return false;
    CeFindClose(h);
    return true;
  }
};

class AbstractDirectoryCreator {
public:
  virtual ~AbstractDirectoryCreator() = default;
  virtual void Create() = 0;
};

// Make and Check must belong to the same side, otherwise parents would be looked up on one machine
// and made on the other.
template <class Make, class Check>
class DirectoryCreator : public AbstractDirectoryCreator {
public:
  explicit DirectoryCreator(std::u16string path) : path_(std::move(path)) {}
  // Works from the deepest folder upwards and creates on the way back. For "\Hard Disk\App\Data"
  // with only "\Hard Disk" present, the parent "\Hard Disk\App" is missing, so it is made first,
  // then "Data" inside it. The folder itself is not checked: one that already exists makes the
  // call fail and throws, so callers check beforehand.
  void Create() override
  {
    const std::u16string parent = ParentOf(path_);
    // The device's root and a desktop drive are there without being found.
    const bool root = parent.empty() || (parent.size() == 2 && parent[1] == u':');
    if (!root && !Check::Exists(parent))
      DirectoryCreator(parent).Create();
    if (!Make::Create(path_))
      throw TransferError("Could not create directory: " + Quoted(path_));
  }

private:
  std::u16string path_;
};

void SetPosition(HWND bar, int percent) { SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0); }

}  // namespace

// Only the first character decides, so desktop paths need to start with something else, such as a
// drive letter. An empty path counts as desktop.
bool IsDevicePath(const std::u16string& path) { return !path.empty() && path[0] == u'\\'; }

// Takes what follows the last separator of either kind: "C:\Fonts\a.ttf" gives "a.ttf", a path
// without a separator comes back whole, and one ending in a separator gives an empty name.
std::u16string FileNameOf(const std::u16string& path)
{
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// "C:\Fonts" gives "C:" and "\Temp" gives an empty string; DirectoryCreator takes both results as
// roots where its climb ends.
std::u16string ParentOf(const std::u16string& path)
{
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

uint32_t FileSize(const std::u16string& path)
{
  const bool device = IsDevicePath(path);
  HANDLE h = device ? CreateFileRemote::Open(path, false) : CreateFileLocal::Open(path, false);
  if (h == INVALID_HANDLE_VALUE)
    throw TransferError(std::string(device ? "Could not open remote file " : "Could not open local file ") +
                        Quoted(path));
  const DWORD size = device ? CeGetFileSize(h, nullptr) : GetFileSize(h, nullptr);
  // Closed before the size is checked, so the throw below leaves no handle open.
  device ? CloseFileRemote::Close(h) : CloseFileLocal::Close(h);
  if (size == INVALID_FILE_SIZE)
    throw TransferError(std::string(device ? "Could not get remote file size " : "Could not get local file size ") +
                        Quoted(path));
  return size;
}

bool FileExists(const std::u16string& path)
{
  return IsDevicePath(path) ? CheckRemoteFileExists::Exists(path) : CheckLocalFileExists::Exists(path);
}

// The target alone picks the direction: a device target is read from the desktop, any other target
// is read from the device. Source and target therefore have to lie on opposite sides. An empty
// progress function is allowed.
void CopyOneFile(const std::u16string& source, const std::u16string& target, const CopyProgress& progress)
{
  const uint32_t size = FileSize(source);
  std::unique_ptr<AbstractFileCopier> copier;
  if (IsDevicePath(target))
    copier = std::make_unique<FileCopier<LocalReader, RemoteWriter, ReplaceFileRemote>>(source, target);
  else
    copier = std::make_unique<FileCopier<RemoteReader, LocalWriter, ReplaceFileLocal>>(source, target);
  try {
    // This first report stands inside the try, so a callback that throws before any data has moved
    // still gets the partial file removed.
    if (progress)
      progress(0, size);
    // A file of 150000 bytes goes over in chunks of 65536, 65536 and 18928. An empty file skips
    // the loop and still gets its empty target from Commit. Bytes added to the source after it was
    // measured are not copied.
    uint32_t copied = 0;
    while (copied < size) {
      const DWORD read = copier->CopyNextChunk(std::min<uint32_t>(size - copied, kBlock));
      // A file that shrank since it was measured ends the copy, never loops.
      if (read == 0)
        throw TransferError("The file " + Quoted(source) + " became shorter while it was copied");
      copied += read;
      if (progress)
        progress(copied, size);
    }
  } catch (const TransferError&) {
    copier->Abandon();
    throw;
  }
  // Outside the try, because Commit deals with its own failed close and Abandon must not follow
  // it.
  copier->Commit();
}

void CreateFolderWithParents(const std::u16string& path)
{
  if (IsDevicePath(path))
    DirectoryCreator<CreateDirectoryRemote, CheckRemoteFileExists>(path).Create();
  else
    DirectoryCreator<CreateDirectoryLocal, CheckLocalFileExists>(path).Create();
}

void DeleteDeviceFile(const std::u16string& path)
{
  if (!CeDeleteFile(path.c_str()))
    throw TransferError("Could not delete remote file");
}

void RenameDeviceFolder(const std::u16string& from, const std::u16string& to)
{
  if (!CeMoveFile(from.c_str(), to.c_str()))
    throw TransferError("Could not rename remote directory");
}

// The entry is captured by value and added when the step runs, not when it is queued; the list is
// held by reference and has to outlive the queue.
TaskRoutine AddToCopyListTask(CopyList& list, CopyEntry entry)
{
  return [&list, entry](TaskQueue&, size_t, InstallTask&) {
    list.entries.push_back(entry);
    return 1;
  };
}

TaskRoutine CopyFilesTask(TaskRunner& runner, CopyList& list)
{
  return [&runner, &list](TaskQueue&, size_t, InstallTask& task) {
    list.total = list.done = 0;
    HWND bar = runner.progressBar;
    if (bar)
      SetPosition(bar, 0);
    // A value of 0 turns on the progress reports. The check for a stop request sits in the same
    // callback, so a step with another value does not look at it between blocks.
    const bool reporting = task.value == 0;
    if (!runner.connected)
      return 1;
    try {
      // The first pass drops missing sources, sums the sizes and makes the target folders, so the
      // total is final before the first percentage is shown. With noPrompt a missing file is
      // dropped without a question; otherwise the answer No fails the step.
      for (auto it = list.entries.begin(); it != list.entries.end();) {
        if (!FileExists(it->source)) {
          const std::u16string text = u"File '" + it->source + u"' not found. ";
          if (!it->noPrompt) {
            const std::u16string question = text + u"Continue?";
            if (MessageBoxW(nullptr, question.c_str(), u"Files copying...", MB_YESNO | MB_ICONINFORMATION) == IDNO)
              throw TransferError(Narrow(text));
          }
          it = list.entries.erase(it);
          continue;
        }
        it->size = FileSize(it->source);
        list.total += it->size;
        if (!FileExists(it->destination))
          CreateFolderWithParents(it->destination);
        ++it;
      }
      for (CopyEntry& entry : list.entries) {
        CopyProgress progress;
        if (reporting) {
          progress = [&runner, &list](uint32_t copied, uint32_t) {
            // The throw travels through CopyOneFile, which abandons the partial file, and ends in
            // the catch below like a failed copy.
            if (runner.stop)
              throw TransferError("Cancelled");
            // Widened to 64 bits because the product with 100 would overflow 32 bits from about 43
            // MB on. With a total of 200000, 100000 done and 50000 copied of the current file, the
            // bar shows 75.
            const uint64_t done = uint64_t{list.done} + copied;
            const int percent = list.total == 0 ? 0 : static_cast<int>(done * 100 / list.total);
            SetPosition(runner.progressBar, percent);
          };
        }
        CopyOneFile(entry.source, entry.destination + u"\\" + FileNameOf(entry.source), progress);
        list.done += entry.size;
      }
    } catch (const TransferError& error) {
      // A refused question, a failed copy and a cancel all end here: the failure is recorded, the
      // failure label shown, the bar hidden and the list emptied. Returning 0 stops the run.
      RecordFailure(task, error.what());
      SetWindowTextA(task.control2, task.text2.c_str());
      SendMessageW(task.control3, PBM_SETPOS, 0, 0);
      ShowWindow(task.control3, SW_HIDE);
      EnableWindow(task.control1, FALSE);
      list.Clear();
      return 0;
    }
    if (HWND current = runner.progressBar)
      SetPosition(current, 100);
    SetWindowTextA(task.control2, task.text1.c_str());
    list.Clear();
    return 1;
  };
}

// The path comes in text3. A file that is already gone counts as deleted; only a failed delete
// stops the run.
TaskRoutine DeleteDeviceFileTask(TaskRunner& runner)
{
  return [&runner](TaskQueue&, size_t, InstallTask& task) {
    if (!runner.connected)
      return 1;
    try {
      const std::u16string path = win::MultiByteToWide(CP_ACP, task.text3);
      if (FileExists(path))
        DeleteDeviceFile(path);
    } catch (const TransferError& error) {
      RecordFailure(task, error.what());
      return 0;
    }
    return 1;
  };
}
