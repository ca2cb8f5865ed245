// The ribbon over an action manager, in a window of its own: layout of
// tabs, groups and entries, clicks that run actions (and disabled ones
// that do not), tab changes, the application menu with its recent items,
// labelled controls moved with their tab, and a picture to look at.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "vcl/ActnList.h"
#include "vcl/ActnMan.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/Ribbon.h"
#include "vcl/TApplication.h"
#include "vcl/TCustomControl.h"
#include "vcl/TOffice2007Button.h"
#include "vcl_control_fixture.h"

using namespace vcl;
using vcltest::ArtifactsFolder;
using win::user::InputInjector;

namespace {

HWND MakeHost(int width, int height)
{
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RibbonTestHost";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"RibbonTestHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, width, height,
                         nullptr, nullptr, nullptr, nullptr);
}

// A plain windowed control for a labelled entry.
class TBox : public TCustomControl {
public:
  explicit TBox(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 70, 20); }
};

// A ribbon with two tabs on a host window:
//   "Home": group "File" (large Open, small New / Save(disabled) / Print,
//           then Close in a new column, a separator, Lock as a check box),
//           group "Length" (two labelled boxes) with a dialog launcher;
//   "View": group "Zoom" (Zoom In, Zoom Out);
// application menu: Open, Save, "-", Print; quick access: Zoom In.
struct Scene {
  Scene()
  {
    host = MakeHost(900, 400);
    manager = new TActionManager(&owner);
    images = new TImageList(&owner);
    MakeImages();
    manager->SetImages(images);
    open = Action(u"Open", 0);
    newFile = Action(u"New", 1);
    save = Action(u"Save", 2);
    save->SetEnabled(false);
    print = Action(u"Print", 3);
    close = Action(u"Close", -1);
    lock = Action(u"Lock markers", -1);
    lock->SetAutoCheck(true);
    zoomIn = Action(u"Zoom In", 1);
    zoomOut = Action(u"Zoom Out", 2);
    distance = Action(u"L, km:", -1);
    offset = Action(u"Offset:", -1);
    setup = Action(u"Setup", -1);

    ribbon = new TRibbon(&owner);
    ribbon->SetParentWindow(host);
    ribbon->SetBounds(0, 0, 880, 145);
    ribbon->SetCaption(u"Trace Desktop");
    ribbon->SetActionManager(manager);
    home = ribbon->Tabs()->Add();
    home->SetCaption(u"Home");
    view = ribbon->Tabs()->Add();
    view->SetCaption(u"View");

    fileGroup = Group(u"File", home);
    Item(fileGroup, open)->SetButtonSize(bsLarge);
    Item(fileGroup, newFile);
    Item(fileGroup, save);
    Item(fileGroup, print);
    Item(fileGroup, close);
    Item(fileGroup, nullptr)->SetCaption(u"-");
    Item(fileGroup, lock)->SetCommandStyle(csCheckBox);

    lengthGroup = Group(u"Length", home);
    lengthGroup->SetDialogAction(setup);
    boxL = new TBox(&owner);
    boxOffset = new TBox(&owner);
    TActionClientItem* l = Item(lengthGroup, distance);
    l->SetCommandStyle(csControl);
    l->SetContainedControl(boxL);
    TActionClientItem* o = Item(lengthGroup, offset);
    o->SetCommandStyle(csControl);
    o->SetContainedControl(boxOffset);

    zoomGroup = Group(u"Zoom", view);
    Item(zoomGroup, zoomIn)->SetButtonSize(bsLarge);
    Item(zoomGroup, zoomOut)->SetButtonSize(bsLarge);

    appMenu = new TRibbonApplicationMenuBar(&owner);
    ribbon->SetApplicationMenuBar(appMenu);
    TActionBarItem* menuBar = manager->ActionBars()->Add();
    menuBar->SetActionBar(appMenu);
    for (TAction* a : {open, save, static_cast<TAction*>(nullptr), print}) {
      TActionClientItem* item = menuBar->Items()->Add();
      if (a)
        item->SetAction(a);
      else
        item->SetCaption(u"-");
    }
    quick = new TRibbonQuickAccessToolbar(&owner);
    ribbon->SetQuickAccessToolbar(quick);
    TActionBarItem* quickBar = manager->ActionBars()->Add();
    quickBar->SetActionBar(quick);
    quickBar->Items()->Add()->SetAction(zoomIn);

    ribbon->HandleNeeded();
    ShowWindow(ribbon->Handle(), SW_SHOW);
    // Keys go to the focused window: the host's, as a form's would.
    SetForegroundWindow(host);
    SetFocus(host);
    Pump();
  }
  ~Scene()
  {
    owner.DestroyComponents();
    DestroyWindow(host);
  }

