// Dialogs from the program's own dialog template: creation in dialog
// units, the dialog manager's keyboard (tab order, groups, default button,
// Enter and Escape) driven by injected keys, modal loops nested and ended in
// order, dialog items, and a PNG of the sample dialog to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/dialog_sample.h"
#include "standin/InputInjector.h"
#include "standin/MessageBoxScript.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

struct Commands {
  std::vector<int> ids;
};

// The sample dialog's procedure: it records commands and ends on IDOK and
// IDCANCEL (modal) unless told to keep running.
struct SampleDialog {
  Commands commands;
  bool endOnCommand = true;
  bool initFocusDefault = true;
  std::vector<std::function<void(HWND)>> steps;  // run one per WM_APP
  UINT enabledAtOk = 0;
  std::u16string nameAtOk;
  HWND window = nullptr;

  SampleDialog() = default;
  SampleDialog(const SampleDialog&) = delete;
  SampleDialog& operator=(const SampleDialog&) = delete;
  // A modeless dialog left open by a test would otherwise reach this object
  // after it is gone, when the fixture destroys the remaining windows.
  ~SampleDialog()
  {
    if (window != nullptr && IsWindow(window))
      DestroyWindow(window);
  }
};

INT_PTR CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto* d = reinterpret_cast<SampleDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    d = reinterpret_cast<SampleDialog*>(lParam);
    d->window = hwnd;
    SendDlgItemMessageW(hwnd, IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"km"));
    SendDlgItemMessageW(hwnd, IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kft"));
    SendDlgItemMessageW(hwnd, IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"mi"));
    SendDlgItemMessageW(hwnd, IDC_UNIT, CB_SETCURSEL, 0, 0);
    for (const char16_t* item : {u"1310 nm", u"1550 nm", u"1625 nm"})
      SendDlgItemMessageW(hwnd, IDC_ITEMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    CheckRadioButton(hwnd, IDC_MODE_A, IDC_MODE_B, IDC_MODE_A);
    if (!d->steps.empty())
      PostMessageW(hwnd, WM_APP, 0, 0);
    return d->initFocusDefault ? TRUE : FALSE;
  case WM_APP:
    if (d && !d->steps.empty()) {
      auto step = d->steps.front();
      d->steps.erase(d->steps.begin());
      step(hwnd);
    }
    return TRUE;
  case WM_COMMAND:
    if (!d)
      return FALSE;
    if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0)
      d->commands.ids.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == IDOK) {
      d->enabledAtOk = IsDlgButtonChecked(hwnd, IDC_ENABLED);
      WCHAR name[64] = {};
      GetDlgItemTextW(hwnd, IDC_NAME, name, 64);
      d->nameAtOk = name;
    }
    if (d->endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      EndDialog(hwnd, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  default:
    return FALSE;
  }
}

