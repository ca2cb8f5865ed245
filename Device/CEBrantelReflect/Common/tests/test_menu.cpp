// The soft-key bar in a full-screen dialog: F1-F4 and taps press the keys,
// presses arrive as notifications reflected to the dialog's own map, disabled
// keys drop them, key sets change slots, and the keys stand in their slots
// at 320 and 480 pixels.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/BaseDialog.h"
#include "devui/CompositedBitmapMenuKey.h"
#include "devui/MenuKeyFactory.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"
#include "win/user/Screen.h"

namespace {

using win::user::InputInjector;

// Notification codes of the keys. The same value creates a key, selects its handler in the message
// map and is recorded in pressed.
constexpr UINT kKeyA = 100, kKeyB = 101, kKeyC = 102, kKeyD = 103, kKeyE = 104;

// Records what the bar reports: each handler appends its code to pressed, in order of arrival. The
// tests drive it through steps that run while DoModal is active, and compare the records
// afterwards.
class CKeysDialog : public ScriptedDialog<CBaseDialog> {
public:
  CKeysDialog() : ScriptedDialog<CBaseDialog>(IDD_TEST_FULLSCREEN, nullptr) {}
  // Read by CreateMenuKeys, so a test sets it before DoModal.
  bool withKeys = true;
  std::vector<UINT> pressed;
  std::vector<BOOL> f3Results;
  // Borrowed pointers: the bar keeps the keys in its storage, so they are usable while the dialog
  // runs. They stay null when withKeys is false.
  CMenuKey *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;

