/*
 * Shows a menu resource as a topmost pop-up with one button row per item, and opens sub-menus as
 * further CFastMenu levels. Focus drives it: a row that gains focus tells its menu, which closes
 * the open level and opens the row's own, and focus that strays outside the menu is asked back.
 * Arrow keys move between rows and levels, and a click or the space key leads through OnCommand to
 * RunCommand. Commands either go to the command target as key presses or run a dialog or program
 * once the levels are hidden.
 */
#include "appcore/FastMenu.h"

#include "appcore/AboutDialog.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/DeviceOptionsDialog.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/OtherParametersDialog.h"
#include "appcore/StartedPrograms.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/QuestionDialog.h"
#include "devui/StringUtils.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "FastMenu";
constexpr UINT kNoCommandId = 0xFFFF;
}  // namespace

CString FastMenuMeasurementModeText(bool autoMode, bool liveMode)
{
  // Automatic mode wins: with both flags set the automatic text is shown.
  const UINT mode = autoMode ? IDS_MODE_AUTO : (liveMode ? IDS_MODE_LIVE : IDS_MODE_MANUAL);
  CString text;
  // The loaded string is itself the format, so its placeholder must stay one that takes a string.
  text.Format(static_cast<LPCTSTR>(LoadResourceString(IDS_F1_MEASUREMENT)), LoadResourceString(mode));
  return text;
}

IMPLEMENT_DYNAMIC(CFastMenu, CKeyboardControlledDialog)

BEGIN_MESSAGE_MAP(CFastMenu, CKeyboardControlledDialog)
ON_WM_SETFOCUS()
ON_MESSAGE(CFastMenuItem::kFocusMessage, &CFastMenu::OnRowFocus)
ON_MESSAGE(WM_KILLFOCUS, &CFastMenu::OnRowKillFocus)
ON_MESSAGE(CFastMenu::kCheckFocusMessage, &CFastMenu::OnCheckFocus)
END_MESSAGE_MAP()

CFastMenu::CFastMenu(CWnd* screen, CMainMenuDialog* commandTarget, UINT menuId)
    : CKeyboardControlledDialog(IDD_FAST_MENU, screen), screen(screen), commandTarget(commandTarget), x(10), y(20)
{
  ownedMenu = std::make_unique<CMenu>();
  const UINT id_menu = menuId;
  // The menu is loaded inside the checked expression, so the call must be kept if the assertion is
  // ever changed.
  FATAL_ASSERT_TEXT(ownedMenu->LoadMenu(id_menu), "menu->LoadMenu(id_menu) && \"Error to load Fast menu\"");
  menu = ownedMenu.get();
}

CFastMenu::CFastMenu(CWnd* screen, CMainMenuDialog* commandTarget, CFastMenu* parentMenu, HMENU subMenu, int x, int y)
    : CKeyboardControlledDialog(IDD_FAST_MENU, screen),
      screen(screen),
      commandTarget(commandTarget),
      x(x),
      y(y),
      parentMenu(parentMenu)
{
  // The handle stays the parent menu's: the wrapper only borrows it.
  subMenuWrapper.m_hMenu = subMenu;
  // From here on menu is used the same way whether the level owns its menu or borrows it.
  menu = &subMenuWrapper;
}

CFastMenu::~CFastMenu()
{
  // The sub-level goes first, because it holds a pointer to this level and a menu handle borrowed
  // from it.
  CloseSubMenu();
  if (m_hWnd != nullptr)
    DestroyWindow();
  rows.clear();
  // Without this the wrapper's destructor would destroy a menu that belongs to the parent level.
  subMenuWrapper.m_hMenu = nullptr;
}

BOOL CFastMenu::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  // The font is a member, so it is created only when there is none yet.
  if (font.GetSafeHandle() == nullptr)
    CreateCommonFont(font, 14, 400);
  BuildRows();
  // FALSE tells the dialog manager to leave the focus alone; Show posts a focus request when one
  // is wanted.
  return FALSE;
}

