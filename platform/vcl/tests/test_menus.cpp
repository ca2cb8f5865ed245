// Menus: the item tree kept in step with the window system's menus, command
// dispatch to the items, radio groups, short cuts and their texts, owner
// drawing, and pop-up menus answered by injected input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "vcl/Menus.h"
#include "vcl/TApplication.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/TForm.h"
#include "vcl/TImageList.h"
#include "vcl/TPngImage.h"
#include "vcl_control_fixture.h"
#include "vcl_print.h"

using namespace vcl;
using vcltest::ArtifactsFolder;
using win::user::InputInjector;

namespace {

// Asks the window system, not the TMenuItem, for the text. The zeroed buffer gives an empty string
// if nothing is copied, and texts over 127 characters are cut.
UnicodeString MenuText(HMENU menu, int position)
{
  char16_t buffer[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), buffer, 128, MF_BYPOSITION);
  return UnicodeString(buffer);
}

// Fetches type, state, ID, sub-menu and item data by position; TRUE is what makes the number a
// position and not a command ID. cbSize has to be set before the call. On failure the expectation
// is recorded and the fields stay zero.
MENUITEMINFOW Info(HMENU menu, int position)
{
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
  EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &mi));
  return mi;
}

// The owner frees the item, while the parent only gives it its place in the tree. A test may still
// delete an item earlier.
TMenuItem* NewItem(TComponent* owner, const UnicodeString& caption, TMenuItem* parent)
{
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// Handles what is in the queue and returns once it is empty, without waiting. Posted messages
// reach their windows only when something dispatches them, so tests call this before checking the
// results.
void Pump()
{
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Gives each test a fresh owner for its menus and items; resetting it in TearDown frees whatever
// the test has not deleted itself.
class MenuTest : public ::testing::Test {
protected:
  void SetUp() override { owner = std::make_unique<TComponent>(nullptr); }
  void TearDown() override { owner.reset(); }
  std::unique_ptr<TComponent> owner;
};

}  // namespace

// Reads the tree back through the Win32 menu functions after each change, so the HMENU is checked
// and not just the items' own fields.
TEST_F(MenuTest, TheItemTreeIsTheMenuAndStaysInStepWithChanges)
{
  auto* menu = new TPopupMenu(owner.get());
  TMenuItem* open = NewItem(owner.get(), u"&Open", menu->Items());
  TMenuItem* save = NewItem(owner.get(), u"&Save", menu->Items());
  NewItem(owner.get(), u"-", menu->Items());
  TMenuItem* recent = NewItem(owner.get(), u"&Recent", menu->Items());
  TMenuItem* first = NewItem(owner.get(), u"first.sor", recent);
  // These properties are set before Handle is first asked for, so the menu has to pick them up
  // when it is built.
  save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  save->SetEnabled(false);
  open->SetChecked(true);
  open->SetDefault(true);

  HMENU h = menu->Handle();
  ASSERT_TRUE(IsMenu(h));
  // Four, not five: "first.sor" belongs to the sub-menu of Recent and is counted there.
  ASSERT_EQ(GetMenuItemCount(h), 4);
  EXPECT_EQ(MenuText(h, 0), u"&Open");
  EXPECT_EQ(MenuText(h, 1), u"&Save\tCtrl+S");  // the key text right-aligned after a tab
  EXPECT_EQ(Info(h, 0).wID, open->Command());
  // The mask leaves out other state bits, so the comparison depends on these two alone.
  EXPECT_EQ(Info(h, 0).fState & (MFS_CHECKED | MFS_DEFAULT), static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(Info(h, 1).fState & MFS_GRAYED, static_cast<UINT>(MFS_GRAYED));
  EXPECT_TRUE(Info(h, 2).fType & MFT_SEPARATOR);
  EXPECT_EQ(Info(h, 3).hSubMenu, recent->Handle());
  EXPECT_EQ(GetMenuItemCount(recent->Handle()), 1);
  EXPECT_EQ(GetMenuItemID(recent->Handle(), 0), first->Command());

  // Changes rebuild the level in the same HMENU.
  save->SetCaption(u"Save &As");
  save->SetEnabled(true);
  EXPECT_EQ(MenuText(h, 1), u"Save &As\tCtrl+S");
  EXPECT_EQ(Info(h, 1).fState & MFS_GRAYED, 0u);
  // A hidden item leaves the HMENU altogether, so the later positions move up by one: Save goes
  // from 1 to 0. In the item tree it keeps its place, which is why showing it again restores the
  // order.
  open->SetVisible(false);
  ASSERT_EQ(GetMenuItemCount(h), 3);
  EXPECT_EQ(MenuText(h, 0), u"Save &As\tCtrl+S");
  open->SetVisible(true);
  auto* close = new TMenuItem(owner.get());
  close->SetCaption(u"&Close");
  menu->Items()->Insert(1, close);
  ASSERT_EQ(GetMenuItemCount(h), 5);
  EXPECT_EQ(MenuText(h, 1), u"&Close");
  EXPECT_EQ(close->MenuIndex(), 1);
  // Setting MenuIndex moves the item among its siblings, from position 1 to 0.
  close->SetMenuIndex(0);
  EXPECT_EQ(MenuText(h, 0), u"&Close");
  // Remove detaches the item without freeing it. It has no parent afterwards, and the test deletes
  // it itself.
  menu->Items()->Remove(close);
  EXPECT_EQ(close->Parent(), nullptr);
  ASSERT_EQ(GetMenuItemCount(h), 4);
  EXPECT_EQ(MenuText(h, 0), u"&Open");
  delete close;

  // A sub-menu that loses its items turns back into a command.
  HMENU recentMenu = recent->Handle();
  delete first;
  EXPECT_EQ(recent->Count(), 0);
  EXPECT_EQ(Info(h, 3).hSubMenu, nullptr);
  EXPECT_EQ(Info(h, 3).wID, recent->Command());
  // Freeing an item takes it and its sub-menu out.
  NewItem(owner.get(), u"second.sor", recent);
  ASSERT_EQ(Info(h, 3).hSubMenu, recentMenu);
  delete recent;
  EXPECT_EQ(GetMenuItemCount(h), 3);
  EXPECT_FALSE(IsMenu(recentMenu));
  // Find ignores case and the ampersand of the access key, so "save as" matches "Save &As".
  EXPECT_EQ(menu->Items()->Find(u"save as"), save);
  EXPECT_EQ(menu->Items()->Find(u"Recent"), nullptr);
}

// Each refused call has to leave both trees as they were; the counts and parents checked between
// and after the calls show that.
TEST_F(MenuTest, TreeErrorsAreReportedAndLoseNothing)
{
  auto* menu = new TPopupMenu(owner.get());
  TMenuItem* a = NewItem(owner.get(), u"A", menu->Items());
  TMenuItem* b = NewItem(owner.get(), u"B", a);
  auto* other = new TPopupMenu(owner.get());
  EXPECT_THROW(other->Items()->Add(a), EMenuError);  // already in a menu
  EXPECT_THROW(b->Add(menu->Items()), EMenuError);   // a menu's root
  // Detaches b, so the next Add fails because of a, which still has a parent, and not because b is
  // in use.
  a->Remove(b);
  EXPECT_THROW(b->Add(a), EMenuError);                    // a is still in menu
  EXPECT_THROW(menu->Items()->Insert(5, b), EMenuError);  // out of range
  // Only A is left in the menu, so index 3 is outside the range.
  EXPECT_THROW(menu->Items()->Items(3), EMenuError);
  EXPECT_THROW(a->Remove(b), EMenuError);
  EXPECT_EQ(menu->Items()->Count(), 1);
  EXPECT_EQ(GetMenuItemCount(menu->Handle()), 1);
  EXPECT_EQ(b->Parent(), nullptr);
  // An item that would contain itself is refused.
  TMenuItem* c = NewItem(owner.get(), u"C", b);
  EXPECT_THROW(c->Add(b), EMenuError);
  EXPECT_EQ(c->Count(), 0);
  delete b;
}

// DispatchCommand's result tells whether the command belongs to this menu, not whether a handler
// ran. The caller can therefore offer a command to one menu after another.
TEST_F(MenuTest, CommandsReachTheirItemsOnlyInTheirMenu)
{
  auto* menu = new TPopupMenu(owner.get());
  auto* other = new TPopupMenu(owner.get());
  std::vector<UnicodeString> clicks;
  // Notes the caption of the sender, so the list shows which items were clicked and in what order.
  auto record = [&](TObject* s) { clicks.push_back(static_cast<TMenuItem*>(s)->Caption()); };
  TMenuItem* open = NewItem(owner.get(), u"Open", menu->Items());
  TMenuItem* sub = NewItem(owner.get(), u"Sub", menu->Items());
  TMenuItem* deep = NewItem(owner.get(), u"Deep", sub);
  TMenuItem* off = NewItem(owner.get(), u"Off", menu->Items());
  TMenuItem* foreign = NewItem(owner.get(), u"Foreign", other->Items());
  for (TMenuItem* i : {open, sub, deep, off, foreign})
    i->OnClick = record;
  off->SetEnabled(false);
  // The IDs have to differ across levels, since a command arrives as a bare number without its
  // sub-menu.
  EXPECT_NE(open->Command(), deep->Command());

  EXPECT_TRUE(menu->DispatchCommand(open->Command()));
  EXPECT_TRUE(menu->DispatchCommand(deep->Command()));
  EXPECT_TRUE(menu->DispatchCommand(off->Command()));  // ours, but a disabled item does nothing
  EXPECT_FALSE(menu->DispatchCommand(foreign->Command()));
  EXPECT_FALSE(menu->DispatchCommand(sub->Command()));  // a sub-menu is no command
  EXPECT_FALSE(menu->DispatchCommand(0));
  // Two clicks from six calls: the disabled item was accepted silently, and the other three calls
  // were refused.
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"Open", u"Deep"}));

  // The window system's WM_COMMAND, through the menu's own window.
  clicks.clear();
  // Posting only queues the message; the click happens when Pump dispatches it to the menu's
  // window.
  PostMessageW(menu->WindowHandle(), WM_COMMAND, deep->Command(), 0);
  Pump();
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"Deep"}));

  // Opening a sub-menu clicks its item (programs fill sub-menus there).
  clicks.clear();
  // A sub-menu is identified by its HMENU here, not by a command ID, and one from another menu is
  // refused.
  EXPECT_TRUE(menu->DispatchPopup(sub->Handle()));
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"Sub"}));
  EXPECT_FALSE(menu->DispatchPopup(other->Handle()));

  // A freed item's command is no longer dispatched.
  WORD gone = open->Command();
  delete open;
  clicks.clear();
  EXPECT_FALSE(menu->DispatchCommand(gone));
  EXPECT_TRUE(clicks.empty());
}

