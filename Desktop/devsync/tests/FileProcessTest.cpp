// The copy thread against an in-process connection host: texts, bar, cancel
// button, cancelling and failures, with the user-interface thread serving
// its synchronised steps and messages as the window's modal loop does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevsyncUi.h"
#include "DevsyncWorld.h"
#include "U_filesprocessthread.h"
#include "vcl/AnsiString.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TProgressBar.h"
#include "vcl/TStatusBar.h"
#include "win/error.h"

using namespace remotefilesystem;

namespace {

// Cancels the run when the named file starts downloading.
class CancellingFileSystem : public RemoteFileSystem {
public:
  // Terminate comes before the base download, so the request is already pending while the named
  // file is transferred. That file is still fetched in full, and the run stops before the next
  // one.
  int Download(const std::u16string& devicePath, const std::u16string& desktopPath,
               RemoteFileSystemCallback* callback) override
  {
    // The suffix match lets a test give a bare file name although devicePath is the full path.
    // While thread is null nothing is cancelled.
    if (thread && devicePath.ends_with(cancelAt))
      thread->Terminate();
    return RemoteFileSystem::Download(devicePath, desktopPath, callback);
  }
  vcl::TThread* thread = nullptr;
  std::u16string cancelAt;
};

class FileProcessTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ui.UseStrings();
    world.Device("Hard Disk/Data/a.sor", "first");
    world.Device("Hard Disk/Data/b.sor", DevsyncWorld::Pattern(300000));
    world.Device("Hard Disk/Data/c.sor", "third");
    std::filesystem::create_directories(world.Desktop("Out"));
    ASSERT_TRUE(world.Connect());
    form = std::make_unique<vcl::TForm>(nullptr);
    // The form is passed as owner, so it frees the controls; bar, status and cancel are plain
    // pointers that hold only while form lives.
    bar = new vcl::TProgressBar(form.get());
    bar->SetParent(form.get());
    bar->SetVisible(false);
    status = new vcl::TStatusBar(form.get());
    status->SetParent(form.get());
    status->SetSimplePanel(true);
    cancel = new vcl::TButton(form.get());
    cancel->SetParent(form.get());
    cancel->SetVisible(false);
  }

  static FileSystemEntries Entries(std::initializer_list<const char16_t*> names)
  {
    FileSystemEntries entries;
    for (const char16_t* n : names)
      entries.push_back(FileSystemEntry{n, n, false});
    return entries;
  }

  std::unique_ptr<TFileProcess> Make(FileSystemEntries entries, bool skipped = false)
  {
    // The thread is created suspended and started only in Run, so the notify window and both
    // callbacks are set before it does any work.
    auto thread = std::make_unique<TFileProcess>(true, std::move(entries), u"/Hard Disk/Data/", u"C:\\Out\\", &fs, bar,
                                                 status, cancel);
    thread->SetNotifyWindow(ui.App()->Handle());
    thread->SetFoldersSkipped(skipped);
    // Status text and button state are captured in the callback because later steps overwrite
    // them. By then the entry's localName is the full desktop path, not the bare name that Entries
    // put in.
    thread->OnFileCopied = [this](const FileSystemEntry* entry) {
      copied.push_back(entry->localName);
      statusAtCopy.push_back(vcl::AnsiString(status->SimpleText()).str());
      cancelShownAtCopy.push_back(cancel->Visible());
    };
    thread->OnFinished = [this](TFileProcess*) { ++finished; };
    return thread;
  }

  // Serves the worker as the modal loop does: posted messages (the
  // progress hook) and the synchronised steps, in the order they came.
  void Run(TFileProcess& thread)
  {
    thread.Start();
    while (!thread.Finished()) {
      ui.App()->ProcessMessages();
      // The 10 ms limit makes the loop look at Finished again even when no message arrives.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    thread.WaitFor();
    // A last pass handles messages posted after the loop's final one, before the test checks the
    // controls.
    ui.App()->ProcessMessages();
  }

  std::string Status() const { return vcl::AnsiString(status->SimpleText()).str(); }

  // Members are destroyed in reverse order, so the form and its controls go before fs and ui, and
  // world goes last.
  DevsyncWorld world;
  DevsyncUi ui;
  CancellingFileSystem fs;
  std::unique_ptr<vcl::TForm> form;
  vcl::TProgressBar* bar = nullptr;
  vcl::TStatusBar* status = nullptr;
  vcl::TButton* cancel = nullptr;
  std::vector<std::u16string> copied;
  std::vector<std::string> statusAtCopy;
  std::vector<bool> cancelShownAtCopy;
  int finished = 0;
};