// Counts the items, makes a button for each and fits the window around them. The width grows while
// texts are measured, so early rows can be narrower than later ones until the last loop evens them
// out.
void CFastMenu::BuildRows()
{
  width = kMinWidth;
  int count = 0;
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID;
  // A query by position fails past the last item, which leaves count at the number of items.
  while (menu->m_hMenu != nullptr && ::GetMenuItemInfoW(menu->m_hMenu, count, TRUE, &info))
    ++count;
  CClientDC dc(this);
  CFont* oldFont = dc.SelectObject(&font);
  for (int i = 0; i < count; ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    CMenu* sub = menu->GetSubMenu(i);
    MENUITEMINFO item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_ID;
    const int command = ::GetMenuItemInfoW(menu->m_hMenu, i, TRUE, &item) ? static_cast<int>(item.wID) : -1;
    // Only the first item of the top level carries the wavelength summary.
    if (parentMenu == nullptr && i == 0) {
      std::vector<CString> wavelengths;
      const bool initialised = GetMeasuringWavelengths(wavelengths);
      text += u"  " + WavelengthSummary(initialised, wavelengths, CString(u"    "));
    }
    CRect measured(0, 0, 0, 0);
    // DT_CALCRECT fills in the rectangle and draws nothing. A text of 100 by 16 pixels asks for
    // 100 + 16 + 2 * 3 = 122, which counts only if it beats the width so far.
    dc.DrawText(text, &measured, DT_CALCRECT);
    // The row draws its text inside a 3-pixel margin and keeps the room of
    // one text height for the sub-menu's mark.
    width = std::max(width, static_cast<int>(measured.Width() + measured.Height() + 2 * CFastMenuItem::kTextMargin));
    auto row = std::make_unique<CFastMenuItem>(text, command, sub != nullptr ? sub->m_hMenu : nullptr, &font);
    // Rows that open a sub-menu, and items whose id could not be read, get the placeholder id
    // instead of a command.
    const UINT id = command >= 0 && sub == nullptr ? static_cast<UINT>(command) : kNoCommandId;
    row->Create(this, CRect(0, kRowHeight * i, width, kRowHeight * (i + 1)), id);
    rows.push_back(std::move(row));
  }
  dc.SelectObject(oldFont);
  // The border is outside the rows.
  CRect outer, client;
  GetWindowRect(&outer);
  GetClientRect(&client);
  MoveWindow(x, y, width + outer.Width() - client.Width(), kRowHeight * count + outer.Height() - client.Height(), TRUE);
  // An unchanged width means that the rows were created at their final size.
  if (width != kMinWidth)
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i]->MoveWindow(0, kRowHeight * static_cast<int>(i), width, kRowHeight, TRUE);
}

void CFastMenu::Show(bool show, bool focus)
{
  if (m_hWnd == nullptr)
    Create(IDD_FAST_MENU, screen);
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // Forgetting the remembered row makes the next focus request start at the first one.
  focusedRow = nullptr;
  if (!show)
    CloseSubMenu();
  // The top rows quote current settings, which may have changed since the menu was last shown.
  if (show && parentMenu == nullptr)
    RefreshTopRowTexts();
  // A hidden menu takes no focus away from the screen.
  if (focus && show)
    PostMessage(WM_SETFOCUS, 0, 0);
}