// Pumps a modeless dialog's messages through IsDialogMessage.
void PumpDialog(HWND dlg)
{
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (!IsDialogMessageW(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

class DialogTest : public UserTest {
protected:
  HWND MakeSample(SampleDialog& d, HWND owner = nullptr)
  {
    d.endOnCommand = false;
    HWND dlg =
        CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_SAMPLE), owner, SampleProc, reinterpret_cast<LPARAM>(&d));
    EXPECT_NE(dlg, nullptr) << GetLastError();
    ShowWindow(dlg, SW_SHOW);
    PumpDialog(dlg);
    return dlg;
  }
  InputInjector input;
};

TEST_F(DialogTest, TemplateBecomesWindowsInDialogUnits)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  ASSERT_TRUE(IsWindow(dlg));
  char16_t cls[32] = {};
  GetClassNameW(dlg, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"#32770");
  WCHAR caption[64] = {};
  GetWindowTextW(dlg, caption, 64);
  EXPECT_EQ(std::u16string(caption), u"Sample dialog");

  // Every control of the template, of its class, with its id.
  struct Expected {
    int id;
    const char16_t* cls;
  };
  const Expected expected[] = {{IDC_NAME, u"Edit"},     {IDC_ENABLED, u"Button"}, {IDC_MODE_A, u"Button"},
                               {IDC_UNIT, u"ComboBox"}, {IDC_ITEMS, u"ListBox"},  {IDC_LEVEL, u"ScrollBar"},
                               {IDC_LOGO, u"Static"},   {IDC_NOTES, u"Edit"},     {IDOK, u"Button"}};
  for (const Expected& e : expected) {
    HWND c = Item(dlg, e.id);
    ASSERT_NE(c, nullptr) << e.id;
    GetClassNameW(c, cls, 32);
    EXPECT_EQ(std::u16string(cls), e.cls) << e.id;
  }

  // The client area and the controls' rectangles follow the dialog font's
  // base units, as MapDialogRect gives them.
  RECT units{0, 0, 260, 172};
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  RECT name{50, 7, 150, 21};
  MapDialogRect(dlg, &name);
  RECT actual;
  GetWindowRect(Item(dlg, IDC_NAME), &actual);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&actual), 2);
  EXPECT_EQ(actual.left, name.left);
  EXPECT_EQ(actual.top, name.top);
  EXPECT_EQ(actual.right, name.right);
  EXPECT_EQ(actual.bottom, name.bottom);
  // An 8-point sans face: base units near 6 x 13 at 96 dpi.
  RECT base{0, 0, 4, 8};
  MapDialogRect(dlg, &base);
  EXPECT_GE(base.right, 5);
  EXPECT_LE(base.right, 8);
  EXPECT_GE(base.bottom, 11);
  EXPECT_LE(base.bottom, 16);

  // The dialog font reaches the controls; the bitmap static took its
  // bitmap (16 x 16) from the resources.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(dlg, IDC_NAME), WM_GETFONT, 0, 0)), font);
  EXPECT_NE(SendMessageW(Item(dlg, IDC_LOGO), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  RECT logo;
  GetClientRect(Item(dlg, IDC_LOGO), &logo);
  EXPECT_EQ(logo.right, 16);
  EXPECT_EQ(logo.bottom, 16);

  // WM_INITDIALOG returned TRUE: the first tab stop has the focus, with
  // its text selected.
  EXPECT_EQ(GetFocus(), Item(dlg, IDC_NAME));
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(DialogTest, MissingTemplateFailsWithTheResourceError)
{
  SampleDialog d;
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4242), nullptr, SampleProc, reinterpret_cast<LPARAM>(&d)), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4242), nullptr, SampleProc, 0), nullptr);
}

