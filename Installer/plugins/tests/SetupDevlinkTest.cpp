// setup_devlink's queue and worker, and its connection steps against a
// connection host served in this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "DevlinkFixture.h"
#include "FileTransfer.h"
#include "LinkTasks.h"
#include "NsisStack.h"
#include "TaskRunner.h"
#include "rapi/RapiServer.h"
#include "standin/MessageBoxScript.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/commctrl.h"
#include "win/rapi.h"
#include "win/user.h"
#include "win/user/Screen.h"
#include "windows.h"

namespace {

using devlink_test::PumpUntil;
using devlink_test::SetupDevlinkTest;
using devlink_test::TextOf;
using win::user::MessageBoxScript;

// Checks the installer library from the inside and from the outside: tasks, TaskRunner and the
// copy functions called directly, and the exports called with arguments on a string stack. The
// exports for waits, copies and page changes only queue a step; SetActive then sets the queue
// going. Steps run on a worker that calls into windows owned by the test's thread, so tests wait
// with PumpUntil, which serves those calls. Answers to message boxes are queued before the run,
// and the boxes asked are read back afterwards. The socket path decides which RapiServer, if one
// is there, plays the instrument.
TEST(InstallTaskTest, TheFailureReport)
{
  InstallTask task;
  task.errorText = u"Cannot copy the file.";
  task.deviceErrorText = u" (device: disk full)";
  EXPECT_EQ(FailureReport(task), u"Cannot copy the file. (device: disk full)") << "no blank line without pcError";
  task.pcError = 5;
  const std::u16string report = FailureReport(task);
  // 21 characters of error text and two line breaks make 23, and the device's text at the end is
  // 20 long, so a size above 43 proves that something stands between them.
  EXPECT_EQ(report.substr(0, 23), u"Cannot copy the file.\n\n");
  EXPECT_GT(report.size(), 23 + 20u) << "the system's text for code 5";
  EXPECT_EQ(report.substr(report.size() - 20), u" (device: disk full)");
}

class TaskRunnerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    MessageBoxScript::Reset();
  }
  void TearDown() override { MessageBoxScript::Reset(); }

  // Makes a task from a plain function. The function's result is the step's result: 0 means
  // failure and sets the text for the report, anything else lets the queue go on. The lambda holds
  // its own copy of the function, since the task outlives this call.
  std::unique_ptr<InstallTask> Step(std::function<int()> body)
  {
    auto task = std::make_unique<InstallTask>();
    task->run = [body](TaskQueue&, size_t, InstallTask& t) {
      const int result = body();
      if (result == 0)
        t.errorText = u"step failed";
      return result;
    };
    return task;
  }
  TaskRunner runner;
};

// Start returns true even with nothing to do, and the run must still end by itself without asking
// a box.
TEST_F(TaskRunnerTest, AnEmptyQueueEndsAtOnce)
{
  EXPECT_TRUE(runner.Start());
  EXPECT_TRUE(PumpUntil([&] { return !runner.Running(); }));
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
}

TEST_F(TaskRunnerTest, AFailingSecondStepEndsTheRunWithItsReport)
{
  std::vector<int> ran;
  int ends = 0;
  runner.onRunEnd = [&ends] { ++ends; };
  runner.Queue(Step([&] { return ran.push_back(1), 1; }));
  runner.Queue(Step([&] { return ran.push_back(2), 0; }));
  runner.Queue(Step([&] { return ran.push_back(3), 1; }));
  // Queued before Start because the report's box is asked while the run is still in progress.
  MessageBoxScript::QueueAnswer(IDOK);
  ASSERT_TRUE(runner.Start());
  EXPECT_TRUE(PumpUntil([&] { return !runner.Running(); }));
  // The 0 from step 2 ends the run, so step 3 never runs, and its record is dropped with the
  // others.
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"step failed");
  EXPECT_NE(MessageBoxScript::Asked()[0].type & MB_ICONERROR, 0u);
  EXPECT_EQ(runner.Size(), 0u);
  EXPECT_EQ(ends, 1) << "the copy list is emptied";
}

