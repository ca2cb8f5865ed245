// The Bluetooth push over the OBEX service and a test peer (a phone taking
// object pushes) on a machine whose table also lists a laptop with file
// transfer only, a printer with neither service and a device out of reach:
// the list of a search, the last device offered at start, the radio modes
// that stop a search, pushes of several files with their failures, and the
// file manager's Send entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "bt/BluetoothStackDriver.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/FileSystemDialog.h"
#include "devui/SendFileViaBlueTooth.h"
#include "devui/ToolkitResources.h"
#include "net/bluetooth_world.h"
#include "net/obex/ObexPushPeer.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using net::obex::ObexPushPeer;
using net::obex::PushPeerOptions;

using CScriptedSender = ScriptedDialog<CSendFileViaBlueTooth>;

// Texts of the "!" boxes shown, each closed at once.
std::vector<CString>* shownMessages = nullptr;

// Called for each window of the thread: TRUE goes on to the next one, FALSE ends the enumeration
// once a box has been dealt with. A box that is not yet visible is left for a later tick.
BOOL CALLBACK CloseBox(HWND window, LPARAM)
{
  if (!::IsWindowVisible(window))
    return TRUE;
  char16_t text[600] = {};
  ::GetWindowTextW(window, text, 600);
  if (CString(text) != u"!")
    return TRUE;
  ::GetDlgItemTextW(window, IDC_MESSAGE_TEXT, text, 600);
  // The text is recorded before the box is told to close. IDOK is posted, so the box closes from
  // its own message loop after this callback has returned.
  shownMessages->push_back(text);
  ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

// A modal box blocks the code that opened it, but its message loop still dispatches this thread
// timer, and that is how the box gets closed without a user. With shownMessages null a tick does
// nothing.
void CALLBACK WatchBoxes(HWND, UINT, UINT_PTR, DWORD)
{
  if (shownMessages != nullptr)
    ::EnumThreadWindows(::GetCurrentThreadId(), &CloseBox, 0);
}

// LB_GETTEXT does not check the buffer's size, so entries must stay below 200 characters. A
// missing list gives a count of 0 or less and so an empty result.
std::vector<CString> ListTexts(CWnd& dialog)
{
  std::vector<CString> texts;
  HWND list = ::GetDlgItem(dialog.m_hWnd, IDC_BT_DEVICE_LIST);
  const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[200] = {};
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

// Pumps until the list holds count entries (false after 10 s).
bool WaitForEntries(CWnd& dialog, size_t count)
{
  // 1000 rounds of 10 ms make the 10 seconds. Pumping in each round lets the dialog handle what
  // the search reports; without it the list could not fill.
  for (int i = 0; i < 1000; ++i) {
    PumpUntilIdle();
    if (ListTexts(dialog).size() >= count)
      return true;
    ::Sleep(10);
  }
  return false;
}

// Selects the entry with the text, as the user does.
void Choose(CWnd& dialog, const CString& text)
{
  HWND list = ::GetDlgItem(dialog.m_hWnd, IDC_BT_DEVICE_LIST);
  const auto texts = ListTexts(dialog);
  for (size_t i = 0; i < texts.size(); ++i) {
    // The whole text must match, including the state, so "Phone:<unk>" is not taken for "Phone
    // <Ready:YES>". LB_SETCURSEL raises no LBN_SELCHANGE of its own, so the dialog is told of the
    // change by hand below.
    if (texts[i] != text)
      continue;
    ::SendMessageW(list, LB_SETCURSEL, i, 0);
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BT_DEVICE_LIST, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    return;
  }
  ADD_FAILURE() << "no entry " << win::Utf16ToUtf8(text.GetString());
}

bool SendEnabled(CWnd& dialog) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDC_BT_SEND)) != FALSE; }

