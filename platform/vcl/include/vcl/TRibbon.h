// A ribbon drawn by the library: a caption row with the quick access
// toolbar, a row of tabs headed by the application menu button, and the
// page of the chosen tab with its groups of commands.
//
// The commands come from an action manager: each group, the application
// menu bar and the quick access toolbar is the ActionBar of one of the
// manager's bar items, and the ribbon shows that item's entries with the
// caption, image (from the manager's Images), enabled and checked state of
// their actions. A click on an enabled entry executes its action; disabled
// ones are drawn grey and ignore the mouse. The ribbon reads the actions
// again at idle time and repaints when something changed.
//
// Tabs: a press chooses a tab; Left and Right (while the ribbon has the
// focus) move to the neighbouring visible tab. OnTabChange is asked before
// every change (also one made with SetTabIndex) and may refuse it.
// Labelled controls (csControl entries) are moved onto the ribbon, placed
// at the right of their entry and shown only while their tab is chosen.
//
// The application menu button opens the menu's commands and, below them,
// the recent items; choosing a recent item calls OnRecentItemClick with its
// file name and index.
//
// Layout and drawing need no window: the rectangles below are in client
// coordinates and Draw paints into any canvas.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/TCustomControl.h"
#include "vcl/TRibbonApplicationMenuBar.h"
#include "vcl/TRibbonGroup.h"
#include "vcl/TRibbonPage.h"
#include "vcl/TRibbonQuickAccessToolbar.h"
#include "vcl/TRibbonRecentItems.h"
#include "vcl/TRibbonTabs.h"

namespace vcl {

class TActionClientItem;
class TActionManager;
class TBitmap;

using TRibbonTabChangeEvent = std::function<void(TObject* Sender, int NewIndex, int OldIndex, bool& AllowChange)>;
using TRibbonRecentItemClickEvent = std::function<void(TObject* Sender, const UnicodeString& FileName, int Index)>;

enum TRibbonMetric { rmCaption, rmTabs };

class TRibbon : public TCustomControl {
public:
  explicit TRibbon(TComponent* AOwner);
  ~TRibbon() override;

  TActionManager* ActionManager() const { return actionManager_; }
  void SetActionManager(TActionManager* manager);

  TRibbonTabs* Tabs() { return &tabs_; }
  // -1 without tabs.
  int TabIndex() const { return tabIndex_; }
  // Chooses a visible tab (OnTabChange may refuse); any other index is
  // ignored.
  void SetTabIndex(int index);
  TRibbonTabItem* ActiveTab() const;

  TRibbonApplicationMenuBar* ApplicationMenuBar() const { return appMenuBar_; }
  void SetApplicationMenuBar(TRibbonApplicationMenuBar* bar);
  const UnicodeString& ApplicationMenuCaption() const { return appMenuCaption_; }
  void SetApplicationMenuCaption(const UnicodeString& caption);
  TRibbonQuickAccessToolbar* QuickAccessToolbar() const { return quickAccess_; }
  void SetQuickAccessToolbar(TRibbonQuickAccessToolbar* bar);

  TRibbonRecentItems* RecentItems() { return &recentItems_; }
  // A file name at the top of the recent items.
  void AddRecentItem(const UnicodeString& fileName) { recentItems_.Add(fileName); }
  void ClearRecentItems() { recentItems_.Clear(); }

  // Pixel heights of the caption row and the tab row.
  int GetRibbonMetric(TRibbonMetric metric) const;

  // Layout, in client coordinates; empty rectangles for what is not shown.
  TRect TabRect(int index);
  TRect ApplicationButtonRect();
  TRect GroupRect(const TRibbonGroup* group);
  TRect DialogLauncherRect(const TRibbonGroup* group);
  // The button that scrolls the groups left or right; empty when there is
  // nothing more that way.
  TRect ScrollButtonRect(bool right);
  // An entry of a group of the chosen tab, or of the quick access toolbar.
  TRect ItemRect(const TActionClientItem* item);
  int TabAtPos(const TPoint& pos);
  TActionClientItem* ItemAtPos(const TPoint& pos);

  // Opens the application menu (as a press on its button does) and runs
  // what is chosen in it; with no commands and no recent items it opens
  // nothing.
  void ShowApplicationMenu();

  // The whole ribbon into `canvas` at (0, 0), at the control's size.
  void Draw(TCanvas* canvas);
  // Lays out again (after changes the ribbon cannot see, e.g. of items).
  void Changed();

  TRibbonTabChangeEvent OnTabChange;
  TRibbonRecentItemClickEvent OnRecentItemClick;

protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void WndProc(TMessage& Message) override;
  void Resize() override;
  void TextChanged() override;
  void FontChanged() override;

private:
  friend class TRibbonPage;
  friend class TRibbonTabs;
  friend class TRibbonRecentItems;
  struct Entry;
  struct GroupBox;
  struct Layout;
  enum HitKind { hkNone, hkTab, hkAppButton, hkItem, hkLauncher, hkScrollLeft, hkScrollRight };
  struct Hit {
    HitKind kind = hkNone;
    int index = -1;  // tab, entry or group box
    friend bool operator==(const Hit&, const Hit&) = default;
  };

  const Layout& CurrentLayout();
  // Right end of the room for the tabs.
  int TabRowRight();
  // Widths of tabs of these caption widths (-1: hidden, kept -1) in a row
  // of room pixels.
  static std::vector<int> FitTabs(const std::vector<int>& captions, int room);
  void BuildLayout(Layout& layout);
  // Moves the groups by the panel's scroll and places the scroll buttons.
  void ScrollGroups(Layout& layout, int contentRight);
  void PlaceControls(const Layout& layout);
  Hit HitTest(const TPoint& pos);
  bool EntryEnabled(const Entry& entry) const;
  void RunEntry(const Entry& entry);
  void IdleCheck();
  void SetHot(const Hit& hit);
  void PagesChanged();
  void DrawEntry(TCanvas* canvas, const Entry& entry, bool hot, bool pressed);
  TCanvas* MeasureCanvas();

  TActionManager* actionManager_ = nullptr;
  TRibbonTabs tabs_;
  int tabIndex_ = -1;
  int panelScroll_ = 0;  // pixels the groups are moved to the left
  TRibbonApplicationMenuBar* appMenuBar_ = nullptr;
  UnicodeString appMenuCaption_ = u"File";
  TRibbonQuickAccessToolbar* quickAccess_ = nullptr;
  TRibbonRecentItems recentItems_;
  std::unique_ptr<Layout> layout_;
  std::unique_ptr<TBitmap> measure_;
  std::vector<TControl*> hiddenByRibbon_;
  Hit hot_;
  Hit pressed_;
  bool menuOpen_ = false;
  std::vector<int> lastState_;
};

// The ribbon as code written for the ribbon family names it.
using TCustomRibbon = TRibbon;

}  // namespace vcl