TEST_F(MenuTest, RadioItemsOfAGroupExcludeEachOtherAndAutoCheckToggles)
{
  auto* menu = new TPopupMenu(owner.get());
  std::vector<TMenuItem*> items;
  // Group 1: a, b, c (radio); group 2: d, e (radio); f: a plain check item of group 1.
  const struct {
    const char16_t* caption;
    uint8_t group;
    bool radio;
  } rows[] = {{u"a", 1, true}, {u"b", 1, true}, {u"c", 1, true}, {u"d", 2, true}, {u"e", 2, true}, {u"f", 1, false}};
  for (const auto& r : rows) {
    TMenuItem* i = NewItem(owner.get(), r.caption, menu->Items());
    i->SetGroupIndex(r.group);
    i->SetRadioItem(r.radio);
    items.push_back(i);
  }
  // Gives one digit per item in the order a to f, with 1 for checked, so a whole state fits in one
  // comparison.
  auto checked = [&] {
    std::u16string s;
    for (TMenuItem* i : items)
      s += i->Checked() ? u'1' : u'0';
    return s;
  };
  // Checking a does not clear f: both are in group 1, but f is no radio item. With d from group 2
  // the result is 100101.
  items[5]->SetChecked(true);
  items[0]->SetChecked(true);
  items[3]->SetChecked(true);
  EXPECT_EQ(checked(), u"100101");
  // c clears a, its radio neighbour in group 1, and leaves d and f alone: 100101 becomes 001101.
  items[2]->SetChecked(true);
  EXPECT_EQ(checked(), u"001101");
  // The same in group 2: e clears d and nothing in group 1 changes.
  items[4]->SetChecked(true);
  EXPECT_EQ(checked(), u"001011");
  HMENU h = menu->Handle();
  EXPECT_TRUE(Info(h, 2).fType & MFT_RADIOCHECK);
  EXPECT_TRUE(Info(h, 2).fState & MFS_CHECKED);
  EXPECT_FALSE(Info(h, 0).fState & MFS_CHECKED);
  EXPECT_FALSE(Info(h, 5).fType & MFT_RADIOCHECK);

  // AutoCheck: a click toggles before OnClick runs.
  std::vector<bool> seen;
  items[1]->SetAutoCheck(true);
  items[1]->OnClick = [&](TObject* s) { seen.push_back(static_cast<TMenuItem*>(s)->Checked()); };
  // b goes from unchecked to checked and, as a radio item, clears c: 001011 becomes 010011. The
  // handler already sees the new state, which is why seen holds true.
  items[1]->Click();
  EXPECT_EQ(checked(), u"010011");
  items[5]->SetAutoCheck(true);
  // A plain check item can be switched off by a click, so only the last digit changes.
  items[5]->Click();
  EXPECT_EQ(checked(), u"010010");
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  items[1]->SetEnabled(false);
  items[1]->Click();  // disabled: nothing
  EXPECT_EQ(checked(), u"010010");
}

