// The device screens over the language library: the programs the
// reflectometer starts (found, waited for, their exit codes told, the
// instrument lock held), the device settings list with its control-panel
// programs and dialogs, the trace display parameters, the units of
// measurement and the options screen's tools. The started programs are a
// stand-in copied under their names into the test machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenTest.h"
#include "ScriptedDialog.h"
#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CoreResources.h"
#include "appcore/DeviceOptionsDialog.h"
#include "appcore/InstrumentLock.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/OptionsDialog.h"
#include "appcore/OptionsResources.h"
#include "appcore/StartedPrograms.h"
#include "appcore/TraceViewParametersDialog.h"
#include "appcore/UnitsOfMeasurementConfigDialog.h"
#include "board/BoardDrivers.h"
#include "devui/FileSystem.h"
#include "devui/MenuKey.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"
#include "win/registry.h"

// Declared ahead of the unnamed namespace, because inside it the name would mean a separate
// internal object. Install copies the file at this path under the name of each program a test
// needs.
extern const char STARTED_PROGRAM[];

namespace {

namespace fs = std::filesystem;
using win::user::InputInjector;

// GetWindowTextW counts the terminating zero in the 511, so at most 510 characters come back and a
// longer text is cut. The buffer starts zeroed, so a window without text gives an empty string.
std::u16string TextOf(HWND window)
{
  char16_t text[512] = {};
  ::GetWindowTextW(window, text, 511);
  return text;
}

// Answers the program's message boxes (a window with a message text and an
// OK button) shown on this thread, keeping what they said.
class BoxAnswerer {
public:
  // A copy taken while the box is still open, so tests can read it after the window is gone.
  struct Box {
    std::u16string caption;
    std::u16string text;
  };