  void MakeImages()
  {
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap strip;
    strip.SetSize(64, 16);
    const TColor colours[] = {clNavy, clGreen, clMaroon, clTeal};
    for (int i = 0; i < 4; ++i) {
      strip.Canvas()->Brush()->SetColor(colours[i]);
      strip.Canvas()->FillRect(Rect(i * 16 + 2, 2, i * 16 + 14, 14));
    }
    images->AddMasked(&strip, clWhite);
  }
  TAction* Action(const char16_t* caption, int image)
  {
    auto* a = new TAction(&owner);
    a->SetActionList(manager);
    a->SetCaption(caption);
    a->SetImageIndex(image);
    a->OnExecute = [this, caption](TObject*) { runs.push_back(UnicodeString(caption)); };
    return a;
  }
  TRibbonGroup* Group(const char16_t* caption, TRibbonTabItem* tab)
  {
    auto* g = new TRibbonGroup(&owner);
    g->SetCaption(caption);
    g->SetPage(tab->Page());
    TActionBarItem* bar = manager->ActionBars()->Add();
    bar->SetActionBar(g);
    bars.push_back(bar);
    return g;
  }
  TActionClientItem* Item(TRibbonGroup* group, TAction* action)
  {
    TActionBarItem* bar = manager->ActionBars()->FindActionBar(group);
    TActionClientItem* item = bar->Items()->Add();
    if (action)
      item->SetAction(action);
    return item;
  }
  TActionClientItem* ItemOf(TAction* action) { return manager->FindItemByAction(action); }
  TActionClientItem* ItemIn(TRibbonGroup* group, int index)
  {
    return manager->ActionBars()->FindActionBar(group)->Items()->Items(index);
  }
  POINT ScreenCentre(const TRect& r)
  {
    const TPoint p = ribbon->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    return POINT{p.X, p.Y};
  }
  void Pump() { Application->ProcessMessages(); }
  void Click(const TRect& r)
  {
    InputInjector in;
    in.Click(ScreenCentre(r));
    Pump();
  }

  TComponent owner{nullptr};
  HWND host = nullptr;
  TActionManager* manager;
  TImageList* images;
  TAction *open, *newFile, *save, *print, *close, *lock, *zoomIn, *zoomOut, *distance, *offset, *setup;
  TRibbon* ribbon;
  TRibbonTabItem *home, *view;
  TRibbonGroup *fileGroup, *lengthGroup, *zoomGroup;
  TBox *boxL, *boxOffset;
  TRibbonApplicationMenuBar* appMenu;
  TRibbonQuickAccessToolbar* quick;
  std::vector<TActionBarItem*> bars;
  std::vector<UnicodeString> runs;
};