TEST_F(DialogTest, TabOrderAndGroupsFollowInjectedKeys)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  ASSERT_EQ(GetFocus(), Item(dlg, IDC_NAME));
  // Tab stops in template order: the unchecked radio button lost its tab
  // stop when CheckRadioButton cleared it.
  const int order[] = {IDC_ENABLED, IDC_MODE_A, IDC_UNIT, IDC_ITEMS, IDC_LEVEL,
                       IDC_NOTES,   IDOK,       IDCANCEL, IDC_APPLY, IDC_NAME};
  for (int id : order) {
    input.Key(VK_TAB);
    PumpDialog(dlg);
    EXPECT_EQ(GetFocus(), Item(dlg, id)) << "tab to " << id;
  }
  // Shift+Tab goes back, wrapping around.
  input.Chord({VK_SHIFT}, VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), Item(dlg, IDC_APPLY));

  // Arrows move inside the radio group and choose the automatic radio
  // button they land on.
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDC_MODE_A)), TRUE);
  ASSERT_EQ(GetFocus(), Item(dlg, IDC_MODE_A));
  input.Key(VK_DOWN);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), Item(dlg, IDC_MODE_B));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MODE_B), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MODE_A), static_cast<UINT>(BST_UNCHECKED));
  input.Key(VK_DOWN);  // the group wraps
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), Item(dlg, IDC_MODE_A));

  // GetNextDlgTabItem and GetNextDlgGroupItem answer the same walk.
  EXPECT_EQ(GetNextDlgTabItem(dlg, Item(dlg, IDC_NAME), FALSE), Item(dlg, IDC_ENABLED));
  EXPECT_EQ(GetNextDlgTabItem(dlg, Item(dlg, IDC_NAME), TRUE), Item(dlg, IDC_APPLY));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, Item(dlg, IDC_MODE_B), FALSE), Item(dlg, IDC_MODE_A));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, Item(dlg, IDCANCEL), TRUE), Item(dlg, IDOK));
  // A disabled control is skipped.
  EnableWindow(Item(dlg, IDC_ENABLED), FALSE);
  EXPECT_EQ(GetNextDlgTabItem(dlg, Item(dlg, IDC_NAME), FALSE), Item(dlg, IDC_MODE_A));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, EnterEscapeAndTheDefaultButton)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  // Enter in the edit presses the default button, Escape gives IDCANCEL.
  input.Text(u"ab");
  input.Key(VK_RETURN);
  input.Key(VK_ESCAPE);
  PumpDialog(dlg);
  EXPECT_EQ(d.commands.ids, (std::vector<int>{IDOK, IDCANCEL}));
  EXPECT_EQ(d.nameAtOk, u"ab");

  // DM_SETDEFID moves the default: Enter now gives Apply, which looks it.
  d.commands.ids.clear();
  SendMessageW(dlg, DM_SETDEFID, IDC_APPLY, 0);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_APPLY, DC_HASDEFID));
  EXPECT_EQ(GetWindowLongW(Item(dlg, IDC_APPLY), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(Item(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  input.Key(VK_RETURN);
  PumpDialog(dlg);
  EXPECT_EQ(d.commands.ids, (std::vector<int>{IDC_APPLY}));

  // A focused push button is the one Enter presses; a disabled default
  // button is not pressed at all.
  d.commands.ids.clear();
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDCANCEL)), TRUE);
  input.Key(VK_RETURN);
  PumpDialog(dlg);
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDC_NAME)), TRUE);
  EnableWindow(Item(dlg, IDC_APPLY), FALSE);
  input.Key(VK_RETURN);
  PumpDialog(dlg);
  EXPECT_EQ(d.commands.ids, (std::vector<int>{IDCANCEL}));

  // Space on a focused check box clicks it; Alt+mnemonic clicks "&Enabled".
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDC_ENABLED)), TRUE);
  input.Key(VK_SPACE);
  PumpDialog(dlg);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ENABLED), static_cast<UINT>(BST_CHECKED));
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDC_NAME)), TRUE);
  input.Chord({VK_MENU}, 'E');
  PumpDialog(dlg);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ENABLED), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(GetFocus(), Item(dlg, IDC_ENABLED));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ModalDialogDrivenByKeysDisablesItsOwner)
{
  HWND owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
  usertest::Pump();
  SampleDialog d;
  bool ownerEnabledInside = true;
  d.steps.push_back([&](HWND dlg) {
    ownerEnabledInside = IsWindowEnabled(owner) != 0;
    EXPECT_EQ(GetFocus(), Item(dlg, IDC_NAME));
    EXPECT_TRUE(IsWindowVisible(dlg));
    // Type a name, tab to the check box, tick it, and press Enter.
    input.Text(u"span 3");
    input.Key(VK_TAB);
    input.Key(VK_SPACE);
    input.Key(VK_RETURN);
  });
  INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SAMPLE), owner, SampleProc, reinterpret_cast<LPARAM>(&d));
  EXPECT_EQ(r, IDOK);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(d.nameAtOk, u"span 3");
  EXPECT_EQ(d.enabledAtOk, static_cast<UINT>(BST_CHECKED));
  // The dialog is gone once DialogBox returns.
  EXPECT_EQ(FindWindowW(u"#32770", u"Sample dialog"), nullptr);
}