  // The timer belongs to no window. Its ticks are dispatched by whichever message loop this thread
  // is running, the modal loop of a box included. SetTimer picks the identifier itself when the
  // window is null, so the returned value is kept for KillTimer.
  BoxAnswerer()
  {
    // A timer callback carries no user data, so Tick finds its object through this static pointer.
    // That allows one BoxAnswerer at a time.
    instance_ = this;
    timer_ = ::SetTimer(nullptr, 0, 15, &Tick);
  }
  // KillTimer does not take back a tick that is already queued. Such a tick finds the cleared
  // pointer in Tick and returns.
  ~BoxAnswerer()
  {
    ::KillTimer(nullptr, timer_);
    instance_ = nullptr;
  }
  // A copy would kill the same timer a second time, and the static pointer could follow just one
  // of the two.
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // In the order the boxes were noticed, one entry for each window.
  std::vector<Box> boxes;
  // Runs while a box is shown, before it is answered.
  std::function<void(const Box&)> whileShown;
  // The button pressed: OK, or Cancel where a question offers it.
  int answer = IDOK;

private:
  // Called for each top-level window of the thread; returning TRUE goes on to the next. The
  // enabled check passes over a box that is itself blocked by a newer modal window. The button
  // press is posted and not sent, so the box closes in its own message loop after the enumeration
  // has ended.
  static BOOL CALLBACK Visit(HWND window, LPARAM)
  {
    BoxAnswerer& self = *instance_;
    HWND text = ::GetDlgItem(window, IDC_MESSAGE_TEXT);
    HWND ok = ::GetDlgItem(window, IDOK);
    // A box that lacks the wanted button gets OK. With answer set to IDCANCEL, a question is
    // cancelled while a plain notice is still closed.
    HWND button = ::GetDlgItem(window, self.answer) != nullptr ? ::GetDlgItem(window, self.answer) : ok;
    if (!::IsWindowVisible(window) || !::IsWindowEnabled(window) || text == nullptr || ok == nullptr ||
        self.answered_.count(window) > 0)
      return TRUE;
    // The posted press is handled later, so the next tick, 15 ms on, may find the same box still
    // open. Marking it here keeps it to one entry and one press.
    self.answered_.insert(window);
    self.boxes.push_back({TextOf(window), TextOf(text)});
    // This runs on the thread that shows the box and before the press is posted, so the box stays
    // open for as long as the callback takes.
    if (self.whileShown)
      self.whileShown(self.boxes.back());
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
  {
    if (instance_ == nullptr || instance_->busy_)
      return;
    // If whileShown dispatches messages, another tick can arrive before this one returns. The flag
    // makes that inner tick do nothing.
    instance_->busy_ = true;
    ::EnumThreadWindows(::GetCurrentThreadId(), &Visit, 0);
    instance_->busy_ = false;
  }

  static inline BoxAnswerer* instance_ = nullptr;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
  std::set<HWND> answered_;
};

// Steps run one a tick of a thread timer, so that they also act inside the
// modal loops of dialogs that the code under test opens itself. A step that
// returns false is tried again at the next tick.
class TimedSteps {
public:
  // The static pointer serves the callback as it does in BoxAnswerer. Each class has its own, so a
  // test can run one of each side by side: one drives a dialog with keys, the other answers the
  // boxes that follow.
  explicit TimedSteps(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
  {
    instance_ = this;
    timer_ = ::SetTimer(nullptr, 0, 40, &Tick);
  }
  ~TimedSteps()
  {
    ::KillTimer(nullptr, timer_);
    instance_ = nullptr;
  }
  TimedSteps(const TimedSteps&) = delete;
  TimedSteps& operator=(const TimedSteps&) = delete;
  // True once each step has returned true, and at once for an empty list. Tests check it after a
  // modal call has returned, to show that the dialog was really driven to the last key.
  bool Done() const { return next_ >= steps_.size(); }

private:
  // For {UntilShown, Press}, ticks that find no focused control leave next_ at 0. The first that
  // finds it moves next_ to 1, the tick after that presses the key and moves it to 2, and later
  // ticks return at once.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
  {
    TimedSteps* self = instance_;
    if (self == nullptr || self->busy_ || self->Done())
      return;
    // A step may itself run a message loop. Ticks dispatched inside it return here, so the next
    // step cannot start before this one has finished.
    self->busy_ = true;
    if (self->steps_[self->next_]())
      ++self->next_;
    self->busy_ = false;
  }

  static inline TimedSteps* instance_ = nullptr;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
};

// A step that presses one key.
std::function<bool()> Press(BYTE key)
{
  // The key is captured by value because the step runs long after Press has returned. It returns
  // true whatever the key does, so the key is pressed once.
  return [key] {
    InputInjector().Key(key);
    return true;
  };
}

// Waits until a window of this thread shows the control.
std::function<bool()> UntilShown(int controlId)
{
  // Visible is not enough: the control must also have the focus, otherwise the keys of the
  // following steps would go to the window that was active before.
  return [controlId] {
    // The callback has to convert to a plain function pointer and so can capture nothing. The id
    // goes in and the result comes out through this struct, passed as the LPARAM.
    struct Search {
      int id;
      bool found = false;
    } search{controlId};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          HWND control = ::GetDlgItem(window, s->id);
          if (::IsWindowVisible(window) && control != nullptr && ::GetFocus() == control)
            s->found = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  };
}

// A failed ASSERT returns from this helper and not from the calling test. The result of the delete
// is ignored, so a value that is already absent is fine.
void DeleteValue(const char16_t* name)
{
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// At namespace scope because RecordFlush is passed as a plain function and has no object to write
// to. SetUp empties it before each test.
std::vector<HKEY> flushed;
LSTATUS RecordFlush(HKEY root)
{
  flushed.push_back(root);
  return ERROR_SUCCESS;
}

// Counts the writes of the settings store.
class WriteCounter : public CAppConfigObserver {
public:
  // One entry for each notification, repeats included, so the size is the number of writes and not
  // of distinct names.
  void OnAppConfigChanged(CAppConfig&, const CString& name) override { names.push_back(name); }
  std::vector<CString> names;
};

class DeviceScreens : public ScreenTest {
protected:
  // Runs once before the first test of the suite, so the drivers are not registered again for each
  // test.
  static void SetUpTestSuite() { RegisterBoardDrivers(); }

  // The base set-up has to come first, since the lines below dereference appStore_ and machine_,
  // which this class does not create itself.
  void SetUp() override
  {
    ScreenTest::SetUp();
    fileSystem_.emplace(*appStore_);
    SetApplicationFileSystem(&*fileSystem_);
    folders_.moduleFolder = u"\\Hard Disk\\Software\\reflect\\";
    folders_.storageRoot = u"\\Hard Disk";
    fs::create_directories(machine_->Root() / "Hard Disk" / "Software" / "reflect");
    // Visible, so that it can take the focus and be checked for it. If the window cannot be
    // created, the fatal failure keeps the test body from running.
    ASSERT_TRUE(window_.CreateEx(0, u"STATIC", u"offering", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    flushed.clear();
  }
  // Undoes SetUp in reverse. The application's pointer to the file system is cleared before the
  // object is destroyed, and the base goes last because the file system was built on its store.
  void TearDown() override
  {
    if (window_.m_hWnd != nullptr)
      window_.DestroyWindow();
    SetApplicationFileSystem(nullptr);
    fileSystem_.reset();
    ScreenTest::TearDown();
  }

  // The stand-in under a host path below the machine root, with its exit
  // code and whether it keeps running.
  void Install(const std::string& relative, int exitCode = 0, bool hold = false)
  {
    const fs::path target = machine_->Root() / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(STARTED_PROGRAM, target, fs::copy_options::overwrite_existing);
    const std::string name = target.filename().string();
    std::ofstream(target.parent_path() / (name + ".code")) << exitCode;
    if (hold)
      std::ofstream(target.parent_path() / (name + ".hold")) << "";
  }
  // Takes away just the hold file; the program and its exit code stay installed.
  void Release(const std::string& relative)
  {
    const fs::path target = machine_->Root() / relative;
    fs::remove(target.parent_path() / (target.filename().string() + ".hold"));
  }
  // Read afresh at each call. If no program has run, the file does not exist, the stream fails to
  // open and the list is empty.
  std::vector<std::string> Started() const
  {
    std::vector<std::string> lines;
    std::ifstream in(machine_->Root() / "started.log");
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  // The first word of each line: what ran, in order.
  std::vector<std::string> StartedNames() const
  {
    std::vector<std::string> names;
    // A line without a space, such as measurement-done from Note, gives npos and is kept whole.
    for (const std::string& line : Started())
      names.push_back(line.substr(0, line.find(' ')));
    return names;
  }
  void Note(const std::string& line) const
  {
    // Goes into the same log as the started programs, so a test can compare the order of its own
    // events with theirs. The temporary stream closes at the end of the statement, so the line is
    // in the file before the caller goes on.
    std::ofstream(machine_->Root() / "started.log", std::ios::app) << line << '\n';
  }
  bool WaitForStart(const std::string& name, int timeoutMs = 10000) const
  {
    // By default 500 looks at the log, 20 ms apart. A name from an earlier run counts too, so the
    // log must be clear of it if a new start is meant.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      for (const std::string& started : StartedNames())
        if (started == name)
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The value is written before the configuration is built anew. The application's pointers are
  // cleared first, because emplace destroys the object they point to, and are then set to the new
  // one.
  void SetTouchScreen(bool present)
  {
    WriteRaw(u"SOFTWARE\\Quendor", u"isTouchPresent", present ? u"1" : u"0");
    SetApplicationMembers(nullptr, nullptr);
    appConfig_.emplace(*appStore_);
    SetApplicationMembers(&*appConfig_, &appPassFail_);
  }
  static std::u16string String(UINT id) { return std::u16string(LoadResourceString(id).GetString()); }
  // Whether another thread could take the instrument lock now.
  static bool LockFreeForOthers()
  {
    // Tried on a thread of its own, because a mutex can be taken again by the thread that already
    // owns it and would then look free. The timeout of 0 makes it a single try, and a lock that
    // was taken is given back by the same thread. The join comes before the result is read.
    bool free = false;
    std::thread other([&] {
      free = WaitForSingleObject(static_cast<HANDLE>(InstrumentLock()), 0) == WAIT_OBJECT_0;
      if (free)
        InstrumentLock().Unlock();
    });
    other.join();
    return free;
  }

  // Optional, so that it can be built after the base has made the store and destroyed before the
  // base tears it down.
  std::optional<CFileSystem> fileSystem_;
  StartedProgramFolders folders_;
  CWnd window_;
};

// Host paths below the machine root, for Install and Release. They lack the .exe that the
// program's own device paths carry, as in opticmeter.exe.
constexpr const char* kMeter = "Hard Disk/Software/reflect/opticmeter";
constexpr const char* kMeterWithSource = "Hard Disk/Software/reflect/opticmeter_src";
constexpr const char* kScope = "Hard Disk/Software/reflect/BrantelScope";
constexpr const char* kBridge = "Hard Disk/Software/reflect/otdrnetd";

// ---- started programs -------------------------------------------------------

TEST_F(DeviceScreens, TheMeterVariantFollowsTheLightSourceDriver)
{
  EXPECT_EQ(GetMeterProgramName(), CString(u"opticmeter.exe"));
  EXPECT_EQ(GetMeterProgramPath(folders_), CString(u"\\Hard Disk\\Software\\reflect\\opticmeter.exe"));
  // The file's presence is what counts here; its content may be empty.
  machine_->Write("Windows/Drivers/lightsource.txt", "");
  EXPECT_EQ(GetMeterProgramName(), CString(u"opticmeter_src.exe"));
  // The probe closes its handle at once: the driver can be opened again.
  EXPECT_EQ(GetMeterProgramName(), CString(u"opticmeter_src.exe"));
  // Held by another open, the driver does not open: the plain program.
  HANDLE held = CreateFileW(u"SOT1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetMeterProgramName(), CString(u"opticmeter.exe"));
  CloseHandle(held);
}

TEST_F(DeviceScreens, ProgramsArePresentByTheirFiles)
{
  // The expected values are given for each set of files. The two light source rows differ just in
  // the meter installed: the plain one is then not counted, the _src one is.
  struct Case {
    std::vector<const char*> installed;
    bool lightSource;
    bool scope;
    bool meter;
  } cases[] = {
      {{}, false, false, false},
      {{kScope}, false, true, false},
      {{kMeter}, false, false, true},
      {{kScope, kMeter}, false, true, true},
      // With the light source the variant counts, not the plain program.
      {{kMeter}, true, false, false},
      {{kMeterWithSource}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.installed.size()) + " installed, light source " + std::to_string(c.lightSource));
    // Cleared so that no row sees the programs of the row before. This also removes the folder
    // made in SetUp, so the first row checks a missing folder; Install creates it again when
    // needed.
    fs::remove_all(machine_->Root() / "Hard Disk" / "Software");
    fs::remove(machine_->Root() / "Windows" / "Drivers" / "lightsource.txt");
    if (c.lightSource)
      machine_->Write("Windows/Drivers/lightsource.txt", "");
    for (const char* program : c.installed)
      Install(program);
    EXPECT_EQ(IsScopeProgramPresent(folders_), c.scope);
    EXPECT_EQ(IsMeterProgramPresent(folders_), c.meter);
  }
}

TEST_F(DeviceScreens, TheMeterAndScopeExitCodesAreTold)
{
  // The same code is judged by program: 2 brings a message for the meter and none for the scope.
  // Rows with code 3 for the meter and 2 for the scope check that a code without a text is passed
  // over silently.
  struct Case {
    bool scope;
    int exitCode;
    std::u16string told;  // empty: nothing
  } cases[] = {
      {false, 0, u""},
      {false, 1, u"Power meter can't be initialized"},
      {false, 2, u"No power meter or light source was found"},
      {false, 3, u""},
      {true, 0, u""},
      {true, 1, String(IDS_SCOPE_NOT_CONNECTED)},
      {true, 2, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.scope ? "scope " : "meter ") + std::to_string(c.exitCode));
    // Overwrites the exit code left by the previous row.
    Install(c.scope ? kScope : kMeter, c.exitCode);
    fs::remove(machine_->Root() / "started.log");
    // A new answerer for each row, so that its list starts empty. It must exist before the run,
    // which does not return until a box it shows is answered.
    BoxAnswerer boxes;
    if (c.scope)
      RunScopeProgram(&window_, folders_);
    else
      RunPowerMeterProgram(&window_, folders_);
    EXPECT_EQ(StartedNames(), std::vector<std::string>{c.scope ? "BrantelScope" : "opticmeter"});
    // Fatal on a mismatch, since the next check reads the first entry.
    ASSERT_EQ(boxes.boxes.size(), c.told.empty() ? 0u : 1u);
    if (!c.told.empty()) {
      EXPECT_EQ(boxes.boxes[0].text, c.told);
    }
    // Whatever the exit code, the parent must be usable again and the instrument lock given back
    // by the time the call returns.
    EXPECT_TRUE(window_.IsWindowEnabled());
    EXPECT_TRUE(LockFreeForOthers());
  }
}

TEST_F(DeviceScreens, AMissingProgramLeavesTheWindowEnabledAndFocused)
{
  // Proves that no box appears, and would close one that did, so that the test fails instead of
  // hanging.
  BoxAnswerer boxes;
  // A fast menu level is topmost and comes back so; another window stays in
  // its band.
  window_.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  CWnd normal;
  ASSERT_TRUE(normal.CreateEx(0, u"STATIC", u"normal", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
  RunPowerMeterProgram(&normal, folders_);
  EXPECT_EQ(normal.GetExStyle() & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(::GetFocus(), normal.m_hWnd);
  normal.DestroyWindow();
  // The focus is taken away before each run, so finding it on the window afterwards shows that the
  // run put it there.
  for (bool scope : {false, true}) {
    ::SetFocus(nullptr);
    if (scope)
      RunScopeProgram(&window_, folders_);
    else
      RunPowerMeterProgram(&window_, folders_);
    EXPECT_TRUE(window_.IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), window_.m_hWnd);
    EXPECT_TRUE((window_.GetExStyle() & WS_EX_TOPMOST) != 0);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(Started().empty());
  // The exit code is 0 here as well, so a caller has to look at started to tell a program that did
  // not start from one that ended with 0.
  const ProgramRunResult run = RunProgramAndWait(&window_, u"\\Hard Disk\\nothing.exe");
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.exitCode, 0u);
}

// A measurement that holds the lock and, before it lets go, sends the UI
// thread a message (as the worker's steps do): the power meter's wait for
// the lock serves that message, so the run ends first and the meter starts
// after it.
class CCountingWindow : public CWnd {
public:
  static constexpr UINT kStep = WM_USER + 34;
  std::atomic<int> steps{0};

protected:
  // The answer 1 lets the worker tell a step handled here from a message that was given the usual
  // answer of 0.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == kStep) {
      ++steps;
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DeviceScreens, ThePowerMeterAndTheBridgeWaitForTheMeasurementThatHoldsTheLock)
{
  Install(kMeter);
  // Installed to keep running: the bridge is to last until its waiting box is closed, whereas the
  // meter ends by itself.
  Install(kBridge, 0, true);
  for (bool bridge : {false, true}) {
    SCOPED_TRACE(bridge ? "bridge" : "power meter");
    fs::remove(machine_->Root() / "started.log");
    // Created on the test's thread, so a message sent to it from the worker is handled just when
    // this thread serves sent messages, also during its wait for the lock.
    CCountingWindow receiver;
    ASSERT_TRUE(receiver.CreateEx(0, u"STATIC", u"receiver", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Tells the test that the worker has the lock. Without this the program under test could win
    // the race for it, and nothing would be waited for.
    HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool delivered = false;
    std::thread worker([&] {
      // Taken and released inside the worker, since a mutex belongs to the thread that locked it.
      InstrumentLock().Lock();
      SetEvent(holding);
      // Gives the test's thread time to reach its wait for the lock, so that the message arrives
      // during that wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      DWORD_PTR answer = 0;
      // Bounded here, so that a wait that serves nothing fails the test
      // instead of hanging it.
      delivered = SendMessageTimeoutW(receiver.m_hWnd, CCountingWindow::kStep, 0, 0, SMTO_BLOCK, 5000, &answer) != 0 &&
                  answer == 1;
      // Written while the lock is still held. After the unlock the waiting program could start and
      // log its name first.
      Note("measurement-done");
      InstrumentLock().Unlock();
    });
    ASSERT_EQ(WaitForSingleObject(holding, 5000), WAIT_OBJECT_0);
    // Needed for the bridge, whose waiting box has to be closed before its call returns; the meter
    // ends with 0 and shows none.
    BoxAnswerer boxes;
    if (bridge)
      RunBluetoothBridge(&window_, folders_, *appConfig_);
    else
      RunPowerMeterProgram(&window_, folders_);
    // The join comes before delivered is read, because the worker writes it without any other
    // synchronisation.
    worker.join();
    CloseHandle(holding);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(receiver.steps.load(), 1);
    EXPECT_EQ(StartedNames(), (std::vector<std::string>{"measurement-done", bridge ? "otdrnetd" : "opticmeter"}));
    EXPECT_TRUE(LockFreeForOthers());
    receiver.DestroyWindow();
  }
}

TEST_F(DeviceScreens, NoMeasurementTakesTheLockWhileThePowerMeterRuns)
{
  // Held, so that the meter is still running while the other thread tries the lock.
  Install(kMeter, 0, true);
  bool freeDuringRun = true;
  std::thread measurement([&] {
    // The try begins once the meter's name is in the log, and its 200 ms must run out while the
    // meter keeps running.
    if (WaitForStart("opticmeter"))
      freeDuringRun = WaitForSingleObject(static_cast<HANDLE>(InstrumentLock()), 200) == WAIT_OBJECT_0;
    if (freeDuringRun)
      InstrumentLock().Unlock();
    // The call on the test's thread waits for the meter to end, so the hold file is removed once
    // the try is over.
    Release(kMeter);
  });
  RunPowerMeterProgram(&window_, folders_);
  measurement.join();
  EXPECT_FALSE(freeDuringRun);
  EXPECT_TRUE(LockFreeForOthers());
}

TEST_F(DeviceScreens, TheBridgeRunsWhileRemoteControlIsAllowed)
{
  Install(kBridge, 0, true);
  BoxAnswerer boxes;
  // Stays empty if the box is not shown or the value is absent, which the later check tells apart
  // from a stored value.
  std::optional<CString> allowedMeanwhile;
  bool lockFreeMeanwhile = true;
  bool bridgeRanMeanwhile = false;
  // Called while the waiting box is open, which is the time the bridge is meant to run. The
  // findings are kept and checked after the call has returned.
  boxes.whileShown = [&](const BoxAnswerer::Box&) {
    allowedMeanwhile = CAppConfig::ReadRegistryValue(u"Software\\ZRV", u"AllowRemoteConnect");
    lockFreeMeanwhile = LockFreeForOthers();
    bridgeRanMeanwhile = StartedNames() == std::vector<std::string>{"otdrnetd"};
  };
  RunBluetoothBridge(&window_, folders_, *appConfig_);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, String(IDS_REMOTE_WAITING));
  ASSERT_TRUE(allowedMeanwhile.has_value());
  EXPECT_EQ(*allowedMeanwhile, CString(u"1"));
  EXPECT_FALSE(lockFreeMeanwhile);
  EXPECT_TRUE(bridgeRanMeanwhile);
  // An absent value becomes the empty string and fails, so leaving must have stored 0 and not just
  // removed the permission.
  EXPECT_EQ(CAppConfig::ReadRegistryValue(u"Software\\ZRV", u"AllowRemoteConnect").value_or(u""), CString(u"0"));
  EXPECT_TRUE(LockFreeForOthers());
  // Ended by the box's close, though its hold file still stands.
  const std::vector<std::string> lines = Started();
  ASSERT_EQ(lines.size(), 1u);
  // The log line holds the name, a space and the process id: from otdrnetd 1234 this takes 1234.
  const pid_t pid = std::stoi(lines[0].substr(lines[0].find(' ') + 1));
  bool ended = false;
  for (int waited = 0; waited < 5000 && !ended; waited += 20) {
    // Signal 0 is not delivered; it just asks whether the process exists. An ended child counts as
    // existing until it is reaped, so the loop gives both up to about five seconds.
    ended = ::kill(pid, 0) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended);
}

// ---- device settings list ---------------------------------------------------

TEST_F(DeviceScreens, WithoutTouchScreenSevenEntriesAndNoExitControl)
{
  // SetTouchScreen comes before the dialog is constructed, so each round opens a new dialog with
  // its own setting.
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch screen" : "no touch screen");
    SetTouchScreen(touch);
    CDeviceOptionsDialog dialog;
    dialog.folders = folders_;
    ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
    dialog.ShowWindow(SW_SHOW);
    CListCtrl& list = dialog.GetList();
    std::vector<std::u16string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
      texts.push_back(std::u16string(list.GetItemText(i, 0).GetString()));
    std::vector<std::u16string> expected = {
        String(IDS_KEYBOARD_SETTINGS),  String(IDS_DISPLAY_SETTINGS), String(IDS_DATE_TIME_SETTINGS),
        String(IDS_LANGUAGE_SETTINGS),  String(IDS_UNITS_SETTINGS),   String(IDS_TRACE_VIEW_SETTINGS),
        String(IDS_BLUETOOTH_SETTINGS),
    };
    // The stylus entry comes last, so the other seven keep their positions with and without a
    // touch screen.
    if (touch)
      expected.push_back(String(IDS_STYLUS_SETTINGS));
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    // The exit control exists in both rounds and differs in being visible.
    EXPECT_EQ(dialog.GetDlgItem(IDC_DEVICE_OPTIONS_EXIT)->IsWindowVisible() != FALSE, touch);
    EXPECT_EQ(TextOf(dialog.m_hWnd), String(IDS_DEVICE_OPTIONS_CAPTION));
    dialog.DestroyWindow();
  }
}

TEST_F(DeviceScreens, LeavingFlushesTheFourRootsEvenWithoutChanges)
{
  ScriptedDialog<CDeviceOptionsDialog> dialog;
  dialog.folders = folders_;
  // Replaces the real flush by the recorder, which notes each root in the order it is given.
  dialog.registryFlush = &RecordFlush;
  dialog.steps = {[] { InputInjector().Key(VK_ESCAPE); }, [] {}};
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(flushed, (std::vector<HKEY>{HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}));
}

TEST_F(DeviceScreens, ControlPanelEntriesRunTheirProgramsAndBluetoothFallsBack)
{
  // The exit code of 4 has no bearing on the list: the four entries still run in turn, and no box
  // is expected.
  for (const char* panel : {"panel_keys", "panel_display", "panel_clock", "panel_pen"})
    Install(std::string("Hard Disk/Software/ControlPanel/") + panel, 4);
  Install("Windows/CTLPNL");
  SetTouchScreen(true);
  CDeviceOptionsDialog dialog;
  dialog.folders = folders_;
  ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
  dialog.ShowWindow(SW_SHOW);
  // Each call returns after its program has ended, so the log order must equal the call order.
  for (int entry : {CDeviceOptionsDialog::EntryKeyboard, CDeviceOptionsDialog::EntryDisplay,
                    CDeviceOptionsDialog::EntryDateTime, CDeviceOptionsDialog::EntryStylus})
    dialog.RunEntry(entry);
  // Each waited for: they ran one after the other.
  EXPECT_EQ(StartedNames(), (std::vector<std::string>{"panel_keys", "panel_display", "panel_clock", "panel_pen"}));
  EXPECT_TRUE(dialog.GetDlgItem(IDC_DEVICE_OPTIONS_HINT)->IsWindowVisible());
  // No btpairing: the system control panel's Bluetooth page, not waited for.
  dialog.RunEntry(CDeviceOptionsDialog::EntryBluetooth);
  // This start is not waited for, so the log line may come after RunEntry has returned. Without
  // this wait the next check could read the log too early.
  ASSERT_TRUE(WaitForStart("CTLPNL"));
  // The start of the line holds a process id that differs from run to run, so just the arguments
  // at its end are compared.
  EXPECT_EQ(Started().back().substr(Started().back().rfind("CPLMAIN")), "CPLMAIN.CPL 9");
  EXPECT_TRUE(dialog.GetDlgItem(IDC_DEVICE_OPTIONS_HINT)->IsWindowVisible());
  // With btpairing it runs instead.
  Install("Hard Disk/Software/ControlPanel/btpairing");
  // Run on the same dialog as before. The newly installed file is used at once, so the program is
  // looked for at each run and not when the list is created.
  dialog.RunEntry(CDeviceOptionsDialog::EntryBluetooth);
  EXPECT_EQ(StartedNames().back(), "btpairing");
  dialog.DestroyWindow();
}

TEST_F(DeviceScreens, TheLanguageEntryStoresAConfirmedLibraryWithItsReportLanguage)
{
  // In these cases the list opens on uistrings_ru.dll, the second row. Space alone therefore
  // stores it, while Up first moves to uistrings_.dll, which has no code between the underscore
  // and the dot and is refused with a message.
  struct Case {
    const char* what;
    std::vector<std::string> libraries;
    std::vector<BYTE> keys;  // Space confirms, Escape cancels
    bool stored;
    const char16_t* library;
    const char16_t* reportLanguage;
    UINT told;  // 0: nothing
  } cases[] = {
      {"the second of two confirmed",
       {"uistrings_en.dll", "uistrings_ru.dll"},
       {VK_SPACE},
       true,
       u"uistrings_ru.dll",
       u"ru",
       IDS_LANGUAGE_RESTART},
      {"cancelled", {"uistrings_en.dll", "uistrings_ru.dll"}, {VK_ESCAPE}, false, nullptr, nullptr, 0},
      // A name without a language code would stop the next start.
      {"no report language",
       {"uistrings_.dll", "uistrings_ru.dll"},
       {VK_UP, VK_SPACE},
       false,
       nullptr,
       nullptr,
       IDS_LANGUAGE_WITHOUT_CODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceOptionsDialog dialog;
    dialog.folders = folders_;
    dialog.languageLibraries = c.libraries;
    std::vector<LanguageSettings> applied;
    // Catches the settings that would be applied, so that the test can count and compare them.
    dialog.applyLanguage = [&](const LanguageSettings& settings) { applied.push_back(settings); };
    ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
    BoxAnswerer boxes;
    std::vector<std::function<bool()>> keys = {UntilShown(IDC_LANGUAGE_LIST)};
    for (BYTE key : c.keys)
      keys.push_back(Press(key));
    // Set up before RunEntry, which does not return until the language dialog is closed. The steps
    // run from that dialog's own message loop.
    TimedSteps steps(keys);
    dialog.RunEntry(CDeviceOptionsDialog::EntryLanguage);
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(applied.size(), c.stored ? 1u : 0u);
    if (c.stored) {
      EXPECT_EQ(applied[0].languageDll, CString(c.library));
      // The report language comes from the library's name: uistrings_ru.dll gives ru.
      EXPECT_EQ(applied[0].reportLanguage, CString(c.reportLanguage));
    }
    ASSERT_EQ(boxes.boxes.size(), c.told != 0 ? 1u : 0u);
    if (c.told != 0) {
      EXPECT_EQ(boxes.boxes[0].text, String(c.told));
    }
    // The list must have the focus again after both outcomes, so that the keys go on working
    // there.
    EXPECT_EQ(::GetFocus(), dialog.GetList().m_hWnd);
    dialog.DestroyWindow();
  }
}

TEST_F(DeviceScreens, UnitsAreChosenAndLeftWithEscape)
{
  WriteCounter writes;
  appStore_->AddObserver(&writes);
  // Code 0 stands for metres, the upper row, and 3 for feet below it. From 0, Down and Escape give
  // 3 with one write; from 3, Escape alone keeps 3 and writes nothing.
  struct Case {
    const char* what;
    uint32_t stored;
    std::vector<BYTE> keys;
    uint32_t after;
    size_t written;
  } cases[] = {
      {"feet chosen", 0, {VK_DOWN, VK_ESCAPE}, 3, 1},
      {"the same unit again: nothing written, still told", 3, {VK_ESCAPE}, 3, 0},
      {"metres chosen", 3, {VK_UP, VK_ESCAPE}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    appConfig_->SetUIDistanceUnit(c.stored);
    // Setting the starting unit above may itself be reported as a write, so the list is emptied
    // before the dialog runs.
    writes.names.clear();
    CDeviceOptionsDialog dialog;
    dialog.folders = folders_;
    ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
    BoxAnswerer boxes;
    std::vector<std::function<bool()>> keys = {UntilShown(IDC_UNITS_LIST)};
    for (BYTE key : c.keys)
      keys.push_back(Press(key));
    TimedSteps steps(keys);
    dialog.RunEntry(CDeviceOptionsDialog::EntryUnits);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(appConfig_->GetUIDistanceUnit(), c.after);
    EXPECT_EQ(writes.names.size(), c.written);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, String(IDS_UNITS_RESTART));
    dialog.DestroyWindow();
  }
  // The observer is a local object, so it has to leave the store before it goes out of scope.
  appStore_->RemoveObserver(&writes);
}

// A double tap on an entry runs it as Enter does; Enter and Space with no
// entry selected are left to the dialog.
TEST_F(DeviceScreens, ADoubleTapRunsTheEntryAndNoSelectionRunsNothing)
{
  CDeviceOptionsDialog dialog;
  dialog.folders = folders_;
  ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
  CListCtrl& list = dialog.GetList();
  // The first row is selected when the dialog opens, so it is deselected here to get the state
  // without a selection.
  list.SetItemState(0, 0, LVIS_SELECTED);
  EXPECT_FALSE(dialog.OnEnterKey());
  EXPECT_FALSE(dialog.OnSpaceKey());
  list.SetItemState(CDeviceOptionsDialog::EntryUnits, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  BoxAnswerer boxes;
  TimedSteps steps({UntilShown(IDC_UNITS_LIST), Press(VK_ESCAPE)});
  // Built by hand in the form a list control sends to its parent. SendMessage returns after the
  // units dialog and its message box have been closed, so the timers must be running before it.
  NMHDR tap{list.m_hWnd, static_cast<UINT_PTR>(IDC_DEVICE_OPTIONS_LIST), static_cast<UINT>(NM_DBLCLK)};
  dialog.SendMessage(WM_NOTIFY, IDC_DEVICE_OPTIONS_LIST, reinterpret_cast<LPARAM>(&tap));
  EXPECT_TRUE(steps.Done());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, String(IDS_UNITS_RESTART));
  dialog.DestroyWindow();
}

TEST_F(DeviceScreens, TheUnitsListShowsMetresFirstAndKeepsAnUnlistedCode)
{
  // Metres alone (1) has no entry: nothing selected, and leaving keeps it.
  ScriptedDialog<CUnitsOfMeasurementConfigDialog> dialog(1, &window_);
  std::vector<std::u16string> entries;
  // Neither a row nor LB_ERR, which is -1, so the check below fails if the step did not run.
  int selected = -2;
  dialog.steps = {[&] {
                    CListBox& list = dialog.GetList();
                    for (int i = 0; i < list.GetCount(); ++i) {
                      CString text;
                      list.GetText(i, text);
                      entries.push_back(std::u16string(text.GetString()));
                    }
                    selected = list.GetCurSel();
                    // Taken before Escape, while the window still exists.
                    ASSERT_TRUE(SaveWindowPicture(dialog.m_hWnd, "units.png"));
                    InputInjector().Key(VK_ESCAPE);
                  },
                  [] {}};
  // Escape leaves this dialog as accepted, unlike the device settings list, where it gives
  // IDCANCEL.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(entries, (std::vector<std::u16string>{String(IDS_UNITS_METRES), String(IDS_UNITS_FEET)}));
  EXPECT_EQ(selected, LB_ERR);
  EXPECT_EQ(dialog.GetUnitCode(), 1);
}

// ---- trace display parameters -----------------------------------------------

TEST_F(DeviceScreens, TraceViewParametersLoadAndSaveOnEscape)
{
  // The saved number is the shown factor times 100: 5 is kept as 500. A stored 150 would be 1.5,
  // which the list lacks; 1.1 is shown instead and leaving overwrites the value with 110.
  struct Case {
    const char* what;
    std::optional<int> zoomCoeff;
    // When true, the test stores the value as off. The default is on, so an unticked box proves
    // that the stored value was read.
    bool zoomToEndEventStored;
    std::u16string shownZoom;
    uint32_t savedZoom;
  } cases[] = {
      {"absent values", std::nullopt, false, u"2", 200},
      {"a coefficient not in the list", 150, false, u"1.1", 110},
      {"a listed one", 500, true, u"5", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.zoomCoeff)
      appStore_->SetInt(u"ZoomCoeff", static_cast<uint32_t>(*c.zoomCoeff));
    else
      DeleteValue(u"ZoomCoeff");
    // Deleted in each round, so that a row with an absent value does not find what the row before
    // saved on leaving.
    DeleteValue(u"ZoomToEndEvent");
    if (c.zoomToEndEventStored)
      appStore_->SetBool(u"ZoomToEndEvent", false);
    ScriptedDialog<CTraceViewParametersDialog> dialog(&window_, *appConfig_);
    std::u16string shown;
    // Not a state a check box can report, so a step that did not run is noticed.
    int endEvent = -1;
    dialog.steps = {[&] {
                      CString text;
                      dialog.GetZoomCoeffComboBox().GetLBText(dialog.GetZoomCoeffComboBox().GetCurSel(), text);
                      shown = text.GetString();
                      endEvent = dialog.GetEndEventCheckbox().GetCheck();
                      if (!c.zoomCoeff) {
                        ASSERT_TRUE(SaveWindowPicture(dialog.m_hWnd, "trace_view_parameters.png"));
                      }
                      InputInjector().Key(VK_ESCAPE);
                    },
                    [] {}};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, c.shownZoom);
    EXPECT_EQ(endEvent, c.zoomToEndEventStored ? 0 : 1);
    // Leaving writes the values even if nothing was changed: in the first row both were absent and
    // are now 200 and 1.
    EXPECT_EQ(appStore_->QueryUInt(u"ZoomCoeff").value_or(0), c.savedZoom);
    EXPECT_EQ(appStore_->QueryString(u"ZoomToEndEvent").value_or(u""), CString(c.zoomToEndEventStored ? u"0" : u"1"));
  }
}

TEST_F(DeviceScreens, TraceViewParametersKeysGoRoundAndChangesAreKept)
{
  ScriptedDialog<CTraceViewParametersDialog> dialog(&window_, *appConfig_);
  InputInjector input;
  std::vector<int> focused;
  // Called at the start of the step after a key, because the key takes effect in the dialog's loop
  // between two steps.
  auto record = [&] { focused.push_back(::GetDlgCtrlID(::GetFocus())); };
  dialog.steps = {
      [&] { dialog.GetZoomCoeffComboBox().SetFocus(); },
      [&] { input.Key(VK_UP); },
      [&] {
        record();
        input.Key(VK_DOWN);
      },
      [&] {
        record();
        input.Key(VK_DOWN);
      },
      [&] {
        record();
        // Space on a box ticks it.
        input.Key(VK_SPACE);
      },
      [&] { input.Key(VK_ESCAPE); },
      [] {},
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Up from the zoom list goes round to the last box, Down comes back to the list, and a further
  // Down reaches the background box.
  EXPECT_EQ(focused, (std::vector<int>{IDC_BEEP_AFTER_MEAS, IDC_ZOOM_COEFF, IDC_INVERT_BACKGROUND}));
  // Just the ticked box is saved as on; the two left alone stay off.
  EXPECT_TRUE(appConfig_->GetInvertBackground());
  EXPECT_FALSE(appConfig_->GetShowScale());
  EXPECT_FALSE(appConfig_->GetBeepAfterMeas());
}

// ---- options screen ---------------------------------------------------------

TEST_F(DeviceScreens, TheToolsKeyIsEnabledByTheProgramFiles)
{
  struct Case {
    std::vector<const char*> installed;
    bool enabled;
  } cases[] = {
      {{}, false},
      {{kScope}, true},
      {{kMeter}, true},
      {{kScope, kMeter}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.installed.size()) + " installed");
    fs::remove_all(machine_->Root() / "Hard Disk" / "Software");
    for (const char* program : c.installed)
      Install(program);
    // A new dialog for each row, created after the files are in place.
    COptionsDialog options(document_);
    options.folders = folders_;
    ASSERT_TRUE(options.Create(IDD_OPTIONS, nullptr));
    ASSERT_NE(options.GetToolsKey(), nullptr);
    EXPECT_EQ(options.GetToolsKey()->IsWindowEnabled() != FALSE, c.enabled);
    EXPECT_NE(options.GetMainMenuDialog().GetFastMenu(), nullptr);
    options.DestroyWindow();
  }
}

TEST_F(DeviceScreens, TheOptionsToolsRunTheirPrograms)
{
  // Exit codes 1 for the scope and 2 for the meter are ones that bring a message, so each run
  // leaves a box to check.
  Install(kScope, 1);
  Install(kMeter, 2);
  COptionsDialog options(document_);
  options.folders = folders_;
  ASSERT_TRUE(options.Create(IDD_OPTIONS, nullptr));
  BoxAnswerer boxes;
  // Returns after the program has ended and its box is answered, so the boxes below stand in the
  // order of the two calls.
  options.RunTool(ID_FM_SCOPE);
  options.RunTool(ID_FM_POWER_METER);
  EXPECT_EQ(StartedNames(), (std::vector<std::string>{"BrantelScope", "opticmeter"}));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, String(IDS_SCOPE_NOT_CONNECTED));
  EXPECT_EQ(boxes.boxes[1].text, u"No power meter or light source was found");
  EXPECT_TRUE(options.IsWindowEnabled());
  options.DestroyWindow();
}

// The service shortcut (Home, then Enter) asks whether to leave the program;
// answered no, the screen stays and nothing is posted.
TEST_F(DeviceScreens, TheServiceShortcutAsksBeforeQuitting)
{
  COptionsDialog options(document_);
  options.folders = folders_;
  ASSERT_TRUE(options.Create(IDD_OPTIONS, nullptr));
  BoxAnswerer boxes;
  // Answers the question with no. Left at OK, the answerer would agree to quit.
  boxes.answer = IDCANCEL;
  // False leaves the key to the dialog, though Home is remembered as the first half of the
  // shortcut.
  EXPECT_FALSE(options.OnKeyDownPreview(VK_HOME));
  EXPECT_TRUE(boxes.boxes.empty());
  // True means the key was used up. The question is asked and answered inside this call.
  EXPECT_TRUE(options.OnKeyDownPreview(VK_RETURN));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, String(IDS_QUIT_QUESTION));
  EXPECT_TRUE(::IsWindow(options.m_hWnd));
  MSG quit{};
  // PeekMessageW returns at once, and with false if no WM_QUIT is waiting for this thread.
  EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  // Another key in between breaks the sequence.
  EXPECT_FALSE(options.OnKeyDownPreview(VK_HOME));
  EXPECT_FALSE(options.OnKeyDownPreview(VK_DOWN));
  EXPECT_FALSE(options.OnKeyDownPreview(VK_RETURN));
  // Still the one box from the first sequence, so the broken sequence asked nothing.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  options.DestroyWindow();
}

}  // namespace