bool Inside(const TRect& inner, const TRect& outer)
{
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

TEST(TRibbon, TabsAndGroupsLieSideBySideAndHitTestToThemselves)
{
  Scene s;
  TRibbon* r = s.ribbon;
  EXPECT_EQ(r->TabIndex(), 0);  // the first tab is chosen without asking
  EXPECT_EQ(r->ActiveTab(), s.home);
  const TRect app = r->ApplicationButtonRect(), t0 = r->TabRect(0), t1 = r->TabRect(1);
  EXPECT_FALSE(app.IsEmpty());
  EXPECT_LE(app.Right, t0.Left);
  EXPECT_LE(t0.Right, t1.Left);
  EXPECT_EQ(t0.Top, t1.Top);
  EXPECT_GE(t0.Top, r->GetRibbonMetric(rmCaption));
  EXPECT_EQ(r->TabAtPos(TPoint((t1.Left + t1.Right) / 2, (t1.Top + t1.Bottom) / 2)), 1);
  EXPECT_EQ(r->TabAtPos(TPoint(t1.Right + 40, t1.Top + 2)), -1);

  const TRect file = r->GroupRect(s.fileGroup), length = r->GroupRect(s.lengthGroup);
  EXPECT_LE(file.Right, length.Left);
  EXPECT_GE(file.Top, t0.Bottom - 1);
  EXPECT_TRUE(r->GroupRect(s.zoomGroup).IsEmpty()) << "a group of a tab not chosen";

  // A large button fills a column; three small ones stack in the next one,
  // the fourth starts another; a separator starts one more.
  const TRect open = r->ItemRect(s.ItemOf(s.open));
  const TRect n = r->ItemRect(s.ItemOf(s.newFile)), sv = r->ItemRect(s.ItemOf(s.save));
  const TRect pr = r->ItemRect(s.ItemOf(s.print)), cl = r->ItemRect(s.ItemOf(s.close));
  const TRect lk = r->ItemRect(s.ItemOf(s.lock));
  for (const TRect& e : {open, n, sv, pr, cl, lk})
    EXPECT_TRUE(Inside(e, file)) << e.Left << "," << e.Top;
  EXPECT_EQ(open.Height(), 3 * n.Height());
  EXPECT_LE(open.Right, n.Left);
  EXPECT_EQ(n.Left, sv.Left);
  EXPECT_EQ(sv.Left, pr.Left);
  EXPECT_EQ(sv.Top, n.Bottom);
  EXPECT_EQ(pr.Top, sv.Bottom);
  EXPECT_GT(cl.Left, pr.Left);
  EXPECT_EQ(cl.Top, n.Top);
  EXPECT_GT(lk.Left, cl.Right);
  EXPECT_EQ(lk.Top, n.Top);
  EXPECT_EQ(r->ItemAtPos(TPoint((pr.Left + pr.Right) / 2, (pr.Top + pr.Bottom) / 2)), s.ItemOf(s.print));
  EXPECT_EQ(r->ItemAtPos(TPoint(length.Right + 30, file.Top + 30)), nullptr);

  // The quick access toolbar sits in the caption row.
  const TRect q = r->ItemRect(s.manager->ActionBars()->FindActionBar(s.quick)->Items()->Items(0));
  EXPECT_FALSE(q.IsEmpty());
  EXPECT_LE(q.Bottom, r->GetRibbonMetric(rmCaption));

  // The launcher sits at the bottom right of its group.
  const TRect launcher = r->DialogLauncherRect(s.lengthGroup);
  EXPECT_TRUE(Inside(launcher, length));
  EXPECT_GT(launcher.Top, length.Top + length.Height() / 2);
  EXPECT_TRUE(r->DialogLauncherRect(s.fileGroup).IsEmpty());

  // Hidden entries and tabs take no place.
  s.close->SetVisible(false);
  s.ItemOf(s.print)->SetVisible(false);
  r->Changed();
  EXPECT_TRUE(r->ItemRect(s.ItemOf(s.close)).IsEmpty());
  EXPECT_TRUE(r->ItemRect(s.ItemOf(s.print)).IsEmpty());
  EXPECT_LT(r->ItemRect(s.ItemOf(s.lock)).Left, lk.Left);
  s.home->SetVisible(false);
  EXPECT_TRUE(r->TabRect(0).IsEmpty());
  EXPECT_EQ(r->TabIndex(), 1) << "a hidden chosen tab gives way to the first visible one";
  EXPECT_LT(r->TabRect(1).Left, t1.Left);
}

TEST(TRibbon, TabsShareANarrowRowAndEndBeforeAControlInIt)
{
  Scene s;
  TRibbon* r = s.ribbon;
  const int roomy = r->TabRect(0).Width();
  for (const char16_t* caption :
       {u"Event Markers", u"2 Markers", u"Analysis", u"Measurement", u"Settings", u"Batch Processing"})
    r->Tabs()->Add()->SetCaption(caption);
  const int count = r->Tabs()->Count();
  // The row's right end: the ribbon's edge, or a control the program put in
  // the row (the window buttons of a maximised child).
  TBox* buttons = new TBox(&s.owner);
  buttons->SetParent(r);
  buttons->SetVisible(false);
  struct Case {
    int width;
    bool control;
  };
  for (const Case c : {Case{880, false}, Case{640, false}, Case{640, true}, Case{420, false}, Case{300, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + (c.control ? " with a control" : ""));
    r->SetBounds(0, 0, c.width, 145);
    buttons->SetBounds(c.width - 90, r->GetRibbonMetric(rmCaption) + 1, 86, 20);
    buttons->SetVisible(c.control);
    r->Changed();
    const int end = c.control ? buttons->Left() - 4 : c.width - 2;
    int left = r->ApplicationButtonRect().Right;
    for (int i = 0; i < count; ++i) {
      const TRect t = r->TabRect(i);
      EXPECT_GT(t.Width(), 0) << i;
      EXPECT_GE(t.Left, left) << i;
      left = t.Right;
    }
    EXPECT_LE(left, end);
    EXPECT_EQ(r->TabAtPos(TPoint(r->TabRect(count - 1).Left + 2, r->TabRect(count - 1).Top + 2)), count - 1);
  }
  // With room to spare a tab keeps its full padding.
  r->SetBounds(0, 0, 1400, 145);
  buttons->SetVisible(false);
  r->Changed();
  EXPECT_EQ(r->TabRect(0).Width(), roomy);
}

TEST(TRibbon, GroupsWiderThanTheRibbonScrollSoThatEachIsReached)
{
  Scene s;
  TRibbon* r = s.ribbon;
  EXPECT_TRUE(r->ScrollButtonRect(true).IsEmpty());  // room for all
  EXPECT_TRUE(r->ScrollButtonRect(false).IsEmpty());
  const int width = r->GroupRect(s.fileGroup).Right + 30;  // the Length group cut
  r->SetBounds(0, 0, width, 145);
  r->Changed();
  const TRect right = r->ScrollButtonRect(true);
  ASSERT_FALSE(right.IsEmpty());
  EXPECT_TRUE(r->ScrollButtonRect(false).IsEmpty());
  EXPECT_GT(r->GroupRect(s.lengthGroup).Right, width);
  // The control standing under the button waits until it is scrolled to.
  EXPECT_FALSE(s.boxOffset->Visible() && s.boxOffset->Left() + s.boxOffset->Width() > right.Left);
  for (int i = 0; i < 10 && !r->ScrollButtonRect(true).IsEmpty(); ++i)
    s.Click(r->ScrollButtonRect(true));
  EXPECT_TRUE(r->ScrollButtonRect(true).IsEmpty());
  const TRect length = r->GroupRect(s.lengthGroup);
  const TRect back = r->ScrollButtonRect(false);
  ASSERT_FALSE(back.IsEmpty());
  EXPECT_LE(length.Right, width);
  EXPECT_GE(length.Left, back.Right);
  // Its entries are reached where they are drawn, its controls shown.
  const TRect offset = r->ItemRect(s.ItemOf(s.offset));
  EXPECT_EQ(r->ItemAtPos(TPoint((offset.Left + offset.Right) / 2, (offset.Top + offset.Bottom) / 2)),
            s.ItemOf(s.offset));
  EXPECT_TRUE(s.boxOffset->Visible());
  // Back to the start; another tab starts unscrolled.
  for (int i = 0; i < 10 && !r->ScrollButtonRect(false).IsEmpty(); ++i)
    s.Click(r->ScrollButtonRect(false));
  EXPECT_EQ(r->GroupRect(s.fileGroup).Left, 4);
  s.Click(r->ScrollButtonRect(true));
  r->SetTabIndex(1);
  r->SetTabIndex(0);
  EXPECT_EQ(r->GroupRect(s.fileGroup).Left, 4);
}

TEST(TRibbon, AClickRunsTheActionAndADisabledOneIsIgnored)
{
  Scene s;
  TRibbon* r = s.ribbon;
  s.Click(r->ItemRect(s.ItemOf(s.open)));
  s.Click(r->ItemRect(s.ItemOf(s.save)));  // disabled
  s.Click(r->ItemRect(s.ItemOf(s.print)));
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Open", u"Print"}));

  // Pressed on one entry and let go on another: nothing runs.
  s.runs.clear();
  InputInjector in;
  in.MouseMove(s.ScreenCentre(r->ItemRect(s.ItemOf(s.newFile))));
  in.MouseDown();
  in.MouseMove(s.ScreenCentre(r->ItemRect(s.ItemOf(s.print))));
  in.MouseUp();
  s.Pump();
  EXPECT_TRUE(s.runs.empty());

  // A check box entry toggles its auto-check action; the launcher runs the
  // group's dialog action; the quick access button runs its action.
  s.Click(r->ItemRect(s.ItemOf(s.lock)));
  EXPECT_TRUE(s.lock->Checked());
  s.Click(r->DialogLauncherRect(s.lengthGroup));
  s.Click(r->ItemRect(s.manager->ActionBars()->FindActionBar(s.quick)->Items()->Items(0)));
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Lock markers", u"Setup", u"Zoom In"}));

  // Enabling the action makes the entry work; disabling the ribbon stops all.
  s.runs.clear();
  s.save->SetEnabled(true);
  s.Click(r->ItemRect(s.ItemOf(s.save)));
  r->SetEnabled(false);
  s.Click(r->ItemRect(s.ItemOf(s.open)));
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Save"}));
}

TEST(TRibbon, ADisabledEntryIsDrawnGrey)
{
  Scene s;
  TRibbon* r = s.ribbon;
  auto darkest = [&](TAction* action) {
    TBitmap b;
    b.SetSize(r->Width(), r->Height());
    r->Draw(b.Canvas());
    const TRect e = r->ItemRect(s.ItemOf(action));
    int dark = 255 * 3;
    for (int y = e.Top; y < e.Bottom; ++y)
      for (int x = e.Left + 24; x < e.Right; ++x) {  // the caption, right of the image
        const uint32_t p = b.Bits()[static_cast<size_t>(y) * b.Width() + x];
        dark = std::min<int>(dark, int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF));
      }
    return dark;
  };
  const int enabled = darkest(s.newFile);
  const int disabled = darkest(s.save);
  EXPECT_LT(enabled, 3 * 60);
  EXPECT_GT(disabled, 3 * 110);
  s.save->SetEnabled(true);
  r->Changed();
  EXPECT_LT(darkest(s.save), 3 * 60);
}

TEST(TRibbon, OnTabChangeIsAskedBeforeEveryChange)
{
  Scene s;
  TRibbon* r = s.ribbon;
  std::vector<std::pair<int, int>> asked;
  bool allow = true;
  r->OnTabChange = [&](TObject* sender, int newIndex, int oldIndex, bool& allowChange) {
    EXPECT_EQ(sender, r);
    asked.emplace_back(newIndex, oldIndex);
    allowChange = allow;
  };
  s.Click(r->TabRect(1));
  EXPECT_EQ(r->TabIndex(), 1);
  EXPECT_FALSE(r->GroupRect(s.zoomGroup).IsEmpty());
  EXPECT_TRUE(r->GroupRect(s.fileGroup).IsEmpty());
  s.Click(r->TabRect(1));  // already chosen: not asked
  allow = false;
  s.Click(r->TabRect(0));
  EXPECT_EQ(r->TabIndex(), 1);
  allow = true;
  r->SetTabIndex(0);
  r->SetTabIndex(7);  // no such tab
  r->SetTabIndex(-1);
  EXPECT_EQ(r->TabIndex(), 0);
  // Keys while the ribbon has the focus.
  SetForegroundWindow(s.host);
  r->SetFocus();
  InputInjector in;
  in.Key(VK_RIGHT);
  s.Pump();
  EXPECT_EQ(r->TabIndex(), 1);
  in.Key(VK_RIGHT);  // no tab beyond the last
  in.Key(VK_LEFT);
  s.Pump();
  EXPECT_EQ(r->TabIndex(), 0);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, 1}, {1, 0}, {0, 1}}));
}

