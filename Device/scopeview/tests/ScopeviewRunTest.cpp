// scopeview run from the staged instrument through winrun on a copy of the
// instrument's hive, with the simulated scope described in camera.txt. The
// test presses the scope's button (the named event) when the script has
// photographed the frozen view. Pictures in artifacts/winrun/scopeview/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "CaptureFiles.h"
#include "SummaryText.h"
#include "standin/path.h"
#include "win/handle.h"
#include "win/sync.h"

namespace {

namespace fs = std::filesystem;

// Each test prepares its own root folder, starts the program in another process through winrun,
// and may wait for a picture before it acts on the run. Machine root and kind are settings of the
// test's own process that PressScopeButton changes, so TearDown restores them.
class ScopeviewRun : public ::testing::Test {
protected:
  void TearDown() override
  {
    win::SetMachineRoot(savedRoot_);
    win::SetMachineKind(savedKind_);
  }

  void Prepare(const std::string& name, const std::string& camera)
  {
    out_ = fs::path(ARTIFACTS_DIR) / name;
    root_ = out_ / "root";
    // The error code keeps remove_all from throwing. Clearing the folder matters because
    // WaitForShot would take a picture from an earlier run for a new one.
    std::error_code error;
    fs::remove_all(out_, error);
    fs::create_directories(root_ / "Windows" / "Registry");
    fs::create_directories(root_ / "Windows" / "Drivers");
    // The run works on a copy, so what it writes to the registry does not reach the staged hive or
    // the next test.
    fs::copy_file(fs::path(STAGE_INSTRUMENT_DIR) / "Windows" / "Registry" / "instrument.hive",
                  root_ / "Windows" / "Registry" / "instrument.hive");
    std::ofstream(root_ / "Windows" / "Drivers" / "camera.txt") << camera;
  }

  std::future<int> Start(const std::string& script)
  {
    const std::string command = "\"" + std::string(WINRUN) + "\" --machine instrument --out \"" + out_.string() +
                                "\" --root \"" + root_.string() + "\" --timeout 20s --script \"" +
                                std::string(SCRIPTS_DIR) + "/" + script + "\" \"" + std::string(PROGRAM_DIR) +
                                "/scopeview\" > \"" + out_.string() + "/winrun.log\" 2>&1";
    // The command is captured by value, since the thread outlives this function. The future's
    // destructor waits for the thread, so a test that fails early still lasts until the run has
    // ended.
    return std::async(std::launch::async, [command] { return WEXITSTATUS(std::system(command.c_str())); });
  }

  // Waits for a picture of the script (or the run's end).
  bool WaitForShot(const std::string& name, std::future<int>& run)
  {
    // At most 600 waits of 100 ms, about 60 s. That is longer than the 20 s given to winrun, so a
    // run that hangs normally ends this loop by ending itself.
    for (int i = 0; i < 600; ++i) {
      if (fs::exists(out_ / name))
        return true;
      if (run.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
        return false;
    }
    return false;
  }

  void PressScopeButton()
  {
    // The event is opened by name under the same root and kind as the run, so these are set before
    // OpenEventW.
    win::SetMachineRoot(root_);
    win::SetMachineKind(win::MachineKind::Instrument);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"SCOPE_BUTTON_PRESSED");
    ASSERT_NE(event, nullptr);
    SetEvent(event);
    CloseHandle(event);
  }

  std::string Log() const
  {
    std::ifstream in(out_ / "winrun.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
  fs::path out_;
  // Both values are taken when the fixture is built, before a test can change them.
  fs::path savedRoot_ = win::MachineRoot();
  win::MachineKind savedKind_ = win::CurrentMachineKind();
};

TEST_F(ScopeviewRun, StreamsFreezesCapturesBrowsesAndReopens)
{
  Prepare("scopeview", "model=2760\nscene=no-fibre,clean\nscene_frames=6\n");
  std::future<int> run = Start("scopeview.winrun");
  // The button may be pressed only once the frozen view has been photographed. If the run ends
  // before that, its log is shown with the failure.
  ASSERT_TRUE(WaitForShot("scopeview-frozen.png", run)) << Log();
  PressScopeButton();
  // get waits for the program to exit, so the files below are complete when they are looked for.
  ASSERT_EQ(run.get(), 0) << Log();
  const fs::path data = root_ / "Hard Disk" / "Data";
  EXPECT_TRUE(fs::exists(data / "Capture001.png"));
  EXPECT_TRUE(fs::exists(data / "temp.jpeg"));
  std::ifstream log(root_ / "Hard Disk" / "Software" / "reflect" / "Scope.log");
  (void)log;
}

TEST_F(ScopeviewRun, UnpluggedCameraSaysSo)
{
  Prepare("scopeview_unplugged", "plugged=0\n");
  // No button is pressed here: the script runs by itself, and its exit code alone decides the
  // test.
  std::future<int> run = Start("scopeview_unplugged.winrun");
  ASSERT_EQ(run.get(), 0) << Log();
}

}  // namespace