// A short cut is one number: modifier bits combined with a virtual-key code. For letters and
// digits that code is the character itself, so "P" without modifiers is just 'P'.
TEST(ShortCuts, TextsRoundTrip)
{
  const struct {
    const char16_t* text;
    TShortCut value;
  } rows[] = {
      {u"Ctrl+S", static_cast<TShortCut>(scCtrl | 'S')},
      {u"Shift+F5", static_cast<TShortCut>(scShift | VK_F5)},
      {u"Alt+X", static_cast<TShortCut>(scAlt | 'X')},
      {u"Shift+Ctrl+Del", static_cast<TShortCut>(scShift | scCtrl | VK_DELETE)},
      {u"Ctrl+Alt+P", static_cast<TShortCut>(scCtrl | scAlt | 'P')},
      {u"Enter", VK_RETURN},
      {u"Esc", VK_ESCAPE},
      {u"Ctrl+Ins", static_cast<TShortCut>(scCtrl | VK_INSERT)},
      {u"Shift+Ins", static_cast<TShortCut>(scShift | VK_INSERT)},
      {u"Ctrl+Enter", static_cast<TShortCut>(scCtrl | VK_RETURN)},
      {u"Ctrl+Space", static_cast<TShortCut>(scCtrl | VK_SPACE)},
      {u"Ctrl+PgUp", static_cast<TShortCut>(scCtrl | VK_PRIOR)},
      {u"Ctrl+PgDn", static_cast<TShortCut>(scCtrl | VK_NEXT)},
      {u"Alt+BkSp", static_cast<TShortCut>(scAlt | VK_BACK)},
      {u"F1", VK_F1},
      {u"F12", VK_F12},
      {u"P", 'P'},
      {u"7", '7'},
      {u"Num +", VK_ADD},
      {u"Ctrl+Num +", static_cast<TShortCut>(scCtrl | VK_ADD)},
  };
  // Checks both directions, so each text in this table has to be the standard spelling.
  for (const auto& r : rows) {
    EXPECT_EQ(TextToShortCut(r.text), r.value) << UnicodeString(r.text).ToUtf8();
    EXPECT_EQ(ShortCutToText(r.value), UnicodeString(r.text));
  }
  // Other spellings and cases are read; the standard text is written.
  const struct {
    const char16_t* text;
    TShortCut value;
  } read[] = {
      {u"Alt+Backspace", static_cast<TShortCut>(scAlt | VK_BACK)},
      {u"ctrl+shift+del", static_cast<TShortCut>(scShift | scCtrl | VK_DELETE)},
      {u"Ctrl+Shift+Delete", static_cast<TShortCut>(scShift | scCtrl | VK_DELETE)},
      {u"Alt+Ctrl+p", static_cast<TShortCut>(scCtrl | scAlt | 'P')},
      {u"Escape", VK_ESCAPE},
      {u"f5", VK_F5},
  };
  for (const auto& r : read)
    EXPECT_EQ(TextToShortCut(r.text), r.value) << UnicodeString(r.text).ToUtf8();
  // Modifiers are read in any order but written as Shift, Ctrl, Alt.
  EXPECT_EQ(ShortCutToText(TextToShortCut(u"Ctrl+Alt+Shift+Home")), u"Shift+Ctrl+Alt+Home");
  // Texts that name no key give 0, and 0 has no text.
  for (const char16_t* bad : {u"", u"Ctrl+", u"Ctrl", u"Foo", u"F0", u"F25", u"F01", u"Ctrl+Foo", u"SS", u"+"})
    EXPECT_EQ(TextToShortCut(bad), 0) << UnicodeString(bad).ToUtf8();
  EXPECT_EQ(ShortCutToText(0), u"");
  // A modifier without a key has no text either.
  EXPECT_EQ(ShortCutToText(scCtrl), u"");

  // ShortCut packs a key and its modifiers, and ShortCutToKey takes them apart again; Ctrl+Shift+S
  // has to survive the trip.
  WORD key = 0;
  TShiftState shift;
  ShortCutToKey(ShortCut('S', TShiftState{ssCtrl, ssShift}), key, shift);
  EXPECT_EQ(key, 'S');
  EXPECT_TRUE(shift == (TShiftState{ssCtrl, ssShift}));
  EXPECT_EQ(ShortCut(0x1234, TShiftState{ssCtrl}), 0);  // no key beyond a byte
}