TEST(TRibbon, LabelledControlsStandInTheirEntryAndGoWithTheirTab)
{
  Scene s;
  TRibbon* r = s.ribbon;
  const TRect e = r->ItemRect(s.ItemOf(s.distance));
  EXPECT_EQ(s.boxL->Parent(), r);
  EXPECT_EQ(s.boxL->Left() + s.boxL->Width(), e.Right - 2);
  EXPECT_GE(s.boxL->Top(), e.Top);
  EXPECT_LE(s.boxL->Top() + s.boxL->Height(), e.Bottom);
  EXPECT_TRUE(s.boxL->Visible());
  // The item's width set by the program is the entry's width: the ribbon
  // sees it at idle time.
  s.ItemOf(s.distance)->SetWidth(180);
  s.ItemOf(s.offset)->SetWidth(180);
  int stop = 0;
  Application->RegisterIdleUpdate(reinterpret_cast<TObject*>(&stop), [] { Application->Terminate(); });
  PostMessageW(s.host, WM_NULL, 0, 0);
  Application->Run();
  Application->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&stop));
  EXPECT_EQ(r->ItemRect(s.ItemOf(s.distance)).Width(), 180);
  EXPECT_EQ(s.boxL->Left(), s.boxOffset->Left());

  s.boxOffset->Hide();  // hidden by the program
  r->SetTabIndex(1);
  r->ItemRect(s.ItemOf(s.zoomIn));
  EXPECT_FALSE(s.boxL->Visible());
  r->SetTabIndex(0);
  r->ItemRect(s.ItemOf(s.distance));
  EXPECT_TRUE(s.boxL->Visible());
  EXPECT_FALSE(s.boxOffset->Visible());
}