// Gives each test a machine folder with its own registry hive, device table and data files. The
// phone is not started here: a test that needs it calls StartPhone, while Run drives the sender
// dialog and WatchBoxes collects its messages in messages_.
class BluetoothPushTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    // Static, so the stack is registered once per process, by the first test that gets here.
    static const auto stack = RegisterBluetoothStack();
    machine_.emplace(win::MachineKind::Instrument, "brantel_btpush");
    // The hive must be switched before the key is made and the OBEX service registered, because
    // both write into the current hive.
    win::SetRegistryHive(machine_->Root() / "instrument.hive");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    RegisterObexService();
    store_.emplace(u"Software\\ZRV");

    const fs::path peers = machine_->Root() / "peers";
    for (const char* name : {"phone", "laptop", "printer"})
      fs::create_directories(peers / name);
    // "Far away" has no folder, which makes it the device out of reach. The phone has a folder but
    // gets no service record here; StartPhone hands that folder to the peer.
    machine_->Write("Windows/Bluetooth/devices.txt",
                    "local 00:80:98:00:00:01 \"OTDR\"\n"
                    "device 00:19:AB:CD:EF:01 \"Phone\" \"" +
                        (peers / "phone").string() + "\"\ndevice 00:11:22:33:44:55 \"Laptop\" \"" +
                        (peers / "laptop").string() + "\"\ndevice 00:22:33:44:55:66 \"Printer\" \"" +
                        (peers / "printer").string() + "\"\ndevice 0A:0B:0C:0D:0E:0F \"Far away\"\n");
    // File transfer without object push puts the laptop in the list as not ready, while the
    // printer, with only a serial port, must not be listed at all.
    AddRecord(peers / "laptop", OBEXFileTransferServiceClass_UUID);
    AddRecord(peers / "printer", SerialPortServiceClass_UUID);

    // Each file holds 7000 copies of its own first letter, so the received bytes also tell which
    // file they came from.
    for (const char* name : {"a.sor", "b.sor", "c.sor"})
      machine_->Write(std::string("Hard Disk/Data/") + name, std::string(7000, name[0]));
    // Set before the timer starts, so the first tick already has somewhere to record.
    shownMessages = &messages_;
    watch_ = ::SetTimer(nullptr, 0, 25, &WatchBoxes);
  }

  void TearDown() override
  {
    ::KillTimer(nullptr, watch_);
    // Cleared once the timer is gone, because messages_ is destroyed with the fixture.
    shownMessages = nullptr;
    // The peer and the store go first, since both work on the machine's folder and hive; then the
    // hive is let go, and the machine comes last.
    peer_.reset();
    store_.reset();
    win::SetRegistryHive({});
    machine_.reset();
    ToolkitTest::TearDown();
  }

  // The OBEX service's classes in this machine's hive, as the staged
  // instrument hive has them.
  static void RegisterObexService()
  {
    // Loads the module and calls its DllRegisterServer, the usual COM self-registration, so the
    // classes land in whichever hive is current.
    HMODULE module = LoadLibraryW(win::ToWindowsPath(OBEX_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    using Register = HRESULT (*)();
    auto registerServer = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
  }

  // The records differ only in their service class; name, channel and body are the same for every
  // device, so the class alone decides how a device is listed.
  static void AddRecord(const fs::path& folder, const GUID& serviceClass)
  {
    net::bt::ServiceRecord record;
    record.serviceClass = serviceClass;
    record.name = "service";
    record.channel = 9;
    record.record = {0x35, 0x00};
    net::bt::AddServiceIn(folder, record);
  }

  // The folder and inbox are set here whatever the caller passes, so options serve only for things
  // like refused or failing names. The reference holds until the next StartPhone or TearDown,
  // which destroy the peer.
  ObexPushPeer& StartPhone(PushPeerOptions options = {})
  {
    options.bluetoothFolder = machine_->Root() / "peers" / "phone";
    options.inbox = machine_->Root() / "inbox";
    peer_ = std::make_unique<ObexPushPeer>(options);
    EXPECT_TRUE(peer_->Running());
    return *peer_;
  }

  void SetRadioMode(int mode) { machine_->Write("Windows/Bluetooth/mode.txt", std::to_string(mode) + "\n"); }

  // Runs the sender through the steps and closes it.
  void Run(CScriptedSender& sender, std::vector<std::function<void(CScriptedSender&)>> steps)
  {
    // Each step is wrapped so that it receives the sender it runs on. The sender is captured by
    // reference, which holds because DoModal returns before the caller's sender goes away.
    for (auto& step : steps)
      sender.steps.push_back([&sender, step] { step(sender); });
    // Added last, so the dialog also closes after a failed ASSERT in a step: that leaves only the
    // step's own lambda, and the steps after it still run.
    sender.steps.push_back([&sender] { sender.EndDialog(IDCANCEL); });
    sender.DoModal();
  }

  // A search, the phone chosen and Send pressed.
  static std::vector<std::function<void(CScriptedSender&)>> SearchAndSendToPhone()
  {
    // Three entries are awaited, not four, because the printer is left out. F2 is Send and comes
    // as a step of its own after the choice.
    return {[](CScriptedSender& d) {
              d.RestartSearch();
              ASSERT_TRUE(WaitForEntries(d, 3));
              Choose(d, u"Phone <Ready:YES>");
            },
            [](CScriptedSender& d) { d.OnF2Key(); }};
  }

  // The path as the program sees it: "\Hard Disk\Data\a.sor" is the file SetUp wrote as "Hard
  // Disk/Data/a.sor" under the machine's root.
  static CString DataPath(const char* name) { return CString(u"\\Hard Disk\\Data\\") + CString(name); }

  // Optional and pointer members, so that SetUp and TearDown decide when each is made and
  // destroyed and in which order.
  std::optional<win::testing::TempMachine> machine_;
  std::optional<CAppConfig> store_;
  std::unique_ptr<ObexPushPeer> peer_;
  std::vector<CString> messages_;
  UINT_PTR watch_ = 0;
};

TEST_F(BluetoothPushTest, ASearchListsWhoTakesAPushAndLeavesOutWhoTakesNoFiles)
{
  StartPhone();
  std::vector<CString> before, after;
  // Both start as the opposite of what is expected, so a step that never ran cannot pass.
  bool enabledBefore = true, enabledAfter = false;
  CScriptedSender sender(*store_, nullptr, DataPath("a.sor"));
  Run(sender, {[&](CScriptedSender& d) {
        before = ListTexts(d);
        d.RestartSearch();
        EXPECT_TRUE(d.IsSearching());
        ASSERT_TRUE(WaitForEntries(d, 3));
        // Another scan finds nothing new.
        ::Sleep(kObexScanIntervalMs * 2);
        PumpUntilIdle();
        // Taken after two scan intervals, so a device found again must not have been added a
        // second time.
        after = ListTexts(d);
        enabledBefore = SendEnabled(d);
        // A device that is not ready can still be chosen: Send depends on there being a selection,
        // not on the state shown.
        Choose(d, u"Laptop <Ready:NO>");
        enabledAfter = SendEnabled(d);
      }});
  EXPECT_TRUE(before.empty()) << "no search runs at start";
  // The entries come in alphabetical order, not in that of devices.txt, where the phone is first.
  // "<unk>" marks a device whose services could not be learned.
  EXPECT_EQ(after, (std::vector<CString>{u"Far away:<unk>", u"Laptop <Ready:NO>", u"Phone <Ready:YES>"}));
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BluetoothPushTest, ThreeFilesWithTheSecondMissingStopAfterTheFirst)
{
  ObexPushPeer& phone = StartPhone();
  const std::vector<CString> paths = {DataPath("a.sor"), DataPath("gone.sor"), DataPath("c.sor")};
  {
    // The inner block destroys the sender before the log is checked, so its connection is
    // certainly finished with.
    CScriptedSender sender(*store_, nullptr, paths);
    Run(sender, SearchAndSendToPhone());
  }
  // The phone notes the end of a connection in its own time, so the test waits for it before
  // comparing the whole log.
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "CLOSED"}))
      << "no DISCONNECT, the third file not tried";
  EXPECT_EQ(phone.Received().at(u"a.sor"), std::vector<uint8_t>(7000, 'a'));
  // For a file that cannot be found, the box shows just its path.
  EXPECT_EQ(messages_, (std::vector<CString>{DataPath("gone.sor")}));
}