TEST_F(TaskRunnerTest, ASecondStartWaitsForTheFirstRunsEnd)
{
  // The step loops until release is set, which holds the first run open so that the second Start
  // is certain to find it running. Both variables are atomic because the worker and the test's
  // thread share them.
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  runner.Queue(Step([&] {
    ++runs;
    while (!release)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }));
  ASSERT_TRUE(runner.Start());
  EXPECT_FALSE(runner.Start()) << "refused: it would run the same records";
  release = true;
  EXPECT_TRUE(PumpUntil([&] { return !runner.Running(); }));
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(SetupDevlinkTest, TheTimedWaitGivesUpAndTriesAgainOnReconnect)
{
  // Nothing listens on this path, so every attempt to connect fails.
  rapi::SetDesktopSocketPath(machine.Root() / "no-device" / "rapi.sock");
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "0");
  // The device's answers are missing: no space, no version.
  MessageBoxScript::QueueAnswer(IDOK);
  stack.Push("1");
  Call("CheckFreeSpace");
  EXPECT_EQ(Pop(), "0");
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Error checking available space on 'Hard Disk'");
  Call("GetBootLoaderVersion");
  EXPECT_EQ(Pop(), "");
  // Each export must pop exactly what it was given; an entry left over would be taken as an
  // argument by the next call.
  EXPECT_EQ(stack.Size(), 0u);
  MessageBoxScript::Reset();
  QueueTimedWait();
  Call("SetActive");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "No device."; }));
  // The label may change before the other controls do, so their state is waited for as well and
  // not checked at once.
  EXPECT_TRUE(
      PumpUntil([&] { return !IsWindowVisible(bar) && IsWindowVisible(retryButton) && IsWindowEnabled(back); }));
  // Cleared first, because the text left from the first wait would satisfy the next one before
  // Reconnect had done anything.
  SetWindowTextA(label, "");
  Call("Reconnect");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "No device."; })) << "three more attempts, then again";
  // Unload while the wait waits: it ends the run.
  Call("Unload");
  // The library is still loaded, so its exports can be called after Unload. TearDown calls Unload
  // once more, so a second call has to be harmless.
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "0");
}

TEST_F(SetupDevlinkTest, WaitsEndConnectedWhenTheDeviceIsThere)
{
  std::filesystem::create_directories(machine.Root() / "instrument");
  rapi::RapiServer::Options options;
  options.root = machine.Root() / "instrument";
  options.socketPath = machine.Root() / "sock" / "rapi.sock";
  rapi::RapiServer server(options);
  ASSERT_TRUE(server.Start());
  rapi::SetDesktopSocketPath(server.SocketPath());
  // Three steps are queued: the wait, the label's text and the bar. Seeing "Copying..." with the
  // bar shown therefore means that the wait ended connected and let the later steps run.
  QueueTimedWait();
  Args({Number(label), "Copying..."});
  Call("SetControlText");
  Args({Number(bar)});
  Call("ShowProgressBar");
  Call("SetActive");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "Copying..." && IsWindowVisible(bar); }));
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "1");
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artifacts" / "installer";
  std::filesystem::create_directories(folder);
  UpdateWindow(page);
  // The condition never holds, so this simply serves messages for 50 ms and lets pending painting
  // finish before the picture is saved.
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(win::user::SaveWindowToPng(page, (folder / "setup_devlink-page.png").c_str()));

  // After Unload the library never connects again in this load.
  Call("Unload");
  // The wait without a time-out takes no Retry button and no text for failure, so it has three
  // handles and one text where the timed one has four and three.
  Args({Number(back), Number(label), Number(bar), "Connected again."});
  Call("StartWaitForConnection");
  Call("SetActive");
  // That something does not happen cannot be waited for, so the wait gets 200 ms in which it could
  // wrongly connect before the checks.
  PumpUntil([] { return false; }, 200);
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "0");
  EXPECT_NE(TextOf(label), "Connected again.");
}