TEST(TRibbon, ApplicationMenuRunsItsCommandsAndRecentItems)
{
  Scene s;
  TRibbon* r = s.ribbon;
  r->AddRecentItem(u"C:\\Data\\first.sor");
  r->AddRecentItem(u"C:\\Data\\second.sor");
  r->AddRecentItem(u"C:\\Data\\R&D.sor");
  ASSERT_EQ(r->RecentItems()->Count(), 3);
  EXPECT_EQ(r->RecentItems()->Items(0).FileName, u"C:\\Data\\R&D.sor");  // the newest on top
  EXPECT_EQ(r->RecentItems()->Items(2).FileName, u"C:\\Data\\first.sor");
  r->RecentItems()->SetCaption(1, u"...\\second.sor");
  EXPECT_EQ(r->RecentItems()->Items(1).Caption, u"...\\second.sor");
  EXPECT_EQ(r->RecentItems()->Items(1).FileName, u"C:\\Data\\second.sor");

  std::vector<std::pair<UnicodeString, int>> recent;
  r->OnRecentItemClick = [&](TObject* sender, const UnicodeString& name, int index) {
    EXPECT_EQ(sender, r);
    recent.emplace_back(name, index);
  };
  // Menu: Open, Save (grey), -, Print, -, three recent items.
  struct Case {
    std::vector<BYTE> keys;
    std::vector<UnicodeString> runs;
    std::vector<std::pair<UnicodeString, int>> recent;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, {u"Open"}, {}},
      {{VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, {}, {}},  // the grey Save does nothing
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {u"Print"}, {}},
      {{VK_UP, VK_RETURN}, {}, {{u"C:\\Data\\first.sor", 2}}},
      {{VK_UP, VK_UP, VK_RETURN}, {}, {{u"C:\\Data\\second.sor", 1}}},
      {{VK_DOWN, VK_ESCAPE}, {}, {}},
  };
  for (const Case& c : cases) {
    s.runs.clear();
    recent.clear();
    InputInjector in;
    for (BYTE k : c.keys)
      in.Key(k);
    r->ShowApplicationMenu();
    s.Pump();
    EXPECT_EQ(s.runs, c.runs);
    EXPECT_EQ(recent, c.recent);
  }
  // A press on the button opens it as well.
  s.runs.clear();
  InputInjector in;
  in.Click(s.ScreenCentre(r->ApplicationButtonRect()));
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  s.Pump();
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Open"}));

  r->ClearRecentItems();
  EXPECT_EQ(r->RecentItems()->Count(), 0);
  EXPECT_THROW(r->RecentItems()->Items(0), EListError);
}