TEST_F(BluetoothPushTest, AllFilesSentOnOneConnectionThenDisconnect)
{
  ObexPushPeer& phone = StartPhone();
  const std::vector<CString> paths = {DataPath("a.sor"), DataPath("b.sor"), DataPath("c.sor")};
  {
    CScriptedSender sender(*store_, nullptr, paths);
    Run(sender, SearchAndSendToPhone());
  }
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
  // A single CONNECT and a single DISCONNECT around three files show that the connection is kept
  // between them.
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "PUT b.sor 7000",
                                                   "STORED b.sor 7000", "PUT c.sor 7000", "STORED c.sor 7000",
                                                   "DISCONNECT", "CLOSED"}));
  EXPECT_TRUE(fs::exists(machine_->Root() / "inbox" / "c.sor"));
  EXPECT_TRUE(messages_.empty());
}

// F2 pressed again while the files go (the push keeps the screen alive, so
// keys come in during it) starts no second push over the first.
CScriptedSender* pressedAgain = nullptr;
// Counts the presses made while the push runs, so the test can tell that it really tried what it
// claims to.
int pressesDuringPush = 0;
void CALLBACK PressSendAgain(HWND, UINT, UINT_PTR, DWORD)
{
  if (pressedAgain == nullptr)
    return;
  ++pressesDuringPush;
  pressedAgain->OnF2Key();
}

