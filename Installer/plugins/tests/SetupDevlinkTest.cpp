// setup_devlink's queue and worker, and its connection steps against a
// connection host served in this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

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

using win::user::MessageBoxScript;

// Serves the worker's calls into this thread's windows until the condition
// holds (false after the time-out).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
      DispatchMessageW(&msg);
  }
  return true;
}

std::string TextOf(HWND h)
{
  char text[256] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

TEST(InstallTaskTest, TheFailureReport)
{
  InstallTask task;
  task.errorText = u"Cannot copy the file.";
  task.deviceErrorText = u" (device: disk full)";
  EXPECT_EQ(FailureReport(task), u"Cannot copy the file. (device: disk full)") << "no blank line without pcError";
  task.pcError = 5;
  const std::u16string report = FailureReport(task);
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
  MessageBoxScript::QueueAnswer(IDOK);
  ASSERT_TRUE(runner.Start());
  EXPECT_TRUE(PumpUntil([&] { return !runner.Running(); }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"step failed");
  EXPECT_NE(MessageBoxScript::Asked()[0].type & MB_ICONERROR, 0u);
  EXPECT_EQ(runner.Size(), 0u);
  EXPECT_EQ(ends, 1) << "the copy list is emptied";
}

TEST_F(TaskRunnerTest, ASecondStartWaitsForTheFirstRunsEnd)
{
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

// The library through its exports, with the page the script makes.
class SetupDevlinkTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    MessageBoxScript::Reset();
    // A copy of its own, so that each test loads the library afresh (its
    // stop flag lasts as long as it stays loaded).
    const std::filesystem::path copy = machine.Root() / "setup_devlink.so";
    std::filesystem::copy_file(std::filesystem::path(INSTALLER_PLUGINS_DIR) / "setup_devlink.so", copy);
    module = LoadLibraryW(win::ToWindowsPath(copy).c_str());
    ASSERT_NE(module, nullptr);
    InitCommonControls();
    page =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    label = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20, page, nullptr, nullptr, nullptr);
    bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD, 10, 40, 380, 16, page, nullptr, nullptr, nullptr);
    back =
        CreateWindowExW(0, u"BUTTON", u"Back", WS_CHILD | WS_VISIBLE, 10, 150, 80, 24, page, nullptr, nullptr, nullptr);
    retryButton = CreateWindowExW(0, u"BUTTON", u"Retry", WS_CHILD | WS_VISIBLE, 100, 150, 80, 24, page, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    Call("Load");
    stack.Clear();
  }
  void TearDown() override
  {
    Call("Unload");
    DestroyWindow(page);
    FreeLibrary(module);
    rapi::SetDesktopSocketPath({});
    MessageBoxScript::Reset();
  }

  void Call(const char* name)
  {
    auto function = reinterpret_cast<NsisStack::Export>(GetProcAddress(module, name));
    ASSERT_NE(function, nullptr) << name;
    stack.Call(function, page);
  }
  static std::string Number(HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }
  std::string Pop()
  {
    std::string text;
    stack.Pop(text);
    return text;
  }
  // Pushes the arguments so that the first is popped first.
  void Args(std::initializer_list<std::string> args)
  {
    std::vector<std::string> list(args);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      stack.Push(*it);
  }
  void QueueTimedWait()
  {
    Args({Number(back), Number(label), Number(bar), Number(retryButton), "Connected.", "No device.", "Waiting..."});
    Call("StartWaitForConnectionTimeout");
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "devlink"};
  HMODULE module = nullptr;
  NsisStack stack;
  HWND page = nullptr, label = nullptr, bar = nullptr, back = nullptr, retryButton = nullptr;
};