// IsShortCut does more than ask: on a match it also clicks the item. The clicks compared at the
// end come from these calls alone.
TEST_F(MenuTest, ShortCutsClickEnabledItemsAndHiddenOnesToo)
{
  auto* menu = new TPopupMenu(owner.get());
  std::vector<UnicodeString> clicks;
  auto record = [&](TObject* s) { clicks.push_back(static_cast<TMenuItem*>(s)->Caption()); };
  TMenuItem* file = NewItem(owner.get(), u"File", menu->Items());
  TMenuItem* save = NewItem(owner.get(), u"Save", file);
  TMenuItem* hidden = NewItem(owner.get(), u"Hidden", menu->Items());
  TMenuItem* off = NewItem(owner.get(), u"Off", menu->Items());
  save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  hidden->SetShortCut(TextToShortCut(u"F5"));
  hidden->SetVisible(false);
  off->SetShortCut(TextToShortCut(u"F6"));
  off->SetEnabled(false);
  for (TMenuItem* i : {save, hidden, off})
    i->OnClick = record;

  EXPECT_TRUE(menu->IsShortCut('S', TShiftState{ssCtrl}));
  EXPECT_FALSE(menu->IsShortCut('S', TShiftState{}));
  // The modifiers have to match exactly, so an extra Shift is no match for Ctrl+S.
  EXPECT_FALSE(menu->IsShortCut('S', TShiftState{ssCtrl, ssShift}));
  EXPECT_TRUE(menu->IsShortCut(VK_F5, TShiftState{}));
  EXPECT_FALSE(menu->IsShortCut(VK_F6, TShiftState{}));
  file->SetEnabled(false);
  EXPECT_FALSE(menu->IsShortCut('S', TShiftState{ssCtrl}));  // its sub-menu is disabled
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"Save", u"Hidden"}));
}