TEST_F(BluetoothPushTest, ASecondSendDuringAPushStartsNoOther)
{
  ObexPushPeer& phone = StartPhone();
  const std::vector<CString> paths = {DataPath("a.sor"), DataPath("b.sor")};
  {
    CScriptedSender sender(*store_, nullptr, paths);
    std::vector<std::function<void(CScriptedSender&)>> steps = SearchAndSendToPhone();
    // Replaces the plain Send step. The timer runs only around OnF2Key, so every extra press falls
    // within the push, whenever that pumps messages.
    steps.back() = [](CScriptedSender& d) {
      pressedAgain = &d;
      pressesDuringPush = 0;
      const UINT_PTR timer = ::SetTimer(nullptr, 0, 5, &PressSendAgain);
      d.OnF2Key();
      ::KillTimer(nullptr, timer);
      // Cleared before the dialog goes away, so PressSendAgain cannot reach a dead sender.
      pressedAgain = nullptr;
    };
    Run(sender, steps);
  }
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
  // Without this check the test would also pass if the push had never let a key in.
  ASSERT_GT(pressesDuringPush, 0) << "no key came in during the push";
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "PUT b.sor 7000",
                                                   "STORED b.sor 7000", "DISCONNECT", "CLOSED"}));
}

// A refused or failed transfer is not reported as sent: the user sees why
// and the files after it are not tried.
TEST_F(BluetoothPushTest, AFailedPutOrWriteEndsTheRun)
{
  // A refused file is turned down before its data goes, so the log has REFUSED and no PUT for it;
  // a failing one is accepted first and breaks during the write, giving PUT and then FAILED.
  struct Case {
    const char* refused;
    const char* failing;
    const char* message;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"b.sor",
       "",
       "Error getting Sending PUT -- perhaps the server doesnt allow them",
       {"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "REFUSED b.sor", "CLOSED"}},
      {"",
       "b.sor",
       "Write Failed -- could the server be in read-only mode?",
       {"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "PUT b.sor 7000", "FAILED b.sor", "CLOSED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    messages_.clear();
    // Every case gets a new peer with options of its own, so neither the log nor the refused names
    // carry over from the case before.
    PushPeerOptions options;
    // An empty string means that nothing is refused in this case, so the list is left empty
    // instead of holding an empty name.
    if (*c.refused)
      options.refusedNames = {win::Utf8ToUtf16(c.refused)};
    if (*c.failing)
      options.failingNames = {win::Utf8ToUtf16(c.failing)};
    ObexPushPeer& phone = StartPhone(options);
    const std::vector<CString> paths = {DataPath("a.sor"), DataPath("b.sor"), DataPath("c.sor")};
    {
      CScriptedSender sender(*store_, nullptr, paths);
      Run(sender, SearchAndSendToPhone());
    }
    ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
    EXPECT_EQ(phone.Log(), c.log);
    // Exactly one message: the user is told once, and c.sor is never tried.
    EXPECT_EQ(messages_, (std::vector<CString>{CString(c.message)}));
  }
}

TEST_F(BluetoothPushTest, SendFileIsTrueOnlyForAWholeTransfer)
{
  PushPeerOptions options;
  options.refusedNames = {u"b.sor"};
  ObexPushPeer& phone = StartPhone(options);
  // 16 characters of folder, 250 of name and 4 of extension make 270; the check below makes sure
  // that this is over the limit.
  const CString longPath = u"\\Hard Disk\\Data\\" + CString(std::u16string(250, u'x').c_str()) + u".sor";
  ASSERT_GT(longPath.GetLength(), CSendFileViaBlueTooth::kMaxPathLength);
  // The file really exists, so the refusal can only come from the length of its path.
  machine_->Write("Hard Disk/Data/" + std::string(250, 'x') + ".sor", "long");
  std::vector<bool> results;
  CScriptedSender sender(*store_, nullptr, DataPath("a.sor"));
  Run(sender, {[&](CScriptedSender& d) {
                 // With no device bound the call fails quietly: the list of messages checked at
                 // the end has no entry for it.
                 EXPECT_FALSE(d.SendFile(DataPath("a.sor"), true)) << "no device bound yet";
                 d.RestartSearch();
                 ASSERT_TRUE(WaitForEntries(d, 3));
                 Choose(d, u"Phone <Ready:YES>");
               },
               [&](CScriptedSender& d) {
                 d.SendToSelected();  // binds, sends a.sor, disconnects
                 // SendToSelected leaves the device bound after it disconnects, so these calls
                 // need no new choice. The last one shows that a refused file and a too long path
                 // do not spoil the transfer after them.
                 results.push_back(d.SendFile(DataPath("c.sor"), true));
                 results.push_back(d.SendFile(DataPath("b.sor"), false));
                 results.push_back(d.SendFile(longPath, false));
                 results.push_back(d.SendFile(DataPath("a.sor"), false));
               }});
  EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(messages_,
            (std::vector<CString>{u"Error getting Sending PUT -- perhaps the server doesnt allow them", longPath}));
  const auto log = phone.Log();
  // Once from SendToSelected and once from the last SendFile.
  EXPECT_EQ(std::count(log.begin(), log.end(), "STORED a.sor 7000"), 2);
  // Three x's in a row occur only in the long name, so no line may contain them.
  for (const std::string& line : log)
    EXPECT_EQ(line.find("xxx"), std::string::npos) << "the long path went out: " << line;
}

TEST_F(BluetoothPushTest, TheLastDeviceIsOfferedAtStartWithoutASearch)
{
  ObexPushPeer& phone = StartPhone();
  {
    CScriptedSender first(*store_, nullptr, DataPath("a.sor"));
    Run(first, SearchAndSendToPhone());
  }
  ASSERT_TRUE(phone.WaitFor("DISCONNECT", 5000));
  // The first sender left the name, address and service class in the store; the class is that of
  // OBEX Object Push. The second sender works from the same store.
  EXPECT_EQ(store_->GetString(u"LastRemoteDeviceNameV", CString()), u"Phone");
  EXPECT_EQ(store_->GetString(u"LastRemoteDeviceAddressV", CString()), u"00:19:AB:CD:EF:01");
  EXPECT_EQ(store_->GetString(u"LastRemoteDeviceUUIDV", CString()), u"{00001105-0000-1000-8000-00805f9b34fb}");

  std::vector<CString> atStart;
  // Starts as true, so only a sender that really reports no search can pass.
  bool searching = true;
  CScriptedSender second(*store_, nullptr, DataPath("b.sor"));
  Run(second, {[&](CScriptedSender& d) {
                 PumpUntilIdle();
                 atStart = ListTexts(d);
                 searching = d.IsSearching();
                 // The stored device is listed as "<unk>", since nothing has asked it about its
                 // services in this session, and it can still be sent to.
                 Choose(d, u"Phone:<unk>");
               },
               [](CScriptedSender& d) { d.OnF2Key(); }});
  EXPECT_EQ(atStart, (std::vector<CString>{u"Phone:<unk>"}));
  EXPECT_FALSE(searching);
  ASSERT_TRUE(phone.WaitFor("STORED b.sor 7000", 5000)) << "sent to the stored address, the channel by its class";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BluetoothPushTest, RadioModesOneFourAndFiveStopTheSearch)
{
  StartPhone();
  // Mode 3 is the counter-check: the search starts there without a message, while 1, 4 and 5 give
  // one message and no search.
  for (const int mode : {1, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    messages_.clear();
    SetRadioMode(mode);
    bool searching = false;
    CScriptedSender sender(*store_, nullptr, DataPath("a.sor"));
    Run(sender, {[&](CScriptedSender& d) {
          d.RestartSearch();
          searching = d.IsSearching();
        }});
    const bool ready = mode == 3;
    EXPECT_EQ(searching, ready);
    EXPECT_EQ(messages_, ready ? std::vector<CString>{} : std::vector<CString>{u"Device not present or not ready"});
  }
}

TEST_F(BluetoothPushTest, NothingSelectedIsSaid)
{
  CScriptedSender sender(*store_, nullptr, DataPath("a.sor"));
  // Each test has a fresh hive, so there is no last device to offer, and without a search the list
  // is empty. The call returns because WatchBoxes closes its box.
  Run(sender, {[](CScriptedSender& d) { d.SendToSelected(); }});
  EXPECT_EQ(messages_, (std::vector<CString>{u"Nothing Selected"}));
}

// The file manager's Other actions: Send comes first while a file is
// selected and the radio is ready; it sends the ticked files, not folders.
class CBluetoothFileDialog : public CFileSystemDialog {
public:
  using CFileSystemDialog::CFileSystemDialog;
  void ClearPreview() override {}
  void OpenSelected() override {}
  void SaveAtSelection() override {}
  // Stops the preview timer, so that it does not keep firing for a preview this dialog does not
  // draw.
  void ShowPreview() override { KillTimer(kPreviewTimerId); }
  bool IsPreviewable(const CString&) override { return false; }
};

// Pilots the sender the file manager opens: a search, the phone, Send,
// then Close.
void CALLBACK PilotSender(HWND, UINT, UINT_PTR, DWORD)
{
  // Each tick does what it can and returns, so the pilot does nothing until the sender's window is
  // up and visible.
  HWND window = ::FindWindowW(nullptr, u"Send file");
  if (window == nullptr || !::IsWindowVisible(window))
    return;
  // Looks up only windows that have a lasting CWnd object, and the cast gives null when that
  // object is not the sender.
  auto* dialog = dynamic_cast<CSendFileViaBlueTooth*>(CWnd::FromHandlePermanent(window));
  // The push pumps messages, so this timer comes again inside it.
  static bool sending = false;
  if (dialog == nullptr || sending)
    return;
  // The search is started only when none runs and nothing is listed, so later ticks do not restart
  // it.
  if (!dialog->IsSearching() && ListTexts(*dialog).empty())
    dialog->OnF1Key();
  // Returns and lets the next tick look again, because waiting in the callback would hold up the
  // messages that fill the list.
  if (ListTexts(*dialog).size() < 3)
    return;
  Choose(*dialog, u"Phone <Ready:YES>");
  sending = true;
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_BT_SEND, BN_CLICKED), 0);
  // The button message was sent, not posted, so the push is over by now and the posted cancel
  // closes a sender that has finished.
  sending = false;
  ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(BluetoothPushTest, SendIsOfferedForAFileWhileTheRadioIsReady)
{
  struct Case {
    int mode;  // 0: no "mode.txt", the radio is on
    const char* selected;
    bool offered;
  };
  const Case cases[] = {
      {0, "a.sor", true},  {3, "a.sor", true},  {1, "a.sor", false},
      {4, "a.sor", false}, {5, "a.sor", false}, {3, "folder", false},
  };
  fs::create_directories(machine_->Root() / "Hard Disk" / "Data" / "folder");
  CFileSystem roots(*store_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.selected);
    // Removing the file first keeps the mode of the case before from leaking into a case with mode
    // 0. A missing file is no error here.
    fs::remove(machine_->Root() / "Windows" / "Bluetooth" / "mode.txt");
    if (c.mode != 0)
      SetRadioMode(c.mode);
    std::vector<UINT> commands;
    ScriptedDialog<CBluetoothFileDialog> manager(roots, *store_);
    manager.fileExtensions = {CString(u"sor")};
    manager.steps.push_back([&] {
      manager.GetTree().SelectNearestExistingPath(DataPath(c.selected));
      for (const auto& action : manager.OtherActions())
        commands.push_back(action.command);
      manager.EndDialog(IDCANCEL);
    });
    manager.DoModal();
    // These three are offered in every case, even for a folder or with the radio off; Send, when
    // offered, goes in front of them.
    std::vector<UINT> expected = {IDB_KEY_CREATE_FOLDER, IDB_KEY_COPY, IDB_KEY_DELETE_ITEM};
    if (c.offered)
      expected.insert(expected.begin(), IDB_KEY_SEND);
    EXPECT_EQ(commands, expected);
  }
}

TEST_F(BluetoothPushTest, TheFileManagerSendsTheTickedFiles)
{
  ObexPushPeer& phone = StartPhone();
  fs::create_directories(machine_->Root() / "Hard Disk" / "Data" / "folder");
  CFileSystem roots(*store_);
  ScriptedDialog<CBluetoothFileDialog> manager(roots, *store_);
  manager.fileExtensions = {CString(u"sor")};
  // Started before the manager opens, because the steps are held up while the sender's dialog is
  // open and only a timer can work it then.
  const UINT_PTR pilot = ::SetTimer(nullptr, 0, 30, &PilotSender);
  manager.steps.push_back([&] {
    // b.sor is selected but not ticked, and the log below lacks it: once files are ticked, they
    // decide what is sent and the selection does not.
    manager.GetTree().SelectNearestExistingPath(DataPath("b.sor"));
    // The folder is ticked along with the files to show that it is passed over.
    for (const char* ticked : {"a.sor", "c.sor", "folder"}) {
      HTREEITEM item = manager.GetTree().GetNodeForPath(DataPath(ticked));
      ASSERT_NE(item, nullptr) << ticked;
      manager.GetTree().SetCheck(item, TRUE);
    }
  });
  manager.steps.push_back([&] { manager.SendSelectedViaBluetooth(); });
  manager.steps.push_back([&] { manager.EndDialog(IDCANCEL); });
  manager.DoModal();
  ::KillTimer(nullptr, pilot);
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT a.sor 7000", "STORED a.sor 7000", "PUT c.sor 7000",
                                                   "STORED c.sor 7000", "DISCONNECT", "CLOSED"}));
  std::vector<CString> ticked;
  manager.GetTree().GetCheckedPaths(ticked);
  EXPECT_TRUE(ticked.empty()) << "the ticks are cleared";
}

}  // namespace

