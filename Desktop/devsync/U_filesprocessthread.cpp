/*
 * Copies a list of device files into one desktop folder on a worker thread. Execute opens the
 * files first to add up their sizes, then has BeginCopy build the shared tracker on the
 * user-interface thread, and downloads in list order. Before a download PostProgress posts a
 * message, which ProgressMessageHook turns into status text; after it FileCopied hands the entry
 * to the owner. The hook holds the application's OnMessage from BeginCopy until EndCopy puts the
 * earlier handler back. A stop request is looked at between files, so the file under way is
 * finished first.
 */
#include "U_filesprocessthread.h"

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/StringFormat.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/TControl.h"
#include "vcl/TProgressBar.h"
#include "vcl/TStatusBar.h"
#include "win/user.h"

using namespace remotefilesystem;
using vcl::UnicodeString;

namespace {

UnicodeString Text(int id) { return StringResource ? StringResource->GetString(id) : UnicodeString(); }

}  // namespace

TFileProcess::TFileProcess(bool CreateSuspended, FileSystemEntries entries, std::u16string remoteFolder,
                           std::u16string localFolder, RemoteFileSystem* fileSystem, vcl::TProgressBar* progressBar,
                           vcl::TStatusBar* statusBar, vcl::TControl* cancelButton)
    : vcl::TThread(true),
      entries_(std::move(entries)),
      progressBar_(progressBar),
      statusBar_(statusBar),
      fileSystem_(fileSystem),
      localFolder_(std::move(localFolder)),
      remoteFolder_(std::move(remoteFolder)),
      cancelButton_(cancelButton)
{
  // The owner deletes the object, so the thread must not delete itself when Execute ends.
  FreeOnTerminate = false;
  // The base was created suspended whatever the caller asked, so Execute cannot run before the
  // members are set. A caller that passes true can still set the events and the notify window
  // before it starts the thread.
  if (!CreateSuspended)
    Start();
}

TFileProcess::~TFileProcess()
{
  // Execute uses the members: it ends (through AbortCopy, served while we
  // wait) before they go.
  if (Started() && !Finished()) {
    Terminate();
    WaitFor();
  }
}

bool TFileProcess::MeasureEntries()
{
  for (const FileSystemEntry& entry : entries_) {
    if (Terminated())
      return false;
    RemoteFile file;
    int size = 0;
    if (file.Open(remoteFolder_ + entry.name, RemoteFile::ModeRead) != rfOk || file.GetSize(&size) != rfOk)
      return false;
    // Device sizes are 32-bit unsigned; the run's total is not.
    totalBytes_ += static_cast<uint32_t>(size);
  }
  return true;
}

void TFileProcess::Execute()
{
  doneCount_ = 0;
  totalBytes_ = 0;
  if (!MeasureEntries()) {
    if (Terminated()) {
      Synchronize([this] {
        if (statusBar_)
          statusBar_->SetSimpleText(Text(3612));
      });
      return;
    }
    // A file that vanished since the listing: the user hears of it.
    Synchronize([this] { ShowError(); });
    Synchronize([this] {
      if (statusBar_)
        statusBar_->SetSimpleText(Text(3612));
    });
    return;
  }
  tracker_.reset();
  Synchronize([this] { BeginCopy(); });
  for (const FileSystemEntry& entry : entries_) {
    if (Terminated()) {
      Synchronize([this] { AbortCopy(); });
      return;
    }
    currentEntry_.reset();
    // Takes the bytes done so far as the base of the next file, so that the one bar goes on across
    // the run instead of starting again.
    if (tracker_)
      tracker_->baseBytes = tracker_->doneBytes;
    PostProgress();
    const std::u16string localPath = localFolder_ + entry.localName;
    const int code = fileSystem_->Download(remoteFolder_ + entry.name, localPath, tracker_.get());
    if (code != fsOk) {
      Synchronize([this] { ShowError(); });
      Synchronize([this] { AbortCopy(); });
      return;
    }
    currentEntry_ = std::make_unique<FileSystemEntry>(entry);
    // The change is made to a copy: the event gets the full desktop path in localName, while the
    // list keeps the bare name.
    currentEntry_->localName = localPath;
    Synchronize([this] { FileCopied(); });
  }
  Synchronize([this] { EndCopy(); });
}

void TFileProcess::ShowError()
{
  vcl::Application->MessageBox(Text(3116), Text(3001), MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

void TFileProcess::BeginCopy()
{
  savedHook_ = vcl::Application->OnMessage;
  // The earlier handler may itself be empty, so this flag and not savedHook_ tells EndCopy whether
  // there is something to put back.
  hookSaved_ = true;
  vcl::Application->OnMessage = [this](MSG& msg, bool& handled) { ProgressMessageHook(msg, handled); };
  tracker_ = std::make_unique<DownloadTracker>(totalBytes_, progressBar_);
  if (cancelButton_)
    cancelButton_->SetVisible(true);
}

void TFileProcess::FileCopied()
{
  if (OnFileCopied && currentEntry_)
    OnFileCopied(currentEntry_.get());
}

void TFileProcess::EndCopy()
{
  tracker_.reset();
  if (cancelButton_)
    cancelButton_->SetVisible(false);
  if (statusBar_)
    statusBar_->SetSimpleText(Text(3611));
  if (hookSaved_)
    vcl::Application->OnMessage = savedHook_;
  savedHook_ = nullptr;
  hookSaved_ = false;
  notifyWindow_ = nullptr;
  if (OnFinished)
    OnFinished(this);
}

void TFileProcess::AbortCopy()
{
  EndCopy();
  if (statusBar_)
    statusBar_->SetSimpleText(Text(3612));
}

void TFileProcess::ProgressMessageHook(MSG& msg, bool& handled)
{
  if (msg.message != WM_FILEPROCESS_PROGRESS)
    return;
  // A translated text is never read as a format: the two numbers go in
  // place of its first two conversions.
  UnicodeString text = FormatStringText(Text(41054), u"%d", static_cast<int>(msg.wParam));
  text = FormatStringText(text, u"%d", static_cast<int>(msg.lParam));
  if (text.Length() > 255)
    text = text.SubString(1, 255);
  if (statusBar_) {
    if (foldersSkipped_)
      text += Text(41055);
    statusBar_->SetSimpleText(text);
  }
  // The last file cannot be cancelled: the request is looked at between files.
  if (cancelButton_ && doneCount_.load() == static_cast<int>(entries_.size()))
    cancelButton_->SetVisible(false);
  handled = true;
}

void TFileProcess::PostProgress()
{
  // Counted before the download: of three files the first posts 1 and the last posts 3 while it is
  // still to be fetched. The hook compares this count with the list size to hide the cancel
  // button.
  const int done = ++doneCount_;
  PostMessageW(notifyWindow_, WM_FILEPROCESS_PROGRESS, static_cast<WPARAM>(done), static_cast<LPARAM>(entries_.size()));
}