TEST_F(FileProcessTest, ThreeFilesShowTheirProgressAndEndCompleted)
{
  bool hookSeen = false;
  ui.App()->OnMessage = [&hookSeen](MSG&, bool&) { hookSeen = true; };
  auto thread = Make(Entries({u"a.sor", u"b.sor", u"c.sor"}), true);
  Run(*thread);
  const std::string skipped = "        ...selected folders are skipped!";
  EXPECT_EQ(statusAtCopy,
            (std::vector<std::string>{"Copying file 1 from 3" + skipped, "Copying file 2 from 3" + skipped,
                                      "Copying file 3 from 3" + skipped}));
  EXPECT_EQ(cancelShownAtCopy, (std::vector<bool>{true, true, false})) << "the last file cannot be cancelled";
  EXPECT_EQ(copied, (std::vector<std::u16string>{u"C:\\Out\\a.sor", u"C:\\Out\\b.sor", u"C:\\Out\\c.sor"}));
  EXPECT_EQ(Status(), "Completed successfully!");
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(bar->Visible());
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_FALSE(cancel->Visible());
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/b.sor")), DevsyncWorld::Pattern(300000));
  // The application's own hook is back.
  hookSeen = false;
  // The hook sets the flag for whatever message it sees, so the flag is cleared first and this
  // post made only after the run has ended.
  PostMessageW(ui.App()->Handle(), WM_USER + 99, 0, 0);
  ui.App()->ProcessMessages();
  EXPECT_TRUE(hookSeen);
}

TEST_F(FileProcessTest, ACancelDuringTheSecondFileLetsItFinish)
{
  auto thread = Make(Entries({u"a.sor", u"b.sor", u"c.sor"}));
  // Set before Run, because the worker thread reads both fields inside Download.
  fs.thread = thread.get();
  fs.cancelAt = u"b.sor";
  Run(*thread);
  EXPECT_EQ(copied, (std::vector<std::u16string>{u"C:\\Out\\a.sor", u"C:\\Out\\b.sor"}));
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/b.sor")).size(), 300000u);
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("Out/c.sor")));
  EXPECT_EQ(Status(), "Aborted!");
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(cancel->Visible());
  // A failed run ends with the same status text, so the absence of a box is what tells a cancel
  // from an error.
  EXPECT_TRUE(win::user::MessageBoxScript::Asked().empty());
}

TEST_F(FileProcessTest, AFailedSecondFileShowsOneBoxAndAborts)
{
  // The fault is limited to b.sor, so a.sor is copied normally and stays, and the failing file
  // raises no OnFileCopied.
  world.Server().InjectError(rapi::DeviceCall::Read, ERROR_READ_FAULT, u"b.sor");
  // The answer is queued ahead because the box comes up while Run is still going.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  auto thread = Make(Entries({u"a.sor", u"b.sor", u"c.sor"}));
  Run(*thread);
  const auto asked = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Cannot complete the operation!");
  EXPECT_EQ(asked[0].caption, u"Error!");
  EXPECT_NE(asked[0].type & MB_ICONERROR, 0u);
  EXPECT_EQ(copied, std::vector<std::u16string>{u"C:\\Out\\a.sor"});
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("Out/b.sor"))) << "no partial file is left";
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("Out/c.sor")));
  EXPECT_EQ(Status(), "Aborted!");
}

TEST_F(FileProcessTest, AFileGoneSinceTheListingEndsTheRunWithABox)
{
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  auto thread = Make(Entries({u"a.sor", u"gone.sor"}));
  Run(*thread);
  ASSERT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].text, u"Cannot complete the operation!");
  EXPECT_EQ(Status(), "Aborted!");
  EXPECT_TRUE(copied.empty());
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("Out/a.sor"))) << "nothing is copied before all are measured";
  // OnFinished is not raised when the run ends while the files are still being measured.
  EXPECT_EQ(finished, 0);
}

TEST_F(FileProcessTest, NothingOrOnlyEmptyFilesCompleteAtOnce)
{
  auto none = Make({});
  Run(*none);
  EXPECT_EQ(Status(), "Completed successfully!");
  world.Device("Hard Disk/Data/e1.sor", "");
  world.Device("Hard Disk/Data/e2.sor", "");
  auto empty = Make(Entries({u"e1.sor", u"e2.sor"}));
  Run(*empty);
  // Empty files bring no progress calls, so the bar keeps the 1 it was given at the start.
  EXPECT_EQ(bar->Position(), 1) << "no bytes never move the bar";
  EXPECT_FALSE(bar->Visible());
  EXPECT_EQ(copied.size(), 2u);
  // Both runs share the fixture's counters: each adds one to finished, while the two copied
  // entries come from the second run alone.
  EXPECT_EQ(finished, 2);
}

}  // namespace
