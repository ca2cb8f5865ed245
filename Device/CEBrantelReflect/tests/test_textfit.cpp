// Every text of every dialog template of the staged language library, laid
// out by the window system on the instrument's 320x240 screen with the font
// the control gets, against the room its control gives it: a text that does
// not fit is cut on the screen ("Параметры отображени").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/DeviceOptionsDialog.h"
#include "appcore/TraceViewResources.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "mfc/AfxResource.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/rsrc.h"
#include "win/user.h"
#include "win/userctl.h"

namespace {

namespace fs = std::filesystem;

// Room the control's own drawing takes beside its text, in pixels.
constexpr int kButtonEdge = 3;  // frame and bevel on each side of a push button
constexpr int kCheckRoom = 16;  // the box of a check box or radio button and its gap

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? FALSE : FALSE; }

std::u16string ClassOf(HWND window)
{
  char16_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::u16string TextOf(HWND window)
{
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The text as the control draws it: its size with the control's font, one
// line or wrapped at the given width.
SIZE Measure(HWND control, const std::u16string& text, int wrapWidth, bool wrap)
{
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT rect{0, 0, wrap ? wrapWidth : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  if (old != nullptr)
    SelectObject(dc, old);
  ReleaseDC(control, dc);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

struct Cut {
  int dialog;
  int control;
  std::string text;
  SIZE need;
  SIZE room;
};

// The room of one control for its text, or false for a control whose text
// is no label (edits, lists, pictures, owner-drawn keys).
bool RoomFor(HWND control, const std::u16string& text, SIZE& need, SIZE& room)
{
  const std::u16string kind = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  room = SIZE{client.right - client.left, client.bottom - client.top};
  if (kind == u"Static") {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
      return false;
    const bool wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    need = Measure(control, text, room.cx, wrap);
    return true;
  }
  if (kind == u"Button") {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW || (style & (BS_BITMAP | BS_ICON)) != 0)
      return false;
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                     type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool group = type == BS_GROUPBOX;
    const bool wrap = (style & BS_MULTILINE) != 0;
    const int edges = box ? kCheckRoom : (group ? 2 * kButtonEdge + 8 : 2 * kButtonEdge);
    room.cx -= edges;
    if (!box && !group)
      room.cy -= 2 * kButtonEdge;
    need = Measure(control, text, room.cx, wrap);
    // A group box's caption is one line on its top edge.
    if (group)
      room.cy = need.cy;
    return true;
  }
  return false;
}

class TextFit : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    const fs::path staged = fs::path(STAGE_INSTRUMENT_DIR) / "Hard Disk" / "Software" / "reflect" / "uistrings_ru.so";
    fs::copy_file(staged, machine_->Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language_ = LoadLibraryW(u"\\uistrings_ru.dll");
  }
  void TearDown() override
  {
    if (language_ != nullptr)
      FreeLibrary(language_);
    CoreMachineTest::TearDown();
  }

  HMODULE language_ = nullptr;
};

// A screen taller or wider than the display is fitted to it by the
// screens' layouter, which scales every control by the same factors
// (truncated): the texts must fit the controls as they are then.
void FitToScreenAsTheLayouter(HWND dialog)
{
  RECT window{};
  GetWindowRect(dialog, &window);
  const int w = window.right - window.left;
  const int h = window.bottom - window.top;
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  if (w <= screenW && h <= screenH)
    return;
  const double scaleX = static_cast<double>(screenW) / w;
  const double scaleY = static_cast<double>(screenH) / h;
  SetWindowPos(dialog, nullptr, 0, 0, screenW, screenH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(child, nullptr, static_cast<int>(rect.left * scaleX), static_cast<int>(rect.top * scaleY),
                 static_cast<int>((rect.right - rect.left) * scaleX),
                 static_cast<int>((rect.bottom - rect.top) * scaleY), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL CALLBACK CollectDialog(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<int>*>(list)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}

TEST_F(TextFit, EveryTemplateTextFitsItsControl)
{
  ASSERT_NE(language_, nullptr);
  // The screen is made on its first use.
  ReleaseDC(nullptr, GetDC(nullptr));
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  std::vector<int> dialogs;
  ASSERT_TRUE(EnumResourceNamesW(language_, RT_DIALOG, &CollectDialog, reinterpret_cast<LONG_PTR>(&dialogs)));
  ASSERT_GT(dialogs.size(), 20u);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // Panels are child templates: they are made inside a screen-sized window.
  HWND screen = CreateWindowExW(0, u"Static", u"screen", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  std::vector<Cut> cuts;
  int measured = 0;
  for (int id : dialogs) {
    HWND dialog = CreateDialogParamW(language_, MAKEINTRESOURCEW(id), screen, &Quiet, 0);
    if (dialog == nullptr) {
      ADD_FAILURE() << "dialog " << id << " cannot be made from its template (error " << GetLastError() << ")";
      continue;
    }
    FitToScreenAsTheLayouter(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::u16string text = TextOf(child);
      SIZE need{}, room{};
      if (text.empty() || !RoomFor(child, text, need, room))
        continue;
      ++measured;
      if (need.cx > room.cx || need.cy > room.cy)
        cuts.push_back({id, GetDlgCtrlID(child), WideToUtf8String(text), need, room});
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(screen);
  EXPECT_GT(measured, 50);
  for (const Cut& cut : cuts)
    ADD_FAILURE() << "dialog " << cut.dialog << " control " << cut.control << " \"" << cut.text << "\" needs "
                  << cut.need.cx << "x" << cut.need.cy << " px, has " << cut.room.cx << "x" << cut.room.cy;
}

std::u16string LoadText(HMODULE library, UINT id)
{
  const char16_t* text = nullptr;
  const int length = LoadStringW(library, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// Texts the program puts into a template's control at run time, made from
// the language library's strings: each in the control as the template
// makes it.
TEST_F(TextFit, EveryRunTimeTextFitsItsControl)
{
  ASSERT_NE(language_, nullptr);
  ReleaseDC(nullptr, GetDC(nullptr));
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  HWND screen = CreateWindowExW(0, u"Static", u"screen", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  const std::u16string marker = LoadText(language_, IDS_ACTIVE_MARKER);
  const std::u16string hold = LoadText(language_, IDS_HOLD_TO_ZOOM);
  const std::u16string zoom = LoadText(language_, IDS_ZOOM_MODE);
  ASSERT_FALSE(marker.empty() || hold.empty() || zoom.empty());
  const std::u16string keypadTitle = LoadText(language_, IDS_KEYPAD_TITLE);
  const std::u16string keypadHint = LoadText(language_, IDS_KEYPAD_VALUE_HINT);
  const std::u16string keypadKeyHint = LoadText(language_, IDS_KEYPAD_KEY_HINT);
  ASSERT_FALSE(keypadTitle.empty() || keypadHint.empty() || keypadKeyHint.empty());
  struct Row {
    int dialog;
    int control;
    std::u16string text;
  };
  // The active-marker window's captions, by marker and mode.
  const Row rows[] = {
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - AB"},
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - A\n" + hold},
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - B\n" + hold},
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - A\n" + zoom},
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - B\n" + zoom},
      {IDD_POP_MODE, IDC_POP_MODE_TEXT, marker + u" - c"},
      // The battery bar's charge at its widest.
      {IDD_BATTARY_BAR, IDC_PERCENTAGE_TEXT, u"100%"},
      {IDD_BATTARY_BAR, IDC_STATIC_TIME, u"23:59"},
      // The numeric keypad's texts, with the keypad fitted to the screen.
      {IDD_NUM_KEYPAD, IDC_KEYPAD_TITLE, keypadTitle},
      {IDD_NUM_KEYPAD, IDC_KEYPAD_HINT, keypadHint},
      {IDD_NUM_KEYPAD, IDC_KEYPAD_KEY_HINT, keypadKeyHint},
  };
  for (const Row& row : rows) {
    const std::string text = WideToUtf8String(row.text);
    HWND dialog = CreateDialogParamW(language_, MAKEINTRESOURCEW(row.dialog), screen, &Quiet, 0);
    ASSERT_NE(dialog, nullptr) << row.dialog;
    FitToScreenAsTheLayouter(dialog);
    RECT window{};
    GetWindowRect(dialog, &window);
    EXPECT_LE(window.bottom - window.top, 240) << "dialog " << row.dialog << " is taller than the screen";
    HWND control = GetDlgItem(dialog, row.control);
    ASSERT_NE(control, nullptr) << row.dialog << " " << row.control;
    SetWindowTextW(control, row.text.c_str());
    SIZE need{}, room{};
    ASSERT_TRUE(RoomFor(control, row.text, need, room)) << text;
    EXPECT_TRUE(need.cx <= room.cx && need.cy <= room.cy)
        << "dialog " << row.dialog << " control " << row.control << " \"" << text << "\" needs " << need.cx << "x"
        << need.cy << " px, has " << room.cx << "x" << room.cy;
    DestroyWindow(dialog);
  }
  DestroyWindow(screen);
}

// The start screen's identity line, in its own font, stays above the main
// menu that the screen docks at the bottom of the display: it used to be
// cut by the menu.
TEST_F(TextFit, StartScreenIdentityStaysAboveItsMenu)
{
  ASSERT_NE(language_, nullptr);
  ReleaseDC(nullptr, GetDC(nullptr));
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_EQ(screenHeight, 240);
  HWND screen = CreateWindowExW(0, u"Static", u"screen", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  HWND start = CreateDialogParamW(language_, MAKEINTRESOURCEW(IDD_INIT_SCREEN), screen, &Quiet, 0);
  HWND menu = CreateDialogParamW(language_, MAKEINTRESOURCEW(IDD_MAIN_MENU), screen, &Quiet, 0);
  ASSERT_TRUE(start != nullptr && menu != nullptr);
  FitToScreenAsTheLayouter(start);
  RECT bar{};
  GetWindowRect(menu, &bar);
  const int menuTop = screenHeight - (bar.bottom - bar.top);
  HWND identity = GetDlgItem(start, IDC_INIT_IDENTITY);
  ASSERT_NE(identity, nullptr);
  // The screen's font is named by the language library.
  AfxSetResourceHandle(language_);
  CFont font;
  const bool made = CreateCommonFont(font, 14, 700);
  AfxSetResourceHandle(nullptr);
  ASSERT_TRUE(made);
  SendMessageW(identity, WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), FALSE);
  const std::u16string text = u"RFL-7 # 0042 (SM-1.55)";
  SetWindowTextW(identity, text.c_str());
  SIZE need{}, room{};
  ASSERT_TRUE(RoomFor(identity, text, need, room));
  EXPECT_TRUE(need.cx <= room.cx && need.cy <= room.cy)
      << "needs " << need.cx << "x" << need.cy << " px, has " << room.cx << "x" << room.cy;
  RECT line{};
  GetWindowRect(identity, &line);
  EXPECT_LE(line.bottom, menuTop) << "the menu covers the identity line";
  DestroyWindow(menu);
  DestroyWindow(start);
  DestroyWindow(screen);
}

}  // namespace

// The device settings' entries, laid out by the screen's list: the focused
// entry shows its label whole inside the list, and no word is wider than the
// label (a word cut to the label's width read "отображени").
TEST_F(TextFit, EveryDeviceSettingShowsItsWholeTextWhenFocused)
{
  ASSERT_NE(language_, nullptr);
  ReleaseDC(nullptr, GetDC(nullptr));
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  WriteRaw(u"SOFTWARE\\Quendor", u"isTouchPresent", u"1");
  SetApplicationMembers(nullptr, nullptr);
  appConfig_.emplace(*appStore_);
  SetApplicationMembers(&*appConfig_, &appPassFail_);
  CFileSystem fileSystem(*appStore_);
  SetApplicationFileSystem(&fileSystem);
  AfxSetResourceHandle(language_);
  CDeviceOptionsDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_DEVICE_OPTIONS, nullptr));
  dialog.ShowWindow(SW_SHOW);
  CListCtrl& list = dialog.GetList();
  list.SetFocus();
  CRect client;
  list.GetClientRect(&client);
  CClientDC dc(&list);
  CFont* old = dc.SelectObject(list.GetFont());
  ASSERT_EQ(list.GetItemCount(), 8);
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const CString text = list.GetItemText(i, 0);
    SCOPED_TRACE(WideToUtf8String(std::u16string(text.GetString())));
    list.SetItemState(i, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    CRect label;
    ASSERT_TRUE(list.GetItemRect(i, &label, LVIR_LABEL));
    EXPECT_LE(label.bottom, client.bottom);
    CRect need(0, 0, label.Width(), 0);
    dc.DrawText(text, &need, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    EXPECT_GE(label.Height(), need.Height());
    const std::u16string words(text.GetString());
    for (size_t at = 0; at < words.size();) {
      const size_t end = std::min(words.find(u' ', at), words.size());
      const CString word(words.substr(at, end - at).c_str());
      EXPECT_LE(dc.GetTextExtent(word).cx, label.Width()) << WideToUtf8String(std::u16string(word.GetString()));
      at = end + 1;
    }
  }
  dc.SelectObject(old);
  dialog.DestroyWindow();
  AfxSetResourceHandle(nullptr);
  SetApplicationFileSystem(nullptr);
}