namespace {

// The demonstration program on a machine of its own, with the staged hive
// (the OBEX service registered) and this process playing the phone.
TEST(BluetoothPushRun, TheFileManagerPushesTwoTickedFilesToThePhone)
{
  const fs::path out = fs::path(ARTIFACTS_DIR) / "toolkit_demo_push";
  const fs::path root = out / "root";
  std::error_code error;
  // Clears the results of an earlier run, so an old inbox cannot satisfy the checks. The error
  // code keeps a missing folder from throwing.
  fs::remove_all(out, error);
  fs::create_directories(root / "Windows" / "Registry");
  // The program works on a copy, so what it writes to its registry does not change the staged
  // hive.
  fs::copy_file(fs::path(STAGE_INSTRUMENT_DIR) / "Windows" / "Registry" / "instrument.hive",
                root / "Windows" / "Registry" / "instrument.hive");
  const fs::path phoneFolder = root / "peers" / "phone";
  const fs::path laptopFolder = root / "peers" / "laptop";
  fs::create_directories(phoneFolder);
  fs::create_directories(laptopFolder);
  fs::create_directories(root / "Windows" / "Bluetooth");
  // The stream is a temporary that ends with this statement, so the table is flushed and closed
  // before the program starts.
  std::ofstream(root / "Windows" / "Bluetooth" / "devices.txt")
      << "local 00:80:98:00:00:01 \"OTDR\"\n"
      << "device 00:19:AB:CD:EF:01 \"Phone\" \"" << phoneFolder.string() << "\"\n"
      << "device 00:11:22:33:44:55 \"Laptop\" \"" << laptopFolder.string() << "\"\n"
      << "device 0A:0B:0C:0D:0E:0F \"Far away\"\n";
  net::bt::ServiceRecord ftp;
  ftp.serviceClass = OBEXFileTransferServiceClass_UUID;
  ftp.name = "OBEX File Transfer";
  ftp.channel = 9;
  ftp.record = {0x35, 0x00};
  net::bt::AddServiceIn(laptopFolder, ftp);
  PushPeerOptions options;
  options.bluetoothFolder = phoneFolder;
  options.inbox = out / "phone-inbox";
  // The phone runs before the program is launched, so it is there to be found when the search
  // begins.
  ObexPushPeer phone(options);
  ASSERT_TRUE(phone.Running());

  // The real clock: the search and the transfer run on threads.
  const std::string command = "\"" + std::string(WINRUN) + "\" --machine instrument --root \"" + root.string() +
                              "\" --out \"" + out.string() + "\" --script \"" + PUSH_SCRIPT + "\" \"" + TOOLKIT_DEMO +
                              "\" > \"" + (out / "winrun.log").string() + "\" 2>&1";
  // Blocks until the program has ended; the phone goes on answering in this process meanwhile.
  const int status = std::system(command.c_str());
  std::ifstream logFile(out / "winrun.log");
  // The program's output is read back so that a failing exit code is reported together with what
  // the program said.
  const std::string log((std::istreambuf_iterator<char>(logFile)), {});
  ASSERT_EQ(WEXITSTATUS(status), 0) << log;
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000));
  // Differing sizes, 3000 and 3100 bytes, keep the two files apart in the log.
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT 01_route7_1310.sor 3000",
                                                   "STORED 01_route7_1310.sor 3000", "PUT 02_route7_1550.sor 3100",
                                                   "STORED 02_route7_1550.sor 3100", "DISCONNECT", "CLOSED"}));
  EXPECT_EQ(fs::file_size(out / "phone-inbox" / "02_route7_1550.sor"), 3100u);
  // The caller is the "local" address of devices.txt, 00:80:98:00:00:01, written as one number.
  EXPECT_EQ(phone.LastCaller(), 0x008098000001ull);
}

}  // namespace