// Walks from this level up to the top one; a level opened below this one is not visited. The
// windows are hidden, not destroyed.
void CFastMenu::HideAllLevels()
{
  for (CFastMenu* level = this; level != nullptr; level = level->parentMenu)
    if (level->m_hWnd != nullptr)
      level->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void CFastMenu::RefreshTopRowTexts()
{
  // Row 0 is taken to be the wavelength item and row 1 the measurement mode, so both must exist.
  if (rows.size() < 2)
    return;
  CString first;
  // The text is read from the menu and not from the row, or the summary would be appended again at
  // each refresh.
  menu->GetMenuString(0, first, MF_BYPOSITION);
  std::vector<CString> wavelengths;
  const bool initialised = GetMeasuringWavelengths(wavelengths);
  rows[0]->SetText(first + u"  " + WavelengthSummary(initialised, wavelengths, CString(u"    ")));
  const CCEMorvikReflectConfig& config = GetAppConfiguration();
  rows[1]->SetText(FastMenuMeasurementModeText(config.GetAutoModeMeasEnabled(), config.GetLiveModeMeasEnabled()));
}

void CFastMenu::CloseSubMenu()
{
  if (!openSubMenu)
    return;
  // The member is emptied before the window is destroyed, so focus messages sent meanwhile find no
  // open sub-menu and cannot close it a second time.
  std::unique_ptr<CFastMenu> closing = std::move(openSubMenu);
  if (closing->m_hWnd != nullptr)
    closing->DestroyWindow();
}

int CFastMenu::RowIndexOf(HWND window) const
{
  // A null window must not match, since a row without a window has a null handle too.
  for (size_t i = 0; i < rows.size(); ++i)
    if (window != nullptr && rows[i]->m_hWnd == window)
      return static_cast<int>(i);
  return -1;
}

CFastMenuItem* CFastMenu::RowWithFocus() const
{
  const int index = RowIndexOf(::GetFocus());
  return index < 0 ? nullptr : rows[static_cast<size_t>(index)].get();
}

void CFastMenu::OnSetFocus(CWnd*)
{
  // A focus request posted while the menu was shown may arrive after a
  // command hid it: a hidden menu would take the keys from every screen.
  if (!IsWindowVisible())
    return;
  // Coming back from a sub-menu returns to the row it was opened from; otherwise the first row is
  // used.
  CFastMenuItem* target = focusedRow != nullptr ? focusedRow : (rows.empty() ? nullptr : rows.front().get());
  if (target != nullptr && target->m_hWnd != nullptr)
    target->SetFocus();
}

LRESULT CFastMenu::OnRowFocus(WPARAM wParam, LPARAM)
{
  auto* row = reinterpret_cast<CFastMenuItem*>(wParam);
  // Runs even when the same row regains the focus, which is how going left from a sub-menu closes
  // it.
  CloseSubMenu();
  if (commandTarget != nullptr && commandTarget->m_hWnd != nullptr) {
    const CString text = row->GetText();
    // The text is a local passed by address, so this has to be a synchronous send; a posted
    // message would arrive after it is gone.
    commandTarget->SendMessage(CMainMenuDialog::kStatusTextMessage, reinterpret_cast<WPARAM>(&text), 0);
  }
  if (row->HasSubMenu()) {
    CRect window;
    GetWindowRect(&window);
    CRect rowRect;
    row->GetWindowRect(&rowRect);
    // The new level starts at the row's right edge: with the window at 10 and a row 200 wide, x is
    // 210, level with the row's top.
    openSubMenu = std::make_unique<CFastMenu>(screen, commandTarget, this, row->GetSubMenu(),
                                              window.left + row->GetWidth(), rowRect.top);
    // Shown without focus, so the keys stay with this row until the right arrow moves into the
    // sub-menu.
    openSubMenu->Show(true, false);
    focusedRow = row;
  }
  return 0;
}

LRESULT CFastMenu::OnRowKillFocus(WPARAM wParam, LPARAM)
{
  const HWND next = reinterpret_cast<HWND>(wParam);
  // A focus that moves into another pop-up is not named yet: look where it
  // went once it has arrived.
  if (next == nullptr) {
    PostMessage(kCheckFocusMessage, 0, 0);
    return 0;
  }
  KeepFocus(next);
  return 0;
}

LRESULT CFastMenu::OnCheckFocus(WPARAM, LPARAM)
{
  // A focus on one of this menu's rows needs nothing more. With no focus window at all, a visible
  // menu asks for the focus itself.
  if (const HWND now = ::GetFocus(); now != nullptr && RowIndexOf(now) < 0)
    KeepFocus(now);
  else if (now == nullptr && IsWindowVisible())
    PostMessage(WM_SETFOCUS, 0, 0);
  return 0;
}

void CFastMenu::KeepFocus(HWND next)
{
  const int index = RowIndexOf(next);
  if (index >= 0) {
    // Remembered so that a later focus request returns to this row and not to the first.
    focusedRow = rows[static_cast<size_t>(index)].get();
    return;
  }
  // The focus may go to the open sub-menu, the parent, this window or a row of any level.
  // FromHandlePermanent yields null for a window without a lasting MFC object, which then counts
  // as elsewhere.
  const bool toSubMenu = openSubMenu && openSubMenu->m_hWnd == next;
  const bool toParent = parentMenu != nullptr && parentMenu->m_hWnd == next;
  CWnd* window = next != nullptr ? CWnd::FromHandlePermanent(next) : nullptr;
  const bool toAnyRow = window != nullptr && window->IsKindOf(RUNTIME_CLASS(CFastMenuItem));
  // While shown the menu keeps the focus: a tap elsewhere gives it back.
  if (!toSubMenu && !toParent && next != m_hWnd && !toAnyRow && IsWindowVisible())
    PostMessage(WM_SETFOCUS, 0, 0);
}

BOOL CFastMenu::OnArrowKey(ArrowDirection direction)
{
  CFastMenuItem* row = RowWithFocus();
  if (row == nullptr)
    return TRUE;
  const int index = RowIndexOf(row->m_hWnd);
  const int count = static_cast<int>(rows.size());
  switch (direction) {
  case ArrowUp:
    // Adding count keeps the index from going negative: up from row 0 of 5 gives (0 + 4) % 5 = 4,
    // and down from row 4 gives 0.
    rows[static_cast<size_t>((index + count - 1) % count)]->SetFocus();
    break;
  case ArrowDown:
    rows[static_cast<size_t>((index + 1) % count)]->SetFocus();
    break;
  case ArrowRight:
    if (openSubMenu) {
      // Set before the focus leaves, so the left arrow in the sub-menu comes back to this row.
      focusedRow = row;
      openSubMenu->Show(true, true);
    }
    break;
  case ArrowLeft:
    // The parent's focus flow then closes this level.
    if (parentMenu != nullptr)
      parentMenu->PostMessage(WM_SETFOCUS, 0, 0);
    break;
  }
  return TRUE;
}

BOOL CFastMenu::OnSpaceKey()
{
  CFastMenuItem* row = RowWithFocus();
  if (row == nullptr)
    return TRUE;
  if (row->HasSubMenu())
    return OnArrowKey(ArrowRight);
  // A press and release inside the row make the button report a click, so the key takes the same
  // path through OnCommand as a tap. The command may end this level, so the row is not used
  // afterwards.
  row->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  row->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  return TRUE;
}

BOOL CFastMenu::HandOverKey(UINT key)
{
  // Read into a local first, because destroying the window can make the parent close this level.
  CMainMenuDialog* target = commandTarget;
  if (parentMenu != nullptr && m_hWnd != nullptr)
    DestroyWindow();
  if (target == nullptr || target->m_hWnd == nullptr)
    return TRUE;
  // The key is handed straight to the target's message filter, so it is handled before this call
  // returns and does not pass through the queue.
  MSG msg{};
  msg.hwnd = target->m_hWnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  // The main menu may close every level, this one with them: nothing of
  // this object is touched afterwards.
  target->PreTranslateMessage(&msg);
  return TRUE;
}

void CFastMenu::PostToTarget(UINT key) { PostKeyTo(commandTarget, key); }

// Takes the target as a parameter, so callers can pass a saved pointer when their own level may be
// gone.
void CFastMenu::PostKeyTo(CMainMenuDialog* target, UINT key)
{
  if (target == nullptr || target->m_hWnd == nullptr)
    return;
  // The window that closed left the focus where it fell (the bar and this
  // menu are hidden): the screen takes the keys again, or Tab is lost.
  target->GiveKeysToScreen();
  target->PostMessage(WM_KEYDOWN, key, 0);
}

BOOL CFastMenu::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // Only clicks that come from this level's rows are commands; the rest is left to the base class.
  if (HIWORD(wParam) != BN_CLICKED || RowIndexOf(reinterpret_cast<HWND>(lParam)) < 0)
    return CKeyboardControlledDialog::OnCommand(wParam, lParam);
  RunCommand(static_cast<int>(LOWORD(wParam)));
  return TRUE;
}