// Runs a real pop-up menu with injected keys. The handlers write into local vectors, which are
// compared once Popup has returned.
TEST_F(MenuTest, OwnerDrawnPopupMeasuresDrawsAndChoosesByKeys)
{
  auto* menu = new TPopupMenu(owner.get());
  menu->SetOwnerDraw(true);
  std::vector<UnicodeString> measured, clicks, popups;
  std::vector<TOwnerDrawState> states;
  std::vector<TRect> rects;
  for (const char16_t* caption : {u"First", u"Second", u"Third"}) {
    TMenuItem* i = NewItem(owner.get(), caption, menu->Items());
    // Width and height arrive holding the default size and are overwritten. The fixed height of 30
    // is looked for again in the drawn rectangles.
    i->OnMeasureItem = [&](TObject* s, TCanvas* c, int& w, int& h) {
      EXPECT_TRUE(c->HandleAllocated());
      EXPECT_GT(w, c->TextWidth(static_cast<TMenuItem*>(s)->Caption()));  // the default comes first
      measured.push_back(static_cast<TMenuItem*>(s)->Caption());
      w = 120;
      h = 30;
    };
    i->OnAdvancedDrawItem = [&](TObject*, TCanvas* c, TRect r, TOwnerDrawState st) {
      EXPECT_TRUE(c->HandleAllocated());
      rects.push_back(r);
      states.push_back(st);
    };
    i->OnClick = [&](TObject* s) { clicks.push_back(static_cast<TMenuItem*>(s)->Caption()); };
    // The part after the bar is the long hint, the one that Application shows.
    i->SetHint(UnicodeString(u"short|long ") + caption);
  }
  // Third is disabled so that a grayed state turns up among the drawn ones.
  menu->Items()->Items(2)->SetEnabled(false);
  // The highlighted item's long hint is the application's while it is.
  std::vector<UnicodeString> hints;
  // Application outlives this test while hints is local, so the handler is taken off again below.
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };
  HMENU h = menu->Handle();
  EXPECT_TRUE(Info(h, 0).fType & MFT_OWNERDRAW);
  // The item data carries the item's address, which is how measure and draw requests find their
  // item.
  EXPECT_EQ(Info(h, 0).dwItemData, reinterpret_cast<ULONG_PTR>(menu->Items()->Items(0)));
  menu->OnPopup = [&](TObject* s) {
    EXPECT_EQ(s, menu);
    popups.push_back(u"popup");
  };
  // Not a sibling of the menu: watched from Popup on.
  auto other = std::make_unique<TComponent>(nullptr);
  // Has an owner other than the menu's, so the menu must learn of its deletion by watching it.
  auto* component = new TComponent(other.get());
  menu->PopupComponent = component;

  // The keyboard goes to the thread of the focused window.
  HWND focus = CreateWindowExW(0, u"STATIC", u"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(focus, nullptr);
  SetFocus(focus);
  Pump();
  // The keys are queued before Popup, because Popup returns only after the menu has closed. The
  // first Down highlights First, the second Second, and Return chooses it.
  InputInjector in;
  in.Key(VK_DOWN);
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  menu->Popup(50, 60);
  EXPECT_EQ(popups.size(), 1u);
  EXPECT_EQ(menu->PopupPoint(), TPoint(50, 60));
  EXPECT_EQ(measured, (std::vector<UnicodeString>{u"First", u"Second", u"Third"}));
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects[0].Bottom - rects[0].Top, 30);
  // Items are drawn more than once as the highlight moves, so the states are searched for a
  // selected and a grayed one instead of being compared in order.
  bool sawSelected = false, sawGrayed = false;
  for (const TOwnerDrawState& s : states) {
    sawSelected = sawSelected || s.Contains(odSelected);
    sawGrayed = sawGrayed || s.Contains(odGrayed) || s.Contains(odDisabled);
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_TRUE(sawGrayed);
  // The choice arrives as the loop dispatches it.
  EXPECT_TRUE(clicks.empty());
  Pump();
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"Second"}));
  // One hint for each highlighted item, then an empty one when the menu closes.
  EXPECT_EQ(hints, (std::vector<UnicodeString>{u"long First", u"long Second", u""}));
  Application->OnHint = nullptr;
  EXPECT_EQ(menu->PopupComponent, component);
  // Deleting the component has to clear the menu's pointer to it, or the pointer would dangle.
  delete component;
  EXPECT_EQ(menu->PopupComponent, nullptr);

  // Escape chooses nothing.
  clicks.clear();
  in.Key(VK_ESCAPE);
  menu->Popup(50, 60);
  Pump();
  EXPECT_TRUE(clicks.empty());
  DestroyWindow(focus);
}