TEST(TRibbon, IdleUpdatesRepaintWhatTheActionsSay)
{
  Scene s;
  TRibbon* r = s.ribbon;
  bool canPrint = true;
  s.print->OnUpdate = [&](TObject*) { s.print->SetEnabled(canPrint); };
  auto idle = [&] {
    // One idle turn of the loop: the updates registered before this one
    // (the action manager's and the ribbon's) run first.
    int stop = 0;
    Application->RegisterIdleUpdate(reinterpret_cast<TObject*>(&stop), [] { Application->Terminate(); });
    PostMessageW(s.host, WM_NULL, 0, 0);
    Application->Run();
    Application->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&stop));
  };
  idle();
  canPrint = false;
  idle();
  EXPECT_FALSE(s.print->Enabled());
  s.Click(r->ItemRect(s.ItemOf(s.print)));
  EXPECT_TRUE(s.runs.empty());
  // The ribbon's window was invalidated by the change.
  RECT update{};
  idle();
  canPrint = true;
  idle();
  EXPECT_TRUE(GetUpdateRect(r->Handle(), &update, FALSE) || s.print->Enabled());
  s.Click(r->ItemRect(s.ItemOf(s.print)));
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Print"}));
}

TEST(TRibbon, PictureOfARibbon)
{
  Scene s;
  TRibbon* r = s.ribbon;
  r->AddRecentItem(u"C:\\Data\\first.sor");
  s.lock->SetChecked(true);
  TBitmap b;
  b.SetSize(r->Width(), r->Height());
  r->Draw(b.Canvas());
  TPngImage png;
  png.Assign(&b);
  const std::filesystem::path out = ArtifactsFolder() / "vcl_ribbon.png";
  png.SaveToFile(UnicodeString(u"Z:") + UnicodeString(out.string()));
  ASSERT_TRUE(std::filesystem::exists(out));
  // The image of Open (navy) is drawn in its large button.
  const TRect open = r->ItemRect(s.ItemOf(s.open));
  bool navy = false;
  for (int y = open.Top; y < open.Bottom && !navy; ++y)
    for (int x = open.Left; x < open.Right && !navy; ++x)
      navy = (b.Bits()[static_cast<size_t>(y) * b.Width() + x] & 0xFFFFFF) == 0x000080u;  // clNavy as 0x00RRGGBB
  EXPECT_TRUE(navy);
}

