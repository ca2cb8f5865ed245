// The worker that copies the selected device files of one folder into one
// desktop folder: it measures them all first, so that one bar covers the
// run, then downloads them one after the other. It reaches the window only
// through synchronised calls and the posted progress message.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "DownloadTracker.h"
#include "RemoteFileSystem.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/types.h"

namespace vcl {
class TControl;
class TProgressBar;
class TStatusBar;
}  // namespace vcl

// wParam the file now started (from 1), lParam the number of files.
constexpr UINT WM_FILEPROCESS_PROGRESS = WM_USER + 20;

class TFileProcess : public vcl::TThread {
public:
  using TFinishedEvent = std::function<void(TFileProcess* Sender)>;
  using TFileCopiedEvent = std::function<void(const remotefilesystem::FileSystemEntry* Entry)>;

  TFileProcess(bool CreateSuspended, remotefilesystem::FileSystemEntries entries, std::u16string remoteFolder,
               std::u16string localFolder, remotefilesystem::RemoteFileSystem* fileSystem,
               vcl::TProgressBar* progressBar, vcl::TStatusBar* statusBar, vcl::TControl* cancelButton);
  ~TFileProcess() override;

  void SetNotifyWindow(HWND window) { notifyWindow_ = window; }
  void SetFoldersSkipped(bool skipped) { foldersSkipped_ = skipped; }

  TFinishedEvent OnFinished;
  TFileCopiedEvent OnFileCopied;

protected:
  void Execute() override;

private:
  // On the user-interface thread.
  void BeginCopy();
  void FileCopied();
  void EndCopy();
  void AbortCopy();
  void ShowError();
  void ProgressMessageHook(MSG& msg, bool& handled);
  // On the worker.
  void PostProgress();
  // The size pass; false when a file could not be measured.
  bool MeasureEntries();

  remotefilesystem::FileSystemEntries entries_;
  vcl::TProgressBar* progressBar_;
  vcl::TStatusBar* statusBar_;
  remotefilesystem::RemoteFileSystem* fileSystem_;
  std::u16string localFolder_;
  std::u16string remoteFolder_;
  vcl::TControl* cancelButton_;
  std::unique_ptr<remotefilesystem::DownloadTracker> tracker_;
  int64_t totalBytes_ = 0;
  // Read by the message hook on the user-interface thread.
  std::atomic<int> doneCount_{0};
  vcl::TMessageEvent savedHook_;
  bool hookSaved_ = false;
  HWND notifyWindow_ = nullptr;
  bool foldersSkipped_ = false;
  std::unique_ptr<remotefilesystem::FileSystemEntry> currentEntry_;
};
