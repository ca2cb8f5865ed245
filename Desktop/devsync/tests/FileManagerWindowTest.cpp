// The file manager window against an in-process connection host, driven by
// injected mouse input as a person drives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DevsyncUi.h"
#include "DevsyncWorld.h"
#include "PluginHostRecord.h"
#include "TfrmFilesRapi.h"
#include "standin/InputInjector.h"
#include "vcl/AnsiString.h"
#include "win/user/Screen.h"

using vcl::AnsiString;
using win::user::InputInjector;

namespace {

// One call to the host as it was received. The values are copied out of the pointers, so a test
// can look at them after the call.
struct Notification {
  int32_t code;
  int32_t value;
  std::string name;
};

// The object is the pointer set as NotifyObject in SetUp, here the fixture's list. Value and name
// are both read, so neither may be null.
void RecordNotify(void* object, int32_t code, int32_t* value, vcl::AnsiString** name)
{
  static_cast<std::vector<Notification>*>(object)->push_back(Notification{code, *value, (*name)->str()});
}

// Where the window pictures go; without the environment variable they land below the current
// folder.
std::filesystem::path ArtifactFolder()
{
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artifacts" / "devsync";
  std::filesystem::create_directories(folder);
  return folder;
}

// A fresh instrument, desktop and host record for each test. Tests act through mouse input, serve
// the message queue themselves, and judge by the tree, the status text, the copied files and the
// recorded notifications.
class FileManagerWindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    world.Device("Hard Disk/Data/a.sor", "trace a");
    // Differs from the file above in case alone, so the tests need a host file system that tells
    // the two apart.
    world.Device("Hard Disk/Data/A.SOR", "trace A");
    world.Device("Hard Disk/Data/a.sor.pdf", "report");
    world.Device("Hard Disk/Data/a.sor.pdf.bak", "old report");
    world.Device("Hard Disk/Data/notes.txt", "notes");
    // The larger file is the one the copy tests catch under way; its full size is checked
    // afterwards.
    world.Device("Hard Disk/Data/Traces/t1.sor", DevsyncWorld::Pattern(300000));
    world.Device("Hard Disk/Data/Traces/t2.sor", "t2");
    // This name, Desktop, and Documents and Settings are left out of the listing. The lower-case
    // software below stays in, which shows that the match heeds case.
    world.DeviceFolder("Hard Disk/Data/Software");
    world.DeviceFolder("Hard Disk/Data/software");
    world.DeviceFolder("Hard Disk/Data/Desktop");
    world.DeviceFolder("Hard Disk/Data/Documents and Settings");
    record.Notify = RecordNotify;
    record.NotifyObject = &sent;
  }
  // Runs before the members go, so the window is gone while the record, the application and the
  // server still exist. A test that deletes the window itself must set the pointer to null.
  void TearDown() override { delete form; }

  // The constructor already connects and lists, so the tree is full before the window appears.
  // Show returns at once, unlike a modal run, and leaves the message loop to the test.
  void Open()
  {
    form = new TfrmFilesRapi(ui.App(), &record);
    ASSERT_TRUE(form->Connected());
    form->Show();
    Pump();
  }
  void Pump()
  {
    // Several rounds, so that messages posted while others are handled are also served.
    for (int i = 0; i < 3; ++i)
      ui.App()->ProcessMessages();
  }
  // Until the copy thread is done, serving it as the modal loop does.
  void PumpWhileCopying()
  {
    // The worker's synchronised calls are carried out by this thread, so merely sleeping here
    // would hold up the copy. The wait ends on new input or after 10 ms, and then the thread is
    // looked at again.
    while (form->Copying()) {
      ui.App()->ProcessMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    Pump();
  }

  // Text and image of the nodes in tree order, so that one comparison covers names, order and
  // images.
  std::vector<std::pair<std::string, int>> Nodes()
  {
    std::vector<std::pair<std::string, int>> nodes;
    vcl::TTreeNodes* items = form->lbxFiles->Items();
    for (int i = 0; i < items->Count(); ++i)
      nodes.emplace_back(AnsiString(items->Item(i)->Text()).str(), items->Item(i)->ImageIndex());
    return nodes;
  }
  // The comparison is exact and heeds case, as it must to tell a.sor from A.SOR.
  vcl::TTreeNode* Node(const std::string& text)
  {
    vcl::TTreeNodes* items = form->lbxFiles->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (AnsiString(items->Item(i)->Text()).str() == text)
        return items->Item(i);
    ADD_FAILURE() << "no node " << text;
    return nullptr;
  }
  POINT At(vcl::TTreeNode* node)
  {
    // The rectangle of the text alone, so the click lands on the name and not on the empty rest of
    // the row: left 20 and right 60 give 40.
    const vcl::TRect r = node->DisplayRect(true);
    return InputInjector::ClientPoint(form->lbxFiles->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Click(const std::string& text, bool ctrl = false)
  {
    const POINT p = At(Node(text));
    // With Ctrl held the click adds to the selection instead of replacing it. The key is released
    // before the messages are served, so that later clicks select alone.
    if (ctrl)
      input.KeyDown(VK_CONTROL);
    input.Click(p);
    if (ctrl)
      input.KeyUp(VK_CONTROL);
    Pump();
  }
  void DoubleClick(const std::string& text)
  {
    input.DoubleClick(At(Node(text)));
    Pump();
  }
  void Press(vcl::TControl* button)
  {
    // A window handle is needed to find the centre, so the control passed in must be a windowed
    // one.
    input.Click(InputInjector::ClientCenter(static_cast<vcl::TWinControl*>(button)->Handle()));
    Pump();
  }
  std::string Status() { return AnsiString(form->StatusBar->SimpleText()).str(); }

  DevsyncWorld world;
  DevsyncUi ui;
  InputInjector input;
  PluginHostRecord record{};
  std::vector<Notification> sent;
  TfrmFilesRapi* form = nullptr;
};

TEST_F(FileManagerWindowTest, TheRootFolderWithItsImages)
{
  Open();
  EXPECT_EQ(AnsiString(form->lblFiles->Caption()).str(), "/Hard Disk/Data/");
  EXPECT_EQ(AnsiString(form->Caption()).str(), "Files in device memory");
  // The expected order is by character code: capitals come before small letters, and folders stand
  // among the files. Image 0 is a folder, 2 a name ending in .sor or .pdf, 1 another file, which
  // is why a.sor.pdf.bak has 1.
  EXPECT_EQ(Nodes(), (std::vector<std::pair<std::string, int>>{{"A.SOR", 2},
                                                               {"Traces", 0},
                                                               {"a.sor", 2},
                                                               {"a.sor.pdf", 2},
                                                               {"a.sor.pdf.bak", 1},
                                                               {"notes.txt", 1},
                                                               {"software", 0}}))
      << "no parent link at the root; the three excluded names never listed";
  Click("a.sor");
  // A folder and a file may be selected together; the copy test relies on this.
  Click("Traces", true);
  EXPECT_EQ(form->lbxFiles->SelectionCount(), 2);
  ASSERT_TRUE(win::user::SaveWindowToPng(form->Handle(), (ArtifactFolder() / "devsync-root.png").c_str()));
}

TEST_F(FileManagerWindowTest, FoldersAndTheParentLink)
{
  Open();
  DoubleClick("Traces");
  EXPECT_EQ(form->CurrentFolder(), u"/Hard Disk/Data/Traces/");
  // Below the root the parent link comes first and shares the folder image.
  EXPECT_EQ(Nodes(), (std::vector<std::pair<std::string, int>>{{"..", 0}, {"t1.sor", 2}, {"t2.sor", 2}}));
  DoubleClick("..");
  EXPECT_EQ(form->CurrentFolder(), u"/Hard Disk/Data/");
  EXPECT_EQ(Nodes().front().first, "A.SOR");
}

TEST_F(FileManagerWindowTest, LoadFileChoosesTheShareFileByName)
{
  Open();
  Click("A.SOR");
  Press(form->btnOpen);
  EXPECT_TRUE(sent.empty()) << "the search for .sor is case-sensitive";
  // The name merely contains .pdf and does not end in it, yet that is enough to choose the pdf
  // share file. This load gives the first notification.
  Click("a.sor.pdf.bak");
  Press(form->btnOpen);
  EXPECT_EQ(DevsyncWorld::Read(world.Program("share/~temppdf.pdf")), "old report");
  // A double-click on a file loads it just as the button does.
  DoubleClick("a.sor");
  EXPECT_EQ(DevsyncWorld::Read(world.Program("share/~tempsor.sor")), "trace a");
  // Index 0 is the report loaded before, so the trace is at index 1.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].code, 5);
  EXPECT_EQ(sent[1].value, 55);
  EXPECT_EQ(sent[1].name, "a.sor");
  EXPECT_EQ(Status(), "Completed successfully!");
  Click("notes.txt");
  Press(form->btnOpen);
  EXPECT_EQ(sent.size(), 2u);
  // A failed download tells the host nothing.
  world.Server().InjectError(rapi::DeviceCall::Read, 30, u"a.sor.pdf");
  // The name would normally be loaded to the pdf share file, so the unchanged count comes from the
  // failed read and not from the choice of target.
  Click("a.sor.pdf");
  Press(form->btnOpen);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(Status(), "...");
  EXPECT_FALSE(form->ProgressBar->Visible());
  Click("Traces");
  Press(form->btnOpen);
  EXPECT_EQ(Status(), "No selected files");
}

TEST_F(FileManagerWindowTest, CopyCreatesTheTargetAndSkipsFolders)
{
  Open();
  // Neither Out nor Sub exists yet, and the path has no closing backslash; the next copy uses one,
  // and both must give proper file paths.
  form->SaveToPath->SetText(u"C:\\Out\\Sub");
  Click("Traces");
  Click("a.sor", true);
  Click("notes.txt", true);
  Press(form->btnSave);
  // The button only starts the thread, so the files may be checked only after this wait.
  PumpWhileCopying();
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/Sub/a.sor")), "trace a");
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/Sub/notes.txt")), "notes");
  EXPECT_EQ(Status(), "Completed successfully!");

  form->SaveToPath->SetText(u"C:\\Out\\");
  Click("a.sor.pdf");
  Press(form->btnSave);
  PumpWhileCopying();
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/a.sor.pdf")), "report");

  // With nothing but folders selected no thread is started, and the status is set at once.
  Click("Traces");
  Click("software", true);
  Press(form->btnSave);
  EXPECT_EQ(Status(), "No selected files");
  EXPECT_FALSE(form->Copying());

  // A target that cannot be made.
  std::ofstream(world.Desktop("Blocked"), std::ios::binary) << "a file";
  // Blocked was just made as a file, so no folder can be created below it. The answer is queued
  // before the button is pressed, because the box comes up during the press.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  form->SaveToPath->SetText(u"C:\\Blocked\\Sub");
  Click("a.sor");
  Press(form->btnSave);
  ASSERT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].text, u"Destination folder cannot be accessed!");
}