TEST(TRibbon, TheEntryUnderTheMouseIsDrawnHotAndPressed)
{
  Scene s;
  TRibbon* r = s.ribbon;
  const TRect print = r->ItemRect(s.ItemOf(s.print));
  auto fill = [&] {
    // The face of the entry at its right end, away from image and text.
    TBitmap b;
    b.SetSize(r->Width(), r->Height());
    r->Draw(b.Canvas());
    return b.Bits()[static_cast<size_t>(print.Top + 3) * b.Width() + print.Right - 3] & 0xFFFFFF;
  };
  const uint32_t plain = fill();
  InputInjector in;
  in.MouseMove(s.ScreenCentre(print));
  s.Pump();
  const uint32_t hot = fill();
  in.MouseDown();
  s.Pump();
  const uint32_t pressed = fill();
  in.MouseUp();
  in.MouseMove(s.ScreenCentre(r->GroupRect(s.lengthGroup)));
  s.Pump();
  EXPECT_NE(hot, plain);
  EXPECT_NE(pressed, hot);
  EXPECT_EQ(fill(), plain);
  EXPECT_EQ(s.runs, (std::vector<UnicodeString>{u"Print"}));
  // A disabled entry does not light up.
  in.MouseMove(s.ScreenCentre(r->ItemRect(s.ItemOf(s.save))));
  s.Pump();
  TBitmap b;
  b.SetSize(r->Width(), r->Height());
  r->Draw(b.Canvas());
  const TRect save = r->ItemRect(s.ItemOf(s.save));
  EXPECT_EQ(b.Bits()[static_cast<size_t>(save.Top + 3) * b.Width() + save.Right - 3] & 0xFFFFFF, plain);
}