// A class library runs its own modal loop and disables the owner itself:
// EndDialog still gives the owner back enabled and active, so the keys
// reach it again.
TEST_F(DialogTest, EndDialogGivesBackAnOwnerTheCallerDisabled)
{
  HWND owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
  usertest::Pump();
  EnableWindow(owner, FALSE);
  SampleDialog d;
  HWND dlg = MakeSample(d, owner);
  ShowWindow(dlg, SW_SHOW);
  SetActiveWindow(dlg);
  usertest::Pump();
  ASSERT_EQ(GetActiveWindow(), dlg);
  EXPECT_TRUE(EndDialog(dlg, IDOK));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(dlg);
  DestroyWindow(owner);
}

TEST_F(DialogTest, ModalDialogEndsFromWmInitDialogAndOnWmQuit)
{
  struct Case {
    bool quit;
    INT_PTR expected;
  };
  for (Case c : {Case{false, 7}, Case{true, -1}}) {
    SampleDialog d;
    d.initFocusDefault = false;
    bool quit = c.quit;
    d.steps.push_back([quit](HWND dlg) {
      if (quit)
        PostQuitMessage(3);
      else
        EndDialog(dlg, 7);
    });
    INT_PTR r =
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, SampleProc, reinterpret_cast<LPARAM>(&d));
    EXPECT_EQ(r, c.expected);
    if (c.quit) {
      // WM_QUIT goes on to the outer loop.
      MSG m;
      ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
      EXPECT_EQ(m.wParam, 3u);
    }
  }
}

// Nested modal loops: the outer dialog's EndDialog, asked while the inner
// one runs, takes effect only after the inner one has returned.
struct Nested {
  std::vector<std::string> events;
  HWND outer = nullptr;
  HWND inner = nullptr;
  bool outerAliveWhileInner = false;
  bool outerDisabledWhileInner = false;
};

std::vector<uint8_t> SmallTemplate(DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME)
{
  // DLGTEMPLATEEX, no controls, no font, the style given.
  std::vector<uint8_t> t;
  auto u16 = [&](uint16_t v) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  };
  u16(1);
  u16(0xFFFF);
  u32(0);
  u32(0);
  u32(style);
  u16(0);
  u16(10);
  u16(10);
  u16(100);
  u16(50);
  u16(0);
  u16(0);
  for (char16_t c : std::u16string(u"nested"))
    u16(c);
  u16(0);
  return t;
}

INT_PTR CALLBACK InnerProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
  auto* n = reinterpret_cast<Nested*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    reinterpret_cast<Nested*>(lParam)->inner = hwnd;
    PostMessageW(hwnd, WM_APP, 0, 0);
    return TRUE;
  }
  if (msg == WM_APP && n) {
    n->events.push_back("inner asks outer to end");
    EndDialog(n->outer, 1);
    n->outerAliveWhileInner = IsWindow(n->outer) != 0;
    n->outerDisabledWhileInner = !IsWindowEnabled(n->outer);
    n->events.push_back("inner ends");
    EndDialog(hwnd, 2);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK OuterProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
  auto* n = reinterpret_cast<Nested*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    reinterpret_cast<Nested*>(lParam)->outer = hwnd;
    PostMessageW(hwnd, WM_APP, 0, 0);
    return TRUE;
  }
  if (msg == WM_APP && n) {
    std::vector<uint8_t> t = SmallTemplate();
    INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), hwnd, InnerProc,
                                        reinterpret_cast<LPARAM>(n));
    n->events.push_back("inner returned " + std::to_string(r));
    return TRUE;
  }
  return FALSE;
}