// Copy lists against an instrument served in this process.
class CopyListTest : public SetupDevlinkTest {
protected:
  // The base comes first: it makes the page whose handles are pushed here, and it clears the stack
  // after Load. The wait is queued here, ahead of whatever a test adds, so that copies start only
  // once the instrument is connected.
  void SetUp() override
  {
    SetupDevlinkTest::SetUp();
    instrument = machine.Root() / "instrument";
    std::filesystem::create_directories(instrument / "Hard Disk");
    rapi::RapiServer::Options options;
    options.root = instrument;
    options.socketPath = machine.Root() / "sock" / "rapi.sock";
    server = std::make_unique<rapi::RapiServer>(options);
    ASSERT_TRUE(server->Start());
    rapi::SetDesktopSocketPath(server->SocketPath());
    std::filesystem::create_directories(machine.Root() / "C" / "Setup");
    // At 65,536 bytes a read this file takes three (65,536 + 65,536 + 18,928), so its copy has
    // steps in between; the empty file covers a copy of no bytes.
    Write("C/Setup/a.cab", std::string(150000, 'a'));
    Write("C/Setup/empty.txt", "");
    Args({Number(back), Number(label), Number(bar), "Connected."});
    Call("StartWaitForConnection");
  }
  void TearDown() override
  {
    // The base goes first, so that the library is unloaded while the server can still answer it.
    SetupDevlinkTest::TearDown();
    server.reset();
  }
  void Write(const std::string& relative, const std::string& bytes)
  {
    std::ofstream(machine.Root() / relative, std::ios::binary) << bytes;
  }
  // With noPrompt at 1 a missing source is skipped without a word; with 0 the user is asked
  // whether to continue.
  void Add(const std::string& source, const std::string& destination, int noPrompt)
  {
    Args({source, destination, std::to_string(noPrompt)});
    Call("AddFileToCopyList");
  }
  void Copy(int noProgress = 0)
  {
    Args({Number(back), Number(label), Number(bar), "Copied.", "Copy failed.", std::to_string(noProgress)});
    Call("StartCopyFilesToDevice");
  }
  // Runs the queue to its end.
  void Run()
  {
    Call("SetActive");
    // Either closing text ends the wait, so a failed copy shows up in the caller's check of the
    // label and not as a time-out. Steps queued after the copy may still be running when this
    // returns.
    EXPECT_TRUE(PumpUntil([&] {
      const std::string t = TextOf(label);
      return t == "Copied." || t == "Copy failed.";
    }));
  }
  std::filesystem::path instrument;
  std::unique_ptr<rapi::RapiServer> server;
};

TEST_F(CopyListTest, FilesReachNewDeviceFoldersAndSkippedOnesAreLeftOut)
{
  // The destination is a folder, with or without a closing backslash. Missing levels are made on
  // the instrument, and the file keeps its name.
  Add("C:\\Setup\\a.cab", "\\Hard Disk\\New\\Deep\\", 0);
  Add("C:\\Setup\\missing.cab", "\\Hard Disk\\New", 1);
  Add("C:\\Setup\\empty.txt", "\\Hard Disk\\New", 0);
  // An entry without a source must neither ask nor fail the copy.
  Add("", "\\Hard Disk", 0);
  Copy();
  Run();
  EXPECT_EQ(TextOf(label), "Copied.");
  EXPECT_TRUE(MessageBoxScript::Asked().empty()) << "the flag skips the missing file silently";
  EXPECT_EQ(std::filesystem::file_size(instrument / "Hard Disk" / "New" / "Deep" / "a.cab"), 150000u);
  EXPECT_TRUE(std::filesystem::exists(instrument / "Hard Disk" / "New" / "empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(instrument / "Hard Disk" / "New" / "empty.txt"), 0u);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
}

// The bar on the page moves while the files go over: every position the
// worker sets is recorded on the page's thread, and the page is
// photographed at the first one between the ends, while the worker waits.
WNDPROC gBarProc = nullptr;
// A window procedure has no place for the test's own data, so it reaches the test's locals through
// these pointers. They are null outside that test, which turns recording off.
std::vector<LRESULT>* gPositions = nullptr;
std::function<void()>* gOnFirstMiddle = nullptr;

LRESULT CALLBACK RecordingBarProc(HWND h, UINT message, WPARAM w, LPARAM l)
{
  // The bar handles the message first, so that it already stands at the new position when the
  // picture is taken.
  const LRESULT result = CallWindowProcW(gBarProc, h, message, w, l);
  if (message == PBM_SETPOS && gPositions) {
    // Worked out before the position is added, or it would find itself in the list and never count
    // as the first: of 0, 20, 40 only 20 does.
    const bool firstMiddle =
        std::none_of(gPositions->begin(), gPositions->end(), [](LRESULT p) { return p > 0 && p < 100; }) && w > 0 &&
        w < 100;
    gPositions->push_back(static_cast<LRESULT>(w));
    if (firstMiddle && gOnFirstMiddle)
      (*gOnFirstMiddle)();
  }
  return result;
}

TEST_F(CopyListTest, TheBarShowsHowFarTheCopyHasCome)
{
  Write("C/Setup/b.cab", std::string(150000, 'b'));
  Add("C:\\Setup\\a.cab", "\\Hard Disk\\Apps", 0);
  Add("C:\\Setup\\b.cab", "\\Hard Disk\\Apps", 0);
  Args({Number(label), "Copying files to the instrument..."});
  Call("SetControlText");
  Args({Number(bar)});
  Call("ShowProgressBar");
  Copy();
  std::vector<LRESULT> positions;
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artifacts" / "installer";
  std::filesystem::create_directories(folder);
  bool shot = false;
  std::string labelDuringCopy;
  std::function<void()> photograph = [&] {
    labelDuringCopy = TextOf(label);
    // Painted at once, because this runs inside the bar's message: the pump cannot deliver a paint
    // message until it returns, which is after the picture.
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    shot = win::user::SaveWindowToPng(page, (folder / "setup_devlink-copying.png").c_str());
  };
  gPositions = &positions;
  gOnFirstMiddle = &photograph;
  // The worker's messages are served only while Run pumps, so the swap is complete, and the old
  // procedure known, before the first of them arrives.
  gBarProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingBarProc)));
  Run();
  // The bar lives on until TearDown and still gets messages there, so its own procedure is put
  // back before the locals behind the pointers go.
  SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gBarProc));
  gPositions = nullptr;
  gOnFirstMiddle = nullptr;
  EXPECT_EQ(TextOf(label), "Copied.");
  EXPECT_TRUE(shot);
  EXPECT_EQ(labelDuringCopy, "Copying files to the instrument...");
  // 300,000 bytes in reads of 65,536: the bar climbs through the second
  // file's part as well and never goes back.
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 0);
  EXPECT_EQ(positions.back(), 100);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // If each read moves the bar, it passes about 22, 44, 50, 72 and 94 on its way to 100; asking
  // for three of these five leaves some room.
  const auto middle = std::count_if(positions.begin(), positions.end(), [](LRESULT p) { return p > 0 && p < 100; });
  EXPECT_GE(middle, 3);
  EXPECT_NE(std::find(positions.begin(), positions.end(), 50), positions.end()) << "the first file is half the total";
}