// MeasureItem gets an address in a message structure and has to check that it belongs to a live
// item before using it. It returns false for everything else and for controls that are not menus.
TEST_F(MenuTest, OwnerDrawOnlyAcceptsLiveItems)
{
  auto* menu = new TPopupMenu(owner.get());
  TMenuItem* item = NewItem(owner.get(), u"Item", menu->Items());
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemData = reinterpret_cast<ULONG_PTR>(item);
  EXPECT_TRUE(TMenu::MeasureItem(mis));
  EXPECT_GT(mis.itemWidth, 20u);
  EXPECT_GT(mis.itemHeight, 8u);
  mis.itemData = 0x1234;  // not an item: left alone
  EXPECT_FALSE(TMenu::MeasureItem(mis));
  mis.CtlType = ODT_LISTBOX;
  mis.itemData = reinterpret_cast<ULONG_PTR>(item);
  EXPECT_FALSE(TMenu::MeasureItem(mis));
  // The number is saved before the delete and afterwards serves only as a value to be refused.
  ULONG_PTR stale = reinterpret_cast<ULONG_PTR>(item);
  delete item;
  mis.CtlType = ODT_MENU;
  mis.itemData = stale;
  EXPECT_FALSE(TMenu::MeasureItem(mis));
}

// Draws the menu row by row into a bitmap, with structures filled in as the window system would
// send them, and then probes single pixels and areas.
TEST_F(MenuTest, DefaultOwnerDrawingPaintsStateImageAndKeys)
{
  auto* images = new TImageList(owner.get(), 16, 16);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  // Fuchsia fills the edge and is passed as the mask colour below, so only the red square from 3
  // to 12 stays visible and a border of three pixels is transparent.
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(3, 3, 13, 13));
  ASSERT_EQ(images->AddMasked(&glyph, clFuchsia), 0);

  auto* menu = new TPopupMenu(owner.get());
  menu->SetImages(images);
  TMenuItem* open = NewItem(owner.get(), u"&Open", menu->Items());
  open->SetImageIndex(0);
  TMenuItem* save = NewItem(owner.get(), u"&Save", menu->Items());
  save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  NewItem(owner.get(), u"-", menu->Items());
  TMenuItem* grid = NewItem(owner.get(), u"&Grid", menu->Items());
  grid->SetChecked(true);
  TMenuItem* off = NewItem(owner.get(), u"Disabled", menu->Items());
  off->SetEnabled(false);
  EXPECT_TRUE(Info(menu->Handle(), 0).fType & MFT_OWNERDRAW);  // images make it owner drawn

  const int width = 200;
  TBitmap b;
  b.SetSize(width, 5 * 24);
  HDC dc = b.Canvas()->Handle();
  int y = 0;
  for (int i = 0; i < menu->Items()->Count(); ++i) {
    TMenuItem* item = menu->Items()->Items(i);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemData = reinterpret_cast<ULONG_PTR>(item);
    ASSERT_TRUE(TMenu::MeasureItem(mis));
    int h = item->IsLine() ? 8 : 24;
    if (!item->IsLine()) {
      EXPECT_GE(static_cast<int>(mis.itemHeight), 16 + 4);
    }
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = item->Command();
    dis.itemAction = ODA_DRAWENTIRE;
    // Save is marked as selected by hand, as no real menu is open; the other bits follow the
    // item's own properties.
    dis.itemState =
        (item == save ? ODS_SELECTED : 0) | (item->Enabled() ? 0 : ODS_GRAYED) | (item->Checked() ? ODS_CHECKED : 0);
    dis.hDC = dc;
    dis.rcItem = RECT{0, y, width, y + h};
    dis.itemData = reinterpret_cast<ULONG_PTR>(item);
    ASSERT_TRUE(TMenu::DrawItem(dis));
    y += h;
  }
  TCanvas* c = b.Canvas();
  // System colours are indexes, so they are turned into RGB values before being compared with
  // pixels.
  const TColor highlight = static_cast<TColor>(ColorToRGB(clHighlight));
  const TColor menuColor = static_cast<TColor>(ColorToRGB(clMenu));
  EXPECT_EQ(c->Pixels(8, 8), clRed);           // the image of Open
  EXPECT_EQ(c->Pixels(4, 4), menuColor);       // its masked corner shows the menu
  EXPECT_EQ(c->Pixels(2, 24 + 2), highlight);  // Save is selected
  EXPECT_EQ(c->Pixels(width - 2, 24 + 2), highlight);
  EXPECT_EQ(c->Pixels(2, 48 + 8 + 2), menuColor);
  // Save's key text is drawn at the right end, its caption at the left.
  auto inkIn = [&](int x0, int x1, int y0, int y1, TColor background) {
    int ink = 0;
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx)
        ink += c->Pixels(xx, yy) != background;
    return ink;
  };
  // With a width of 200 the key text is sought from 150 to 193 and the caption from 24 to 59; the
  // stretch from 80 to 139 has to be empty.
  EXPECT_GT(inkIn(width - 50, width - 6, 24, 48, highlight), 0);
  EXPECT_GT(inkIn(24, 60, 24, 48, highlight), 0);
  EXPECT_EQ(inkIn(80, width - 60, 24, 48, highlight), 0);
  // A check mark where Grid's image would be.
  EXPECT_GT(inkIn(0, 22, 56, 80, menuColor), 0);
  // The separator line runs across its row.
  EXPECT_GT(inkIn(10, width - 10, 48, 56, menuColor), width / 2);

  TPngImage png;
  png.Assign(&b);
  const std::filesystem::path out = ArtifactsFolder() / "vcl_menu_ownerdraw.png";
  // The Z: prefix turns the host path into one that SaveToFile accepts; the check after it uses
  // the host path again.
  png.SaveToFile(UnicodeString(u"Z:") + UnicodeString(out.string()));
  EXPECT_TRUE(std::filesystem::exists(out));

  // The image list going away takes the images out of the menu.
  delete images;
  // The menu drops its pointer to the deleted list, and its items go back to being drawn by the
  // window system.
  EXPECT_EQ(menu->Images(), nullptr);
  EXPECT_FALSE(Info(menu->Handle(), 0).fType & MFT_OWNERDRAW);
}