TEST_F(FileManagerWindowTest, NothingClosesOrListsWhileACopyRuns)
{
  Open();
  // Slows the device reads, so that the copy is still running while the window's refusals are
  // tried.
  world.Server().SetReadDelay(400);
  form->SaveToPath->SetText(u"C:\\Out");
  DoubleClick("Traces");
  Click("t1.sor");
  Click("t2.sor", true);
  Press(form->btnSave);
  ASSERT_TRUE(form->Copying());
  // Wait for the bar and the cancel button, then photograph.
  // A slow device: the copy outlasts what follows even on a busy machine.
  for (int i = 0; i < 1000 && !form->btnStopCopy->Visible(); ++i) {
    ui.App()->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_TRUE(form->ProgressBar->Visible());
  ASSERT_TRUE(win::user::SaveWindowToPng(form->Handle(), (ArtifactFolder() / "devsync-copying.png").c_str()));
  Press(form->btnOk);
  EXPECT_EQ(form->ModalResult(), vcl::mrNone) << "Close is refused";
  form->Close();
  EXPECT_TRUE(form->Visible()) << "so is the close box";
  DoubleClick("..");
  EXPECT_EQ(form->CurrentFolder(), u"/Hard Disk/Data/Traces/") << "a double-click is ignored";
  PumpWhileCopying();
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/t1.sor")).size(), 300000u);
  EXPECT_EQ(Status(), "Completed successfully!");
  // The same button works once the thread is done, so the refusal above hung on the copy alone.
  Press(form->btnOk);
  EXPECT_EQ(form->ModalResult(), vcl::mrOk);
}

TEST_F(FileManagerWindowTest, CancelStopsAfterTheCurrentFile)
{
  Open();
  world.Server().SetReadDelay(300);
  form->SaveToPath->SetText(u"C:\\Out");
  DoubleClick("Traces");
  Click("t1.sor");
  Click("t2.sor", true);
  Press(form->btnSave);
  // The stop comes while the first file is under way: its copy has begun
  // on the desktop (the file written aside), however loaded the machine.
  const auto firstUnderWay = [&] {
    // The target folder may not exist yet. With the error code the iterator is then simply empty,
    // and the answer is false instead of an exception.
    std::error_code error;
    // Searching backwards from position 0 tests for a beginning, so a longer name that starts with
    // t1.sor also counts.
    for (const auto& entry : std::filesystem::directory_iterator(world.Desktop("Out"), error))
      if (entry.path().filename().string().rfind("t1.sor", 0) == 0)
        return true;
    return false;
  };
  for (int i = 0; i < 6000 && !(form->btnStopCopy->Visible() && firstUnderWay()); ++i) {
    ui.App()->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  // The loop also ends when its tries run out, so this tells a real start from a timeout.
  ASSERT_TRUE(firstUnderWay());
  Press(form->btnStopCopy);
  // The copy is over by the time the press returns, so no further wait is needed.
  EXPECT_FALSE(form->Copying());
  Pump();
  EXPECT_EQ(Status(), "Aborted!");
  EXPECT_EQ(DevsyncWorld::Read(world.Desktop("Out/t1.sor")).size(), 300000u) << "the file under way is finished";
  // The stop is read before the next file begins, so the second one leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(world.Desktop("Out/t2.sor")));
}

TEST_F(FileManagerWindowTest, AFailedListingLeavesTheTreeEmptyUntilRefresh)
{
  Open();
  world.Server().InjectError(rapi::DeviceCall::FindFirst, 5);
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  Press(form->btnRefresh);
  // Opening had filled the tree, so an empty one shows that the old entries are cleared even when
  // the new listing fails.
  EXPECT_EQ(form->lbxFiles->Items()->Count(), 0);
  ASSERT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].text, u"Cannot complete the operation!");
  world.Server().ClearFaults();
  // The first injected click after a box the script answered does not
  // reach the button (the window system's matter): the button is clicked.
  form->btnRefresh->Click();
  // The same seven entries as in the root folder test.
  EXPECT_EQ(form->lbxFiles->Items()->Count(), 7);
}