TEST_F(CopyListTest, AMissingFileRefusedFailsTheCopy)
{
  Add("C:\\Setup\\missing.cab", "\\Hard Disk\\Apps", 0);
  Add("C:\\Setup\\a.cab", "\\Hard Disk\\Apps", 0);
  // IDNO answers the question about the missing file, and IDOK then closes the failure report.
  MessageBoxScript::QueueAnswer(IDNO);
  MessageBoxScript::QueueAnswer(IDOK);
  Copy();
  Run();
  EXPECT_EQ(TextOf(label), "Copy failed.");
  // The label can show the failure before the report is asked, so Run may return with only the
  // first box recorded.
  EXPECT_TRUE(PumpUntil([] { return MessageBoxScript::Asked().size() == 2; }));
  const auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, u"File 'C:\\Setup\\missing.cab' not found. Continue?");
  EXPECT_EQ(asked[0].caption, u"Files copying...");
  EXPECT_EQ(asked[1].text, u"File 'C:\\Setup\\missing.cab' not found. ") << "the failure report";
  // The file stands after the missing one in the list, so the refusal ends the copy before its
  // turn.
  EXPECT_FALSE(std::filesystem::exists(instrument / "Hard Disk" / "Apps" / "a.cab"));
  EXPECT_FALSE(IsWindowEnabled(back));
}

TEST_F(CopyListTest, DeviceFilesComeBackAndAreDeleted)
{
  std::ofstream(instrument / "Hard Disk" / "log.txt", std::ios::binary) << "device log";
  // The same export serves the other direction: here the source lies on the instrument and the
  // destination is a drive folder that does not exist yet.
  Add("\\Hard Disk\\log.txt", "C:\\Back\\Up", 1);
  Copy(1);
  stack.Push("\\Hard Disk\\log.txt");
  Call("DeleteFileFromDevice");
  MessageBoxScript::QueueAnswer(IDOK);
  Run();
  EXPECT_EQ(TextOf(label), "Copied.");
  // No box is expected; the answer queued above only serves one that comes anyway, and its text
  // then becomes the failure message.
  for (const auto& box : MessageBoxScript::Asked())
    ADD_FAILURE() << win::Utf16ToUtf8(box.text);
  // The deletion is queued behind the copy, and Run returns at the copy's closing text, so the
  // file may still be there for a moment.
  EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists(instrument / "Hard Disk" / "log.txt"); }));
  std::ifstream in(machine.Root() / "C" / "Back" / "Up" / "log.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "device log");
}