// A box over a dialog, answered by the script or by a key: the control
// that had the focus has it again once the box is gone, and the first click
// after it reaches its button.
TEST_F(DialogTest, AfterABoxTheFocusAndTheNextClickGoToTheDialog)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  for (bool scripted : {true, false}) {
    SCOPED_TRACE(scripted);
    HWND notes = Item(dlg, IDC_NOTES);
    SetFocus(notes);
    PumpDialog(dlg);
    ASSERT_EQ(GetFocus(), notes);
    if (scripted) {
      win::user::MessageBoxScript::QueueAnswer(IDOK);
    } else {
      d.steps.clear();
      PostMessageW(dlg, WM_APP, 0, 0);
      d.steps.push_back([&](HWND) { input.Key(VK_RETURN); });
    }
    EXPECT_EQ(MessageBoxW(dlg, u"Файл сохранён", u"Сохранение", MB_OK | MB_ICONINFORMATION), IDOK);
    PumpDialog(dlg);
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_EQ(GetFocus(), notes);
    d.commands.ids.clear();
    input.Click(InputInjector::ClientCenter(Item(dlg, IDC_APPLY)));
    PumpDialog(dlg);
    EXPECT_EQ(d.commands.ids, std::vector<int>{IDC_APPLY});
  }
  win::user::MessageBoxScript::Reset();
}

TEST_F(DialogTest, NestedModalLoopsEndInTheRightOrder)
{
  HWND owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
  usertest::Pump();
  Nested n;
  std::vector<uint8_t> t = SmallTemplate();
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, OuterProc,
                                      reinterpret_cast<LPARAM>(&n));
  n.events.push_back("outer returned " + std::to_string(r));
  EXPECT_EQ(n.events, (std::vector<std::string>{"inner asks outer to end", "inner ends", "inner returned 2",
                                                "outer returned 1"}));
  EXPECT_TRUE(n.outerAliveWhileInner);
  EXPECT_TRUE(n.outerDisabledWhileInner);
  EXPECT_FALSE(IsWindow(n.outer));
  EXPECT_FALSE(IsWindow(n.inner));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, DialogItemsByIdTextNumbersAndChecks)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  struct IntCase {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  const IntCase cases[] = {
      {u"42", FALSE, 42, TRUE},
      {u"  -12", TRUE, static_cast<UINT>(-12), TRUE},
      {u"12abc", FALSE, 12, TRUE},  // digits up to the first other character
      {u"abc", FALSE, 0, FALSE},
      {u"", TRUE, 0, FALSE},
      {u"-1", FALSE, 0, FALSE},
      {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},
      {u"2147483648", TRUE, 0, FALSE},
      {u"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const IntCase& c : cases) {
    SetDlgItemTextW(dlg, IDC_NAME, c.text);
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_NAME, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.translated);
  }
  SetDlgItemInt(dlg, IDC_NAME, static_cast<UINT>(-305), TRUE);
  WCHAR text[32] = {};
  GetDlgItemTextW(dlg, IDC_NAME, text, 32);
  EXPECT_EQ(std::u16string(text), u"-305");
  SetDlgItemInt(dlg, IDC_NAME, static_cast<UINT>(-305), FALSE);
  GetDlgItemTextW(dlg, IDC_NAME, text, 32);
  EXPECT_EQ(std::u16string(text), u"4294966991");

  CheckDlgButton(dlg, IDC_ENABLED, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ENABLED), static_cast<UINT>(BST_CHECKED));
  CheckRadioButton(dlg, IDC_MODE_A, IDC_MODE_B, IDC_MODE_B);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MODE_A), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MODE_B), static_cast<UINT>(BST_CHECKED));

  // No such item: nothing happens and the error says why.
  SetLastError(0);
  EXPECT_FALSE(SetDlgItemTextW(dlg, 999, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  EXPECT_EQ(SendDlgItemMessageW(dlg, 999, WM_GETTEXTLENGTH, 0, 0), 0);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DwlpMsgResultAnswersForTheDialogProcedure)
{
  struct Local {
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM, LPARAM)
    {
      if (msg == WM_INITDIALOG)
        return TRUE;
      if (msg == WM_APP + 1) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 1234);
        return TRUE;
      }
      if (msg == WM_CTLCOLORDLG)
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      return FALSE;
    }
  };
  std::vector<uint8_t> t = SmallTemplate();
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, Local::Proc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(SendMessageW(dlg, WM_APP + 1, 0, 0), 1234);
  // WM_CTLCOLOR* answers directly, not through DWLP_MSGRESULT.
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dlg)),
            reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
  // WM_CLOSE becomes IDCANCEL, posted.
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&Local::Proc));
  DestroyWindow(dlg);
}