  // Makes five keys but returns four. The fifth, e, is stored by the bar without a slot, which
  // lets tests bring it in later. An empty result leaves the bar to fill its slots with blank
  // keys.
  MenuKeys CreateMenuKeys() override
  {
    if (!withKeys)
      return {};
    a = AddTextMenuKey(kKeyA, u"A");
    b = AddTextMenuKey(kKeyB, u"B");
    c = AddTextMenuKey(kKeyC, u"C");
    d = AddTextMenuKey(kKeyD, u"D");
    e = AddStandardMenuKey(kKeyE, IDB_TEST_TEXT_OK);
    return {a, b, c, d};
  }
  // Runs the base handling unchanged and keeps its result, so a test can tell a consumed F3 from
  // one passed on.
  BOOL OnF3Key() override
  {
    const BOOL result = CBaseDialog::OnF3Key();
    f3Results.push_back(result);
    return result;
  }
  void Record(UINT code) { pressed.push_back(code); }
  void OnA(NMHDR*, LRESULT*) { Record(kKeyA); }
  void OnB(NMHDR*, LRESULT*) { Record(kKeyB); }
  void OnC(NMHDR*, LRESULT*) { Record(kKeyC); }
  void OnD(NMHDR*, LRESULT*) { Record(kKeyD); }
  void OnE(NMHDR*, LRESULT*) { Record(kKeyE); }
  // Handler for the blank keys, whose notification code is IDB_MENU_KEY. It records the code from
  // the header instead of a constant, so the test sees what was really sent.
  void OnBlank(NMHDR* header, LRESULT*)
  {
    EXPECT_EQ(header->hwndFrom, m_hWnd);  // the dialog names itself as sender
    EXPECT_EQ(header->idFrom, static_cast<UINT_PTR>(IDC_MENU_CTRL_PLACEHOLDER));
    Record(header->code);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeysDialog, CBaseDialog)
ON_NOTIFY_REFLECT(kKeyA, &CKeysDialog::OnA)
ON_NOTIFY_REFLECT(kKeyB, &CKeysDialog::OnB)
ON_NOTIFY_REFLECT(kKeyC, &CKeysDialog::OnC)
ON_NOTIFY_REFLECT(kKeyD, &CKeysDialog::OnD)
ON_NOTIFY_REFLECT(kKeyE, &CKeysDialog::OnE)
ON_NOTIFY_REFLECT(IDB_MENU_KEY, &CKeysDialog::OnBlank)
END_MESSAGE_MAP()

class MenuTest : public ToolkitTest {};

TEST_F(MenuTest, FunctionKeysAndTapsPressTheSlotsKeys)
{
  CKeysDialog dlg;
  InputInjector input;
  // Builds a step that sends one key. The key code is captured by value because the step runs
  // after this call has returned; input is captured by reference and outlives DoModal.
  auto key = [&](BYTE vk) { return [&input, vk] { input.Key(vk); }; };
  std::vector<UINT> afterKeys;
  dlg.steps = {
      key(VK_F1),
      key(VK_F2),
      key(VK_F3),
      key(VK_F4),
      [&] {
        // Sets the function-key results aside and clears the record, so the final check of pressed
        // covers the steps from here on.
        afterKeys = dlg.pressed;
        dlg.pressed.clear();
        input.Click(CentreOf(dlg.b->m_hWnd));
      },
      [&] {
        // Pressed on C, slid off onto D, lifted there: C is pressed.
        input.MouseMove(CentreOf(dlg.c->m_hWnd));
        input.MouseDown();
        input.MouseMove(CentreOf(dlg.d->m_hWnd));
        input.MouseUp();
      },
      [&] { ASSERT_TRUE(SaveWindowPicture(dlg.m_hWnd, "soft_keys_320.png")); },
      [&] {
        // With C disabled, both F3 and the tap in the next step must add nothing to pressed.
        dlg.c->EnableWindow(FALSE);
        input.Key(VK_F3);
      },
      [&] { input.Click(CentreOf(dlg.c->m_hWnd)); },
      [&] { ASSERT_TRUE(SaveWindowPicture(dlg.m_hWnd, "soft_keys_disabled.png")); },
      [&] { dlg.EndDialog(IDOK); },
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(afterKeys, (std::vector<UINT>{kKeyA, kKeyB, kKeyC, kKeyD}));
  // One press per tap, on the key the stylus went down on; none from the
  // disabled key, whose F3 the dialog still consumes.
  EXPECT_EQ(dlg.pressed, (std::vector<UINT>{kKeyB, kKeyC}));
  // The first entry is F3 with C enabled, the second is F3 after C was disabled.
  EXPECT_EQ(dlg.f3Results, (std::vector<BOOL>{TRUE, TRUE}));
}

TEST_F(MenuTest, AnEmptyKeySetLeavesFourBlankKeysThatStillNotify)
{
  CKeysDialog dlg;
  dlg.withKeys = false;
  InputInjector input;
  dlg.steps = {
      [&] { input.Key(VK_F1); },
      [&] { input.Key(VK_F4); },
      [&] { dlg.EndDialog(IDOK); },
  };
  dlg.DoModal();
  // Both blank keys send the same code, so this proves that two presses arrived but not which
  // slots they came from.
  EXPECT_EQ(dlg.pressed, (std::vector<UINT>{IDB_MENU_KEY, IDB_MENU_KEY}));
}

TEST_F(MenuTest, KeySetsReplaceOnlyTheirSlotsAndHideTheKeysTheyPush)
{
  CKeysDialog dlg;
  // Set inside the step and checked after DoModal: if the step did not run, its expectations would
  // be skipped and the test would otherwise pass.
  bool checked = false;
  dlg.steps = {[&] {
    CMenuCtrl& bar = dlg.GetMenuCtrl();
    const size_t stored = bar.StoredKeysCount();
    // A null entry leaves its slot alone. The bar goes from a, b, c, d to e, b, c, a: the key a
    // moves from the first slot to the last and pushes d out.
    bar.SetKeys({dlg.e, nullptr, nullptr, dlg.a});
    EXPECT_EQ(bar.GetCurrentKey(0), dlg.e);
    EXPECT_EQ(bar.GetCurrentKey(1), dlg.b);
    EXPECT_EQ(bar.GetCurrentKey(2), dlg.c);
    EXPECT_EQ(bar.GetCurrentKey(3), dlg.a);
    EXPECT_FALSE(dlg.d->IsWindowVisible());
    EXPECT_TRUE(dlg.e->IsWindowVisible());
    EXPECT_EQ(bar.StoredKeysCount(), stored);  // hidden, not deleted
    // The overlay belongs to the slot, not to the key: e in slot 0 shows 572, and a shows 575
    // after moving to slot 3.
    EXPECT_EQ(dlg.e->GetOverlayBitmapId(), 572u);
    EXPECT_EQ(dlg.a->GetOverlayBitmapId(), 575u);
    ASSERT_TRUE(SaveWindowPicture(dlg.m_hWnd, "soft_keys_composited.png"));

    // A key of another bar, a slot out of range, a key not shown.
    std::unique_ptr<CMenuKey> stranger = CreateTextMenuKey(7, u"X");
    EXPECT_EQ(ExpectFatal([&] { bar.ReplaceKeyAt(1, stranger.get()); }).expression,
              "KeyInStorage(newKey) && \"Key should be owned by this instance of CMenuCtrl\"");
    EXPECT_EQ(ExpectFatal([&] { bar.ReplaceKeyAt(4, dlg.d); }).expression, "oldKeyIndex < keysNum");
    // The key d is still stored but was pushed out by SetKeys above, so it cannot be named as the
    // key to replace.
    EXPECT_EQ(ExpectFatal([&] { bar.ReplaceKey(dlg.d, dlg.b); }).expression,
              "KeyInCurrents(oldKey) && \"Old key should be in current keys list\"");
    EXPECT_EQ(ExpectFatal([&] { bar.PressKey(4); }).expression, "keyIndex < lenof(currentKeys)");
    EXPECT_EQ(ExpectFatal([&] { bar.AddKey(nullptr); }).expression, "key.get() && \"Key shouldn't be null\"");
    // Brings the hidden d back in place of b, which also shows that the bar still works after the
    // rejected calls.
    dlg.ReplaceMenuKey(dlg.b, dlg.d);
    EXPECT_TRUE(dlg.IsCurrentMenuKey(dlg.d));
    EXPECT_FALSE(dlg.IsCurrentMenuKey(dlg.b));
    checked = true;
    dlg.EndDialog(IDOK);
  }};
  dlg.DoModal();
  EXPECT_TRUE(checked);
}

// The colour the key draws at a point of its item, in a given state.
COLORREF DrawnPixel(CMenuKey& key, UINT state, int x, int y)
{
  // A null window gives a device context for the whole screen. The bitmap is made compatible with
  // it and not with dc, because a new memory context holds a monochrome bitmap and would yield one
  // without colours.
  CClientDC screen(nullptr);
  CDC dc;
  EXPECT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap canvas;
  EXPECT_TRUE(canvas.CreateCompatibleBitmap(&screen, 78, 28));
  CBitmap* old = dc.SelectObject(&canvas);
  // Zeroed first, so the fields not set below, such as itemID and itemData, have a known value.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.itemAction = ODA_DRAWENTIRE;
  // The state is passed in here and not taken from the window, so a test can draw the disabled or
  // focused look without disabling or focusing the key.
  item.itemState = state;
  item.hwndItem = key.m_hWnd;
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, 78, 28};
  key.DrawItem(&item);
  const COLORREF colour = dc.GetPixel(x, y);
  // The canvas must be out of the context before its destructor deletes it, since GDI does not
  // delete a selected bitmap.
  dc.SelectObject(old);
  return colour;
}

TEST_F(MenuTest, KeysDrawTheirStatesPicturesAndTheCompositedLayers)
{
  CKeysDialog dlg;
  dlg.steps = {[&] {
    ::SetFocus(nullptr);
    // Middle of the key: normal, focused and disabled backgrounds differ.
    const COLORREF normal = DrawnPixel(*dlg.b, 0, 70, 14);
    const COLORREF focused = DrawnPixel(*dlg.b, ODS_FOCUS, 70, 14);
    const COLORREF disabled = DrawnPixel(*dlg.b, ODS_DISABLED, 70, 14);
    EXPECT_NE(normal, focused);
    EXPECT_NE(normal, disabled);
    // More blue than red tells the focused face from a merely different one, without fixing an
    // exact colour.
    EXPECT_GT(GetBValue(focused), GetRValue(focused));  // the blue face
    // Highlighted: the focused picture without the focus.
    dlg.b->SetHighlighted(TRUE);
    EXPECT_EQ(DrawnPixel(*dlg.b, 0, 70, 14), focused);
    // A blank key has no focused picture: highlighted it stays normal.
    CBitmapMenuKey* blank = static_cast<CBitmapMenuKey*>(
        dlg.GetMenuCtrl().AddKey(std::make_unique<CBitmapMenuKey>(IDB_MENU_KEY, IDB_MENU_KEY)));
    const COLORREF blankNormal = DrawnPixel(*blank, 0, 70, 14);
    blank->SetHighlighted(TRUE);
    EXPECT_EQ(DrawnPixel(*blank, 0, 70, 14), blankNormal);
    EXPECT_EQ(DrawnPixel(*blank, ODS_FOCUS, 70, 14), blankNormal);
    // Gives e slot 0, from which it takes the overlay that is sampled below.
    dlg.GetMenuCtrl().SetKeys({dlg.e});
    // The composited key: its text picture (black "O" at 28, 9) blends at
    // 255, or at 160 when disabled; the slot's overlay ("F" at 3, 3) is
    // drawn the same in both states.
    const COLORREF text = DrawnPixel(*dlg.e, 0, 28, 9);
    const COLORREF textDisabled = DrawnPixel(*dlg.e, ODS_DISABLED, 28, 9);
    // Black at full strength leaves almost nothing of the face. At 160 of 255, 95/255 or about 37
    // percent of it shows through: a red of 200 would become about 75, well above 40.
    EXPECT_LT(GetRValue(text), 16);
    EXPECT_GT(GetRValue(textDisabled), 40);
    const COLORREF overlay = DrawnPixel(*dlg.e, 0, 3, 3);
    const COLORREF overlayDisabled = DrawnPixel(*dlg.e, ODS_DISABLED, 3, 3);
    EXPECT_GT(GetBValue(overlay), GetRValue(overlay));  // the overlay's blue-grey label
    // Same blend of the same label over the disabled face.
    EXPECT_GT(GetBValue(overlayDisabled), GetRValue(overlayDisabled));
    dlg.EndDialog(IDOK);
  }};
  dlg.DoModal();
}

TEST_F(MenuTest, KeyPreconditionsStopTheProgramWithTheirTexts)
{
  // One forbidden call with the assertion text and the source name it must report. The name
  // matters because two rows share the text bitmapId and differ just in whether BitmapMenuKey or
  // MenuKey raised it.
  struct Case {
    const char* expression;
    const char* file;
    std::function<void()> action;
  };
  CKeysDialog dlg;
  // Declared outside the step so that its size can be checked after DoModal, but filled inside,
  // where the bar and the keys exist.
  std::vector<Case> cases;
  dlg.steps = {[&] {
    CMenuCtrl& bar = dlg.GetMenuCtrl();
    cases = {
        {"bitmapId", "BitmapMenuKey", [] { CBitmapMenuKey key(1, 0); }},
        {"textBitmapId", "CompositedBitmapMenuKey", [] { CCompositedBitmapMenuKey key(1, 0, 478, 0, 0); }},
        {"overlayBitmap.LoadBitmap( bitmapId ) && \"Can't load overlay bitmap\"", "MenuKey",
         [&] { dlg.a->SetOverlayBitmap(4999); }},
        {"bitmapId", "MenuKey", [&] { dlg.a->SetOverlayBitmap(0); }},
        {"(keyId >= baseKeyId) && (keyId < baseKeyId + keysStorage.size())", "MenuCtrl",
         [&] { bar.SendMessage(WM_COMMAND, MAKEWPARAM(500, 0), 0); }},
        {"keyIndex < keysNum", "MenuCtrl", [] { CMenuCtrl::GetSlotOverlayId(4); }},
        {"textBitmapId", "CompositedBitmapMenuKey",
         [&] { static_cast<CCompositedBitmapMenuKey*>(dlg.e)->SetTextBitmap(0); }},
        {"textBitmap.LoadBitmap( textBitmapId ) && \"Can't load text bitmap\"", "CompositedBitmapMenuKey",
         [&] { static_cast<CCompositedBitmapMenuKey*>(dlg.e)->SetTextBitmap(4998); }},
    };
    // The actions refer to bar, a local of this step, so they have to run here. After the step
    // ends the table may be counted but its actions must not be called.
    for (const Case& c : cases) {
      const FatalAssertionFailure failure = ExpectFatal(c.action);
      EXPECT_EQ(failure.expression, c.expression);
      EXPECT_EQ(failure.file, c.file);
    }
    dlg.EndDialog(IDOK);
  }};
  dlg.DoModal();
  // An empty table would mean that the step never ran and nothing was checked.
  EXPECT_EQ(cases.size(), 8u);
}

// The keys of a bar at a given width, relative to the bar.
std::vector<int> KeyPositions(CMenuCtrl& bar, int width)
{
  // SWP_NOMOVE makes the two zero coordinates irrelevant, so this changes just the size. The keys
  // are measured right after it, so the bar must have placed them by the time the call returns.
  bar.SetWindowPos(nullptr, 0, 0, width, 30, SWP_NOZORDER | SWP_NOMOVE);
  std::vector<int> xs;
  CRect barRect;
  bar.GetWindowRect(&barRect);
  for (size_t i = 0; i < 4; ++i) {
    CRect r;
    bar.GetCurrentKey(i)->GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 78);
    EXPECT_EQ(r.Height(), 28);
    // Both rectangles are in screen coordinates; the difference is the key's offset within the
    // bar, wherever the parent stands.
    xs.push_back(r.left - barRect.left);
  }
  return xs;
}

TEST_F(MenuTest, KeysStandInEqualSlotsAt320And480Pixels)
{
  // Builds the bar without a dialog: a plain child window is the placeholder and the bar
  // subclasses it, so its width can be set freely.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 600, 100), nullptr, 0));
  // The placeholder starts with a caption so that the check below can show that subclassing clears
  // it.
  HWND placeholder = ::CreateWindowExW(0, u"Static", u"text", WS_CHILD | WS_VISIBLE, 0, 0, 320, 30, parent.m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1077)), nullptr, nullptr);
  ASSERT_NE(placeholder, nullptr);
  CMenuCtrl bar;
  ASSERT_TRUE(bar.SubclassWindow(placeholder));
  CString caption;
  bar.GetWindowText(caption);
  EXPECT_TRUE(caption.IsEmpty());
  // A quarter of 320 is 80, and a 78-wide key centred in it leaves 1 on each side, so the keys
  // start at 1 and then every 80.
  EXPECT_EQ(KeyPositions(bar, 320), (std::vector<int>{1, 81, 161, 241}));
  // A quarter of 480 is 120, which leaves (120 - 78) / 2 = 21 on each side, so the keys start at
  // 21 and then every 120.
  EXPECT_EQ(KeyPositions(bar, 480), (std::vector<int>{21, 141, 261, 381}));
  // The bar goes before its parent, as destroying the parent would destroy the child window too.
  bar.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