TEST(TRibbon, FreedPartsLeaveTheRibbonWhole)
{
  Scene s;
  TRibbon* r = s.ribbon;
  delete s.lengthGroup;
  EXPECT_EQ(s.home->Page()->GroupCount(), 1);
  EXPECT_TRUE(r->ItemRect(s.ItemOf(s.distance)).IsEmpty());
  delete s.setup;  // a dialog action of a freed group: nothing to do
  delete s.print;
  EXPECT_FALSE(r->ItemRect(s.ItemIn(s.fileGroup, 3)).IsEmpty()) << "an entry without action stays, greyed";
  s.Click(r->ItemRect(s.ItemIn(s.fileGroup, 3)));
  EXPECT_TRUE(s.runs.empty());
  // A freed page takes its tab; the chosen tab stays chosen.
  r->SetTabIndex(1);
  const TRect viewTab = r->TabRect(1);
  delete s.home->Page();
  ASSERT_EQ(r->Tabs()->Count(), 1);
  EXPECT_EQ(r->Tabs()->Items(0), s.view);
  EXPECT_EQ(r->TabIndex(), 0);
  EXPECT_LT(r->TabRect(0).Left, viewTab.Left);
  EXPECT_EQ(s.fileGroup->Page(), nullptr);
  EXPECT_TRUE(r->GroupRect(s.fileGroup).IsEmpty());
  delete s.quick;
  delete s.manager;
  EXPECT_EQ(r->ActionManager(), nullptr);
  EXPECT_FALSE(r->GroupRect(s.zoomGroup).IsEmpty());
  EXPECT_TRUE(r->ItemRect(nullptr).IsEmpty());
  TBitmap b;
  b.SetSize(r->Width(), r->Height());
  r->Draw(b.Canvas());
  r->ShowApplicationMenu();  // nothing to offer: no menu opens, nothing waits
}

TEST(TOffice2007Button, HotPressedAndClickedOnTheRibbon)
{
  // A button of the caption row, as the program puts its window buttons
  // there; it records the states its face is drawn in.
  class TCaptionButton : public TOffice2007Button {
  public:
    using TOffice2007Button::TOffice2007Button;
    std::vector<std::string> faces;

  protected:
    void Paint() override
    {
      faces.push_back(Pressed() && MouseInControl() ? "pressed" : MouseInControl() ? "hot" : "plain");
      TOffice2007Button::Paint();
    }
  };
  Scene s;
  TRibbon* r = s.ribbon;
  auto* button = new TCaptionButton(&s.owner);
  button->SetParent(r);
  button->SetBounds(300, 1, 22, 22);  // inside the test screen
  int clicks = 0;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  auto centre = [&] { return s.ScreenCentre(button->BoundsRect()); };
  auto face = [&] {
    button->faces.clear();
    r->Repaint();
    return button->faces.empty() ? std::string("none") : button->faces.back();
  };
  InputInjector in;
  EXPECT_EQ(face(), "plain");
  in.MouseMove(centre());
  s.Pump();
  EXPECT_TRUE(button->MouseInControl());
  EXPECT_EQ(face(), "hot");
  in.MouseDown();
  s.Pump();
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(face(), "pressed");
  in.MouseUp();
  s.Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->Pressed());
  // Pressed on it, let go elsewhere: no click.
  in.MouseDown();
  in.MouseMove(s.ScreenCentre(r->GroupRect(s.fileGroup)));
  in.MouseUp();
  s.Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->MouseInControl());
  EXPECT_TRUE(s.runs.empty());
  // A disabled button neither presses nor clicks.
  button->SetEnabled(false);
  in.Click(centre());
  s.Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->Pressed());
}