// The tabbed parameters screen over this menu's screen, on the given page.
void CFastMenu::RunOtherParameters(size_t page)
{
  HideAllLevels();
  // Saved before the dialog runs, as the members may not be there when it ends.
  CMainMenuDialog* target = commandTarget;
  FATAL_ASSERT_TEXT(target, "commandTarget");
  RunOtherParametersDialog(screen, target->Document(), page);
  PostKeyTo(target, VK_ESCAPE);
}

void CFastMenu::RunCommand(int command)
{
  // The first four commands are only forwarded as key presses; the others are carried out here.
  switch (command) {
  case ID_FM_AUTO_MEAS:
    PostToTarget(VK_SPACE);
    break;
  case ID_MM_START:
    PostToTarget(VK_F1);
    break;
  case ID_MM_MEAS_PARAMS:
    PostToTarget(VK_F2);
    break;
  case ID_MM_FILE:
    PostToTarget(VK_F3);
    break;
  case ID_FM_EXTRA_PARAMS:
    RunOtherParameters(COtherParametersDialog::PageBcRi);
    break;
  case ID_FM_NAME_TEMPLATE:
    RunOtherParameters(COtherParametersDialog::PageAutoSave);
    break;
  case ID_FM_PASS_FAIL:
    RunOtherParameters(COtherParametersDialog::PagePassFail);
    break;
  case ID_FM_PON:
    RunOtherParameters(COtherParametersDialog::PagePon);
    break;
  // The dialogs and programs below run modally: their end may close this
  // level (the focus goes back to its parent), so nothing of it is touched
  // afterwards but the command target, which outlives every level.
  case ID_FM_DEVICE_SETTINGS: {
    CMainMenuDialog* target = commandTarget;
    HideAllLevels();
    CDeviceOptionsDialog settings(screen);
    settings.DoModal();
    PostKeyTo(target, VK_ESCAPE);
    break;
  }
  case ID_FM_ABOUT: {
    CMainMenuDialog* target = commandTarget;
    // The topmost menu would cover the box.
    HideAllLevels();
    CAboutDialog about(screen);
    about.DoModal();
    PostKeyTo(target, VK_ESCAPE);
    break;
  }
  case ID_FM_SCOPE: {
    CMainMenuDialog* target = commandTarget;
    // The program runner gets the hiding as a callback and chooses the moment. The callback uses
    // this level, so it may only be called while the level exists.
    RunScopeProgram(this, GetStartedProgramFolders(), [this] { HideAllLevels(); });
    PostKeyTo(target, VK_ESCAPE);
    break;
  }
  case ID_FM_POWER_METER: {
    CMainMenuDialog* target = commandTarget;
    RunPowerMeterProgram(this, GetStartedProgramFolders(), [this] { HideAllLevels(); });
    PostKeyTo(target, VK_ESCAPE);
    break;
  }
  case ID_FM_REMOTE: {
    CMainMenuDialog* target = commandTarget;
    // The topmost menu would cover the bridge's waiting box.
    HideAllLevels();
    RunBluetoothBridge(this, GetStartedProgramFolders(), GetAppConfiguration());
    PostKeyTo(target, VK_ESCAPE);
    break;
  }
  case ID_FM_QUIT:
    if (AskQuestionById(IDS_QUIT_QUESTION, 0, 0, 0)) {
      // Reached only after a yes. The quit message is posted even when there is no main window to
      // close.
      HideAllLevels();
      if (CWnd* mainWindow = AfxGetMainWnd())
        mainWindow->PostMessage(WM_CLOSE, 0, 0);
      ::PostQuitMessage(0);
    }
    break;
  default:
    break;
  }
}