TEST_F(SetupDevlinkTest, TheTimedWaitGivesUpAndTriesAgainOnReconnect)
{
  rapi::SetDesktopSocketPath(machine.Root() / "no-device" / "rapi.sock");
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "0");
  QueueTimedWait();
  Call("SetActive");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "No device."; }));
  EXPECT_TRUE(
      PumpUntil([&] { return !IsWindowVisible(bar) && IsWindowVisible(retryButton) && IsWindowEnabled(back); }));
  SetWindowTextA(label, "");
  Call("Reconnect");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "No device."; })) << "three more attempts, then again";
  // Unload while the wait waits: it ends the run.
  Call("Unload");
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
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(win::user::SaveWindowToPng(page, (folder / "setup_devlink-page.png").c_str()));

  // After Unload the library never connects again in this load.
  Call("Unload");
  Args({Number(back), Number(label), Number(bar), "Connected again."});
  Call("StartWaitForConnection");
  Call("SetActive");
  PumpUntil([] { return false; }, 200);
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "0");
  EXPECT_NE(TextOf(label), "Connected again.");
}

// Copy lists against an instrument served in this process.
class CopyListTest : public SetupDevlinkTest {
protected:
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
    Write("C/Setup/a.cab", std::string(150000, 'a'));
    Write("C/Setup/empty.txt", "");
    Args({Number(back), Number(label), Number(bar), "Connected."});
    Call("StartWaitForConnection");
  }
  void TearDown() override
  {
    SetupDevlinkTest::TearDown();
    server.reset();
  }
  void Write(const std::string& relative, const std::string& bytes)
  {
    std::ofstream(machine.Root() / relative, std::ios::binary) << bytes;
  }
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
  Add("C:\\Setup\\a.cab", "\\Hard Disk\\New\\Deep\\", 0);
  Add("C:\\Setup\\missing.cab", "\\Hard Disk\\New", 1);
  Add("C:\\Setup\\empty.txt", "\\Hard Disk\\New", 0);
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

TEST_F(CopyListTest, AMissingFileRefusedFailsTheCopy)
{
  Add("C:\\Setup\\missing.cab", "\\Hard Disk\\Apps", 0);
  Add("C:\\Setup\\a.cab", "\\Hard Disk\\Apps", 0);
  MessageBoxScript::QueueAnswer(IDNO);
  MessageBoxScript::QueueAnswer(IDOK);
  Copy();
  Run();
  EXPECT_EQ(TextOf(label), "Copy failed.");
  EXPECT_TRUE(PumpUntil([] { return MessageBoxScript::Asked().size() == 2; }));
  const auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, u"File 'C:\\Setup\\missing.cab' not found. Continue?");
  EXPECT_EQ(asked[0].caption, u"Files copying...");
  EXPECT_EQ(asked[1].text, u"File 'C:\\Setup\\missing.cab' not found. ") << "the failure report";
  EXPECT_FALSE(std::filesystem::exists(instrument / "Hard Disk" / "Apps" / "a.cab"));
  EXPECT_FALSE(IsWindowEnabled(back));
}

TEST_F(CopyListTest, DeviceFilesComeBackAndAreDeleted)
{
  std::ofstream(instrument / "Hard Disk" / "log.txt", std::ios::binary) << "device log";
  Add("\\Hard Disk\\log.txt", "C:\\Back\\Up", 1);
  Copy(1);
  stack.Push("\\Hard Disk\\log.txt");
  Call("DeleteFileFromDevice");
  MessageBoxScript::QueueAnswer(IDOK);
  Run();
  EXPECT_EQ(TextOf(label), "Copied.");
  for (const auto& box : MessageBoxScript::Asked())
    ADD_FAILURE() << win::Utf16ToUtf8(box.text);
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
  runner.stop = true;
  InstallTask task;
  TaskQueue queue;
  EXPECT_EQ(CopyFilesTask(runner, list)(queue, 0, task), 0);
  EXPECT_EQ(task.errorText, u"Cancelled");
  EXPECT_TRUE(list.entries.empty());
  CeRapiUninit();
  rapi::SetDesktopSocketPath({});
}

}  // namespace