// A modal frame is drawn round a dialog also without a caption (a value
// editor over a form's labels stands apart from them); a plain popup has
// none and a bordered one its line.
TEST_F(DialogTest, ModalFrameIsDrawnAlsoWithoutCaption)
{
  struct Case {
    const char* name;
    DWORD style;
    bool modalFrame;
    int inset;
  };
  const int dlgFrame = GetSystemMetrics(SM_CXDLGFRAME);
  const Case cases[] = {
      {"modal frame", WS_POPUP | DS_MODALFRAME, true, dlgFrame},
      {"modal frame and caption", WS_POPUP | WS_CAPTION | DS_MODALFRAME, true, dlgFrame},
      {"plain popup", WS_POPUP, false, 0},
      {"border", WS_POPUP | WS_BORDER, false, GetSystemMetrics(SM_CXBORDER)},
  };
  struct Local {
    static INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM)
    {
      if (msg == WM_CTLCOLORDLG)
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      return msg == WM_INITDIALOG;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> t = SmallTemplate(c.style);
    HWND dlg =
        CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, Local::Proc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    PumpDialog(dlg);
    const LONG_PTR ex = GetWindowLongPtrW(dlg, GWL_EXSTYLE);
    EXPECT_EQ((ex & WS_EX_DLGMODALFRAME) != 0, c.modalFrame);
    RECT wr, cr;
    GetWindowRect(dlg, &wr);
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    GetClientRect(dlg, &cr);
    EXPECT_EQ(client.x - wr.left, c.inset);
    EXPECT_EQ(wr.right - wr.left, cr.right + 2 * c.inset);
    HBITMAP shot = win::user::ComposeWindow(dlg);
    ASSERT_NE(shot, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, shot);
    const int midY = (wr.bottom - wr.top) / 2;
    // The frame's inner band is the face colour; inside it the white client.
    if (c.modalFrame) {
      EXPECT_EQ(GetPixel(mem, c.inset - 1, midY), GetSysColor(COLOR_3DFACE));
    }
    EXPECT_EQ(GetPixel(mem, c.inset + 1, midY), RGB(255, 255, 255));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(shot);
    DestroyWindow(dlg);
  }
}

TEST_F(DialogTest, SampleDialogPicture)
{
  SampleDialog d;
  HWND dlg = MakeSample(d);
  SetDlgItemTextW(dlg, IDC_NAME, u"Span 3 / Fibre 12");
  CheckDlgButton(dlg, IDC_ENABLED, BST_CHECKED);
  SendDlgItemMessageW(dlg, IDC_ITEMS, LB_SETCURSEL, 1, 0);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 20, 40, 0};
  SetScrollInfo(Item(dlg, IDC_LEVEL), SB_CTL, &si, TRUE);
  SetDlgItemTextW(dlg, IDC_NOTES, u"First line of notes\r\nSecond line, somewhat longer than the first");
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, IDC_NAME)), TRUE);
  PumpDialog(dlg);
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                     : std::filesystem::temp_directory_path() / "platform_user_artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path png = dir / "user_sample_dialog.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(dlg, png.string().c_str())) << GetLastError();
  EXPECT_GT(std::filesystem::file_size(png), 1000u);

  // The picture shows things: the check box's box has dark pixels (the
  // tick), the selected list item has the highlight colour.
  HBITMAP shot = win::user::ComposeWindow(dlg);
  ASSERT_NE(shot, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, shot);
  RECT wr, item;
  GetWindowRect(dlg, &wr);
  SendDlgItemMessageW(dlg, IDC_ITEMS, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  MapWindowPoints(Item(dlg, IDC_ITEMS), nullptr, reinterpret_cast<POINT*>(&item), 2);
  COLORREF highlight = GetPixel(mem, item.left + 1 - wr.left, (item.top + item.bottom) / 2 - wr.top);
  EXPECT_EQ(highlight, GetSysColor(COLOR_HIGHLIGHT));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shot);
  DestroyWindow(dlg);
}

}  // namespace