TEST_F(MenuTest, MainMenuRedrawsItsBarAndLetsGoOfTheWindow)
{
  HWND window =
      CreateWindowExW(0, u"STATIC", u"frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto* menu = new TMainMenu(owner.get());
  menu->SetOwnerDraw(true);
  TMenuItem* file = NewItem(owner.get(), u"&File", menu->Items());
  NewItem(owner.get(), u"E&xit", file);
  HMENU bar = menu->Handle();
  // The test attaches the bar itself and then tells the menu which window it belongs to, so the
  // menu can redraw the bar and detach it later.
  SetMenu(window, bar);
  menu->SetWindowHandle(window);
  // The bar's items are drawn by the window system; the pop-ups below are ours.
  EXPECT_FALSE(Info(bar, 0).fType & MFT_OWNERDRAW);
  EXPECT_TRUE(Info(file->Handle(), 0).fType & MFT_OWNERDRAW);
  NewItem(owner.get(), u"&View", menu->Items());
  EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 2);
  // The menu has to leave the window before its HMENU is destroyed, so the window is left without
  // a bar and not with a dead handle.
  delete menu;
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_FALSE(IsMenu(bar));
  DestroyWindow(window);
}

TEST_F(MenuTest, AFormsMainMenuIsItsBarAndGetsItsCommands)
{
  auto* form = new TForm(owner.get());
  // The form owns the menu and its items here, so they are freed with the form and not by the
  // fixture's owner.
  auto* menu = new TMainMenu(form);
  TMenuItem* file = NewItem(form, u"&File", menu->Items());
  TMenuItem* exit = NewItem(form, u"E&xit", file);
  int exits = 0;
  exit->OnClick = [&](TObject*) { ++exits; };
  form->SetMenu(menu);
  form->Show();
  ASSERT_EQ(GetMenu(form->Handle()), menu->Handle());
  EXPECT_EQ(menu->WindowHandle(), form->Handle());
  // The command goes to the form's window, not the menu's own, so the click shows that the form
  // passes it on.
  PostMessageW(form->Handle(), WM_COMMAND, exit->Command(), 0);
  Pump();
  EXPECT_EQ(exits, 1);
  // Added while the form is showing: the bar on the window has to follow without another SetMenu.
  NewItem(form, u"&View", menu->Items());
  EXPECT_EQ(GetMenuItemCount(GetMenu(form->Handle())), 2);
  // The form goes with its menu and items.
  delete form;
}