TEST_F(FileManagerWindowTest, PreferencesKeepTheTargetAndOnlyThat)
{
  // No preferences file: only the target folder is written.
  Open();
  form->SaveToPath->SetText(u"C:\\Traces");
  // Destroying the window is what writes the preferences, so the file is read only afterwards.
  delete form;
  form = nullptr;
  std::string written = DevsyncWorld::Read(world.Program("etc_gui/ref_user.ini"));
  EXPECT_NE(written.find("UtilWorkDir=C:\\Traces"), std::string::npos) << written;
  EXPECT_EQ(written.find("DistanceUnit"), std::string::npos) << written;

  // A file that was read is written back whole, with the new folder.
  std::ofstream(world.Program("etc_gui/ref_user.ini"), std::ios::binary)
      << "[preferences]\r\nDistanceUnit=ft\r\nUtilWorkDir=C:\\Old\r\n";
  // A second window reads the file just written by hand and shows its folder, which the destructor
  // then stores again beside the untouched unit.
  Open();
  EXPECT_EQ(AnsiString(form->SaveToPath->Text()).str(), "C:\\Old");
  delete form;
  form = nullptr;
  written = DevsyncWorld::Read(world.Program("etc_gui/ref_user.ini"));
  EXPECT_NE(written.find("DistanceUnit=ft"), std::string::npos) << written;
  EXPECT_NE(written.find("UtilWorkDir=C:\\Old"), std::string::npos) << written;
}