TEST(CopyTaskTest, ACancelFailsTheCopyWithItsText)
{
  win::testing::TempMachine machine{win::MachineKind::Desktop, "cancel"};
  std::filesystem::create_directories(machine.Root() / "C");
  std::filesystem::create_directories(machine.Root() / "instrument" / "Hard Disk");
  std::ofstream(machine.Root() / "C" / "x", std::ios::binary) << "x";
  rapi::RapiServer::Options options;
  options.root = machine.Root() / "instrument";
  options.socketPath = machine.Root() / "sock" / "rapi.sock";
  rapi::RapiServer server(options);
  ASSERT_TRUE(server.Start());
  rapi::SetDesktopSocketPath(server.SocketPath());
  TaskRunner runner;
  ASSERT_TRUE(ConnectionAttempt(runner));
  CopyList list;
  list.entries.push_back(CopyEntry{u"C:\\x", u"\\Hard Disk", 0, true});
  // Set before the task is called, so the copy meets the cancel without any timing between
  // threads.
  runner.stop = true;
  InstallTask task;
  TaskQueue queue;
  // The task is called directly on this thread, with an empty queue and no run started; 0 is its
  // failure result.
  EXPECT_EQ(CopyFilesTask(runner, list)(queue, 0, task), 0);
  EXPECT_EQ(task.errorText, u"Cancelled");
  // The list is emptied after a failure too, so that a later copy does not begin with these
  // entries.
  EXPECT_TRUE(list.entries.empty());
  CeRapiUninit();
  rapi::SetDesktopSocketPath({});
}

// A copy over an instrument file that does not end leaves the old file
// whole and no second file beside it; a whole copy replaces it.
TEST(CopyTaskTest, AnUnfinishedCopyKeepsTheOldTarget)
{
  enum class End { Whole, CancelledAtOnce, LinkCut };
  for (const End end : {End::Whole, End::CancelledAtOnce, End::LinkCut}) {
    SCOPED_TRACE(static_cast<int>(end));
    win::testing::TempMachine machine{win::MachineKind::Desktop, "replace"};
    std::filesystem::create_directories(machine.Root() / "C");
    const std::filesystem::path folder = machine.Root() / "instrument" / "Hard Disk" / "Software";
    std::filesystem::create_directories(folder);
    std::ofstream(machine.Root() / "C" / "core.so", std::ios::binary) << std::string(200000, 'n');
    // Old and new differ in both length and letter, so a file cut short, partly overwritten or
    // mixed cannot pass for either.
    std::ofstream(folder / "core.so", std::ios::binary) << std::string(120000, 'o');
    rapi::RapiServer::Options options;
    options.root = machine.Root() / "instrument";
    options.socketPath = machine.Root() / "sock" / "rapi.sock";
    auto server = std::make_unique<rapi::RapiServer>(options);
    ASSERT_TRUE(server->Start());
    rapi::SetDesktopSocketPath(server->SocketPath());
    TaskRunner runner;
    ASSERT_TRUE(ConnectionAttempt(runner));
    // Called by the copy as it advances, this chooses how it ends. Throwing at the first call
    // cancels it; destroying the server once some bytes have gone over cuts the link in mid-file.
    // The test of server keeps a further call from resetting it again.
    const CopyProgress progress = [&](uint32_t copied, uint32_t) {
      if (end == End::CancelledAtOnce)
        throw TransferError("Cancelled");
      if (end == End::LinkCut && copied > 0 && server)
        server.reset();
    };
    bool failed = false;
    try {
      CopyOneFile(u"C:\\core.so", u"\\Hard Disk\\Software\\core.so", progress);
    } catch (const TransferError&) {
      failed = true;
    }
    EXPECT_EQ(failed, end != End::Whole);
    const std::string expected = end == End::Whole ? std::string(200000, 'n') : std::string(120000, 'o');
    std::ifstream in(folder / "core.so", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept.size(), expected.size());
    // Compared as a plain condition, so that a mismatch does not print up to 200,000 characters.
    EXPECT_TRUE(kept == expected);
    // Once the server is gone no request can reach the folder to tidy it, so the count of one file
    // is checked only for the other two ends.
    if (end != End::LinkCut) {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    }
    CeRapiUninit();
    rapi::SetDesktopSocketPath({});
  }
}

}  // namespace