TEST_F(FileManagerWindowTest, WithoutADeviceTheWindowSaysSo)
{
  world.Server().Stop();
  // Open is not used here because it asserts a connection. The constructor itself shows the box,
  // so the answer is queued first.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  form = new TfrmFilesRapi(ui.App(), &record);
  EXPECT_FALSE(form->Connected());
  ASSERT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].text,
            u"Connection to device is not established. Sync with device firstly.");
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].caption, u"Error!");
}

// Both rules are static functions of the name, so neither a window nor an instrument is needed.
TEST(FileManagerRules, ImagesAndLoadTargets)
{
  // The image goes by the ending and ignores case, and the ending outweighs the folder flag: the
  // folder old.sor gets 2. The target goes by a case-sensitive search anywhere in the name, so
  // x.sorry has image 1 but a trace target, and A.SOR has image 2 but none. Where both .sor and
  // .pdf occur, as in a.sor.pdf, the pdf target wins.
  struct Case {
    const char16_t* name;
    bool folder;
    int image;
    const char16_t* target;
  } cases[] = {
      {u"a.sor", false, 2, u"~tempsor.sor"},
      {u"A.SOR", false, 2, u""},
      {u"a.sor.pdf", false, 2, u"~temppdf.pdf"},
      {u"a.sor.pdf.bak", false, 1, u"~temppdf.pdf"},
      {u"notes.txt", false, 1, u""},
      {u"Traces", true, 0, u""},
      {u"old.sor", true, 2, u"~tempsor.sor"},
      {u"x.sorry", false, 1, u"~tempsor.sor"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TfrmFilesRapi::ImageIndexFor(c.name, c.folder), c.image) << AnsiString(c.name).str();
    EXPECT_EQ(TfrmFilesRapi::LoadTargetFor(c.name), c.target) << AnsiString(c.name).str();
  }
}

}  // namespace
