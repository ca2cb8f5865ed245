/*
 * Draws a ribbon of tabs, groups and command entries on one control and turns mouse and key input
 * on it into tab changes and actions. Positions come from a cached Layout, built on demand by
 * CurrentLayout from the tabs, the action manager's bars and the width; drawing, hit testing and
 * the Rect queries read that same layout. A change that can move something calls Changed, which
 * drops the cache and repaints. Contained controls are real child windows, moved and hidden along
 * with each new layout. IdleCheck watches the items for changes that arrive without a call.
 */
#include "vcl/TRibbon.h"

#include <algorithm>
#include <functional>

#include "vcl/ShortCuts.h"
#include "vcl/TActionBarItem.h"
#include "vcl/TActionBars.h"
#include "vcl/TActionClientItem.h"
#include "vcl/TActionClients.h"
#include "vcl/TActionManager.h"
#include "vcl/TApplication.h"
#include "vcl/TBitmap.h"
#include "vcl/TCustomAction.h"
#include "vcl/TCustomImageList.h"
#include "win/menu.h"

namespace vcl {

namespace {

// Rows and sizes of the ribbon, in pixels.
constexpr int kCaptionHeight = 24;
constexpr int kTabHeight = 24;
// Works out to 48: the caption row covers 0 to 24, the tab row 24 to 48, and the panel starts
// below them.
constexpr int kPanelTop = kCaptionHeight + kTabHeight;
constexpr int kPanelHeight = 96;
constexpr int kRibbonHeight = kPanelTop + kPanelHeight + 1;
constexpr int kRowHeight = 22;
constexpr int kRows = 3;
constexpr int kContentTop = kPanelTop + 5;
// Three rows of 22 from 53 end at 119, so the caption band starts at 121 and the group's frame
// ends at 141. A change to the row height or count must still leave room for the band.
constexpr int kGroupCaptionTop = kContentTop + kRows * kRowHeight + 2;
constexpr int kGroupBottom = kPanelTop + kPanelHeight - 3;
constexpr int kLargeHeight = kRows * kRowHeight;
constexpr int kGlyph = 13;  // check box and radio button marks
constexpr int kLauncher = 14;
// A tab's room beside its caption, as wide as it can be and at the least,
// and the gap between tabs.
constexpr int kTabPadding = 18;
constexpr int kTabMinPadding = 8;
constexpr int kTabGap = 2;
// The buttons that scroll the groups of a tab wider than the ribbon.
constexpr int kScrollButton = 14;

// Colours of the ribbon's look.
const TColor kFrameColor = static_cast<TColor>(RGB(191, 219, 255));
const TColor kPanelColor = static_cast<TColor>(RGB(221, 234, 247));
const TColor kGroupBorder = static_cast<TColor>(RGB(141, 178, 227));
const TColor kGroupCaption = static_cast<TColor>(RGB(193, 217, 241));
const TColor kHotFill = static_cast<TColor>(RGB(255, 231, 162));
const TColor kHotBorder = static_cast<TColor>(RGB(255, 189, 105));
const TColor kPressedFill = static_cast<TColor>(RGB(251, 140, 60));
const TColor kCheckedFill = static_cast<TColor>(RGB(255, 210, 120));
const TColor kAppButtonFill = static_cast<TColor>(RGB(25, 85, 170));
const TColor kDisabledText = static_cast<TColor>(RGB(141, 141, 141));

// Command ids of the application menu: its commands from 1, the recent
// items from kRecentBase.
constexpr UINT kRecentBase = 1000;

TCustomAction* CustomAction(const TActionClientItem* item)
{
  // Null for a missing item, an item without action, or an action that is not a TCustomAction.
  // Callers treat null as having no state to show, not as disabled.
  return item ? dynamic_cast<TCustomAction*>(item->Action()) : nullptr;
}

bool IsSeparator(const TActionClientItem* item)
{
  // Either the style or the caption "-" makes a separator, so a plain item with that caption never
  // becomes a button.
  return item->CommandStyle() == csSeparator || item->Caption() == u"-";
}

// Hidden items (or items of hidden actions) take no place.
bool ItemShown(const TActionClientItem* item)
{
  if (!item->Visible())
    return false;
  const TCustomAction* action = CustomAction(item);
  return !action || action->Visible();
}

// "&" in a name shows as itself in a menu.
UnicodeString MenuText(const UnicodeString& text)
{
  UnicodeString out;
  // UnicodeString counts characters from 1. "R&D" comes out as "R&&D", which the menu shows as
  // "R&D".
  for (int i = 1; i <= text.Length(); ++i) {
    out += text[i];
    if (text[i] == u'&')
      out += u"&";
  }
  return out;
}

}  // namespace

// One placed item of the layout. A hit refers to it by its index in Layout::entries, so such an
// index means something just as long as the items keep their order.
struct TRibbon::Entry {
  TActionClientItem* item = nullptr;
  TRibbonGroup* group = nullptr;  // null on the quick access toolbar
  TRect rect;
  bool large = false;
  bool separator = false;
};

struct TRibbon::GroupBox {
  TRibbonGroup* group = nullptr;
  TRect rect;
  // Stays empty when the group has no dialog action; an empty rectangle is the sign for no
  // launcher in drawing and scrolling.
  TRect launcher;
};

struct TRibbon::Layout {
  // Has one rectangle per tab, empty for a hidden one, so that an index here equals the index in
  // tabs_.
  std::vector<TRect> tabs;
  TRect appButton;
  std::vector<GroupBox> groups;
  std::vector<Entry> entries;
  // Shown only while groups lie beyond that end of the ribbon.
  TRect scrollLeft;
  TRect scrollRight;
};

TRibbon::TRibbon(TComponent* AOwner) : TCustomControl(AOwner), tabs_(this), recentItems_(this)
{
  SetBounds(0, 0, 600, kRibbonHeight);
  SetAlign(alTop);
  SetColor(kFrameColor);
  // The callback captures this, so the destructor has to unregister it before anything else is
  // taken down.
  if (Application)
    Application->RegisterIdleUpdate(this, [this] { IdleCheck(); });
}

TRibbon::~TRibbon()
{
  if (Application)
    Application->UnregisterIdleUpdate(this);
  // The setters are used with null because they also remove the free notifications; otherwise
  // those components would later notify a ribbon that is gone.
  SetActionManager(nullptr);
  SetApplicationMenuBar(nullptr);
  SetQuickAccessToolbar(nullptr);
  for (TControl* control : hiddenByRibbon_)
    control->RemoveFreeNotification(this);
  hiddenByRibbon_.clear();
  // The pages go with the ribbon's owned components; they must not call
  // back into a half-destroyed ribbon.
  Destroying();
  DestroyComponents();
}

void TRibbon::SetActionManager(TActionManager* manager)
{
  if (manager == actionManager_)
    return;
  if (actionManager_)
    actionManager_->RemoveFreeNotification(this);
  actionManager_ = manager;
  if (actionManager_)
    actionManager_->FreeNotification(this);
  // The manager supplies both the images and the items, so a new one makes the layout stale.
  Changed();
}

void TRibbon::SetApplicationMenuBar(TRibbonApplicationMenuBar* bar)
{
  if (bar == appMenuBar_)
    return;
  if (appMenuBar_)
    appMenuBar_->RemoveFreeNotification(this);
  appMenuBar_ = bar;
  // No relayout here: the bar's items are read when the menu opens, and the button's width comes
  // from the caption alone.
  if (appMenuBar_)
    appMenuBar_->FreeNotification(this);
}

void TRibbon::SetApplicationMenuCaption(const UnicodeString& caption)
{
  appMenuCaption_ = caption;
  Changed();
}

void TRibbon::SetQuickAccessToolbar(TRibbonQuickAccessToolbar* bar)
{
  if (bar == quickAccess_)
    return;
  if (quickAccess_)
    quickAccess_->RemoveFreeNotification(this);
  quickAccess_ = bar;
  if (quickAccess_)
    quickAccess_->FreeNotification(this);
  Changed();
}

void TRibbon::Notification(TComponent* AComponent, TOperation Operation)
{
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove)
    return;
  if (AComponent == actionManager_)
    actionManager_ = nullptr;
  if (AComponent == appMenuBar_)
    appMenuBar_ = nullptr;
  if (AComponent == quickAccess_)
    quickAccess_ = nullptr;
  // A control that is being destroyed must leave the list, or PlaceControls and the destructor
  // would use a dead pointer.
  hiddenByRibbon_.erase(std::remove(hiddenByRibbon_.begin(), hiddenByRibbon_.end(), AComponent), hiddenByRibbon_.end());
  if (!ComponentState().Contains(csDestroying))
    Changed();
}

TRibbonTabItem* TRibbon::ActiveTab() const
{
  // The index is checked on each use, since the number of tabs can shrink while tabIndex_ stays
  // behind. Null means that no tab is chosen.
  return tabIndex_ >= 0 && tabIndex_ < tabs_.Count() ? tabs_.Items(tabIndex_) : nullptr;
}

void TRibbon::SetTabIndex(int index)
{
  // Ignored are the present tab, an index out of range and a hidden tab; OnTabChange does not fire
  // for these.
  if (index == tabIndex_ || index < 0 || index >= tabs_.Count() || !tabs_.Items(index)->Visible())
    return;
  bool allow = true;
  if (OnTabChange)
    OnTabChange(this, index, tabIndex_, allow);
  if (!allow)
    return;
  tabIndex_ = index;
  // The scroll offset belongs to the groups of the old tab, so the new tab starts from its left
  // end.
  panelScroll_ = 0;
  Changed();
}

void TRibbon::PagesChanged()
{
  if (ComponentState().Contains(csDestroying))
    return;
  // Without a chosen tab (or when it was hidden) the first visible one
  // is shown.
  if (!ActiveTab() || !ActiveTab()->Visible()) {
    // This path sets the index directly: OnTabChange is not fired and cannot refuse. With no
    // visible tab it stays -1 and the panel is empty.
    tabIndex_ = -1;
    for (int i = 0; i < tabs_.Count(); ++i)
      if (tabs_.Items(i)->Visible()) {
        tabIndex_ = i;
        break;
      }
  }
  Changed();
}

int TRibbon::GetRibbonMetric(TRibbonMetric metric) const { return metric == rmCaption ? kCaptionHeight : kTabHeight; }

void TRibbon::Changed()
{
  if (ComponentState().Contains(csDestroying))
    return;
  // The new layout is built on the next query or paint, so several changes in a row cost one
  // rebuild.
  layout_.reset();
  Invalidate();
}

void TRibbon::Resize()
{
  TCustomControl::Resize();
  Changed();
}

void TRibbon::TextChanged()
{
  TCustomControl::TextChanged();
  // The ribbon's own caption takes no part in the layout, so a repaint is enough.
  Invalidate();
}

void TRibbon::FontChanged()
{
  TCustomControl::FontChanged();
  Changed();
}

TCanvas* TRibbon::MeasureCanvas()
{
  // Text is measured on a 1 by 1 bitmap, so a layout can be built without the ribbon's own canvas.
  // The font is assigned on each call and so follows changes.
  if (!measure_) {
    measure_ = std::make_unique<TBitmap>();
    measure_->SetSize(1, 1);
  }
  measure_->Canvas()->Font()->Assign(Font());
  return measure_->Canvas();
}

const TRibbon::Layout& TRibbon::CurrentLayout()
{
  if (!layout_) {
    // Stored before it is filled, and the controls are placed last: code that asks for the layout
    // while a control moves gets this one instead of starting another build.
    layout_ = std::make_unique<Layout>();
    BuildLayout(*layout_);
    PlaceControls(*layout_);
  }
  return *layout_;
}

int TRibbon::TabRowRight()
{
  // Controls the program put into the tab row (the window buttons of a
  // maximised child) end it.
  int right = ClientWidth() - 2;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    // Takes the controls that reach into the tab row, which lies between 24 and 48. One at Top 26
    // with height 18 ends at 44 and counts; one that ends at 24 or higher does not. The leftmost
    // of them wins, less a gap of 4.
    if (c->Visible() && c->Top() < kPanelTop && c->Top() + c->Height() > kCaptionHeight)
      right = std::min(right, c->Left() - 4);
  }
  return right;
}

std::vector<int> TRibbon::FitTabs(const std::vector<int>& captions, int room)
{
  // A caption width of -1 marks a hidden tab, which takes no room and keeps -1 in the result.
  int shown = 0, text = 0;
  for (int c : captions)
    if (c >= 0) {
      ++shown;
      text += c;
    }
  std::vector<int> widths(captions.size(), -1);
  if (shown == 0)
    return widths;
  // First the padding shrinks, down to kTabMinPadding; then every caption
  // gives up the same share of its width, to be cut when drawn.
  const int spare = room - text - shown * kTabGap;
  // Two captions of 40 and 60 in a room of 200 leave 200 - 100 - 4 = 96 spare, 48 for each tab,
  // which is limited to 18: the tabs become 58 and 78 wide.
  const int padding = std::clamp(spare / shown, kTabMinPadding, kTabPadding);
  // With a room of 80 the same captions leave -24 spare. The padding stays at 8 and the share is
  // (-24 - 16 + 100) / 100 = 0.6, so the tabs become 32 and 44 wide, which with two gaps of 2
  // fills the 80.
  const double share = spare >= shown * kTabMinPadding
                           ? 1.0
                           : std::max(0.0, static_cast<double>(spare - shown * kTabMinPadding + text) / text);
  for (size_t i = 0; i < captions.size(); ++i)
    if (captions[i] >= 0)
      widths[i] = static_cast<int>(captions[i] * share) + padding;
  return widths;
}

void TRibbon::BuildLayout(Layout& layout)
{
  TCanvas* canvas = MeasureCanvas();
  TCustomImageList* images = actionManager_ ? actionManager_->Images() : nullptr;
  const int imageWidth = images ? images->Width() : 0;
  auto textWidth = [&](const UnicodeString& text) { return text.IsEmpty() ? 0 : canvas->TextWidth(text); };
  // Null when there is no manager, no bar, or no action bar item for that component; the places
  // that use it then lay out nothing for the bar.
  auto barItems = [&](const TComponent* bar) -> TActionClients* {
    if (!actionManager_ || !bar)
      return nullptr;
    TActionBarItem* barItem = actionManager_->ActionBars()->FindActionBar(bar);
    return barItem ? barItem->Items() : nullptr;
  };

  // The application button heads the tab row; the tabs follow it.
  layout.appButton = TRect(2, kCaptionHeight + 2, 2 + textWidth(appMenuCaption_) + 24, kPanelTop);
  const int x = layout.appButton.Right + 4;
  std::vector<int> captions;
  for (int i = 0; i < tabs_.Count(); ++i)
    captions.push_back(tabs_.Items(i)->Visible() ? textWidth(tabs_.Items(i)->Caption()) : -1);
  // Hidden tabs are passed as -1 rather than left out, which keeps the widths in line with the tab
  // indexes.
  const std::vector<int> widths = FitTabs(captions, TabRowRight() - x);
  int tx = x;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] < 0) {
      // A placeholder for the hidden tab: without it the rectangles after it would belong to the
      // wrong tabs.
      layout.tabs.emplace_back();
      continue;
    }
    layout.tabs.emplace_back(tx, kCaptionHeight + 2, tx + widths[i], kPanelTop + 1);
    tx += widths[i] + kTabGap;
  }

  // The quick access toolbar: images only, in the caption row.
  if (TActionClients* items = barItems(quickAccess_)) {
    int qx = 4;
    for (int i = 0; i < items->Count(); ++i) {
      TActionClientItem* item = items->Items(i);
      // Separators are skipped here, unlike in the groups, so they leave no gap on the toolbar.
      if (!ItemShown(item) || IsSeparator(item))
        continue;
      const bool image = images && item->ImageIndex() >= 0;
      // An item without a usable image falls back to its caption, so it can still be seen and
      // clicked.
      const int w = image ? imageWidth + 6 : textWidth(item->Caption()) + 8;
      Entry e;
      e.item = item;
      e.rect = TRect(qx, 1, qx + w, kCaptionHeight - 1);
      layout.entries.push_back(e);
      qx += w + 1;
    }
  }

  // The groups of the chosen tab, left to right.
  const TRibbonTabItem* tab = ActiveTab();
  TRibbonPage* page = tab ? tab->Page() : nullptr;
  int gx = 4;
  for (int g = 0; page && g < page->GroupCount(); ++g) {
    TRibbonGroup* group = page->Groups(g);
    GroupBox box;
    box.group = group;
    int cx = gx + 4;      // left of the column being filled
    int columnWidth = 0;  // of the small entries in that column
    int row = 0;
    // Closes a column of small entries and moves cx past its widest one. With row at 0 there is
    // nothing to close and cx stays, so calling it twice in a row adds no gap.
    auto endColumn = [&] {
      if (row > 0)
        cx += columnWidth + 4;
      row = 0;
      columnWidth = 0;
    };
    if (TActionClients* items = barItems(group)) {
      for (int i = 0; i < items->Count(); ++i) {
        TActionClientItem* item = items->Items(i);
        if (!ItemShown(item))
          continue;
        Entry e;
        e.item = item;
        e.group = group;
        if (IsSeparator(item)) {
          // A separator takes the full height, so the open column has to end first or the two
          // would overlap.
          endColumn();
          e.separator = true;
          e.rect = TRect(cx, kContentTop, cx + 3, kContentTop + kLargeHeight);
          layout.entries.push_back(e);
          cx += 7;
          continue;
        }
        const TCommandStyle style = item->CommandStyle();
        const bool hasImage = images && item->ImageIndex() >= 0;
        const int text = item->ShowCaption() ? textWidth(item->Caption()) : 0;
        // Large size counts just for buttons and menus; check boxes, radio buttons and contained
        // controls are laid out as small rows whatever their size says.
        if (item->ButtonSize() == bsLarge && (style == csButton || style == csMenu)) {
          endColumn();
          // The widest of caption, image and 40 pixels decides. A caption of 50 and an image of 32
          // give max(60, 44, 40) = 60.
          const int w = std::max({text + 10, imageWidth + 12, 40});
          e.large = true;
          e.rect = TRect(cx, kContentTop, cx + w, kContentTop + kLargeHeight);
          layout.entries.push_back(e);
          cx += w + 4;
          continue;
        }
        int w;
        if (style == csControl) {
          const TControl* control = item->ContainedControl();
          // An explicit item width wins. Otherwise a label of 40 and a control of 100 give 4 + 40
          // + 8 + 100 + 2 = 154; PlaceControls relies on the last 2 when it sets the control
          // against the right edge.
          w = item->Width() > 0 ? item->Width() : 4 + text + 8 + (control ? control->Width() : 0) + 2;
        } else if (style == csCheckBox || style == csRadioButton) {
          w = 4 + kGlyph + 4 + text + 6;
        } else {
          // Must match the offsets in DrawEntry: 4 on the left, then the image and 4 more, then
          // the text. An entry with neither still gets 22 pixels.
          w = 4 + (hasImage ? imageWidth + 4 : 0) + text + (text > 0 ? 6 : 0);
          w = std::max(w, 22);
        }
        // The column is closed when a fourth entry arrives, not after the third. Rows start at 53,
        // 75 and 97, and the fourth entry is back at 53 in the next column.
        if (row == kRows)
          endColumn();
        e.rect = TRect(cx, kContentTop + row * kRowHeight, cx + w, kContentTop + (row + 1) * kRowHeight);
        layout.entries.push_back(e);
        columnWidth = std::max(columnWidth, w);
        ++row;
      }
    }
    endColumn();
    const int captionWidth = textWidth(group->Caption()) + 12 + (group->DialogAction() ? kLauncher + 4 : 0);
    // A group is at least as wide as its caption with the launcher, so a group with few or no
    // entries keeps its title readable.
    const int right = std::max(cx, gx + captionWidth);
    box.rect = TRect(gx, kPanelTop + 2, right, kGroupBottom);
    if (group->DialogAction())
      box.launcher = TRect(right - kLauncher - 2, kGroupCaptionTop + 1, right - 2, kGroupCaptionTop + 1 + kLauncher);
    layout.groups.push_back(box);
    gx = right + 3;
  }
  // gx is now 3 past the right edge of the last group, which is the content's width before
  // scrolling.
  ScrollGroups(layout, gx);
}

void TRibbon::ScrollGroups(Layout& layout, int contentRight)
{
  // Groups wider than the ribbon scroll, so that each stays reachable.
  const int width = ClientWidth();
  if (contentRight <= width) {
    // Once everything fits, for instance after the ribbon was widened, an old offset must not keep
    // the groups shifted.
    panelScroll_ = 0;
    return;
  }
  // The extra room lets the last group move clear of the button zone. Content of 700 in a width of
  // 600 gives 100 + 28 = 128, and at that offset the content ends at 572.
  const int most = contentRight - width + 2 * kScrollButton;
  // The mouse handler adds to the offset without checking it, so this clamp is what keeps it in
  // range.
  panelScroll_ = std::clamp(panelScroll_, 0, most);
  const auto move = [this](TRect& r) {
    r.Left -= panelScroll_;
    r.Right -= panelScroll_;
  };
  for (GroupBox& box : layout.groups) {
    move(box.rect);
    // An empty launcher is the mark for none, so it is left as it is.
    if (!box.launcher.IsEmpty())
      move(box.launcher);
  }
  for (Entry& e : layout.entries)
    if (e.group != nullptr)
      move(e.rect);
  // A button exists just while there is something further on its side: none on the left at offset
  // 0, none on the right at the end.
  if (panelScroll_ > 0)
    layout.scrollLeft = TRect(0, kPanelTop + 2, kScrollButton, kGroupBottom);
  if (panelScroll_ < most)
    layout.scrollRight = TRect(width - kScrollButton, kPanelTop + 2, width, kGroupBottom);
}

void TRibbon::PlaceControls(const Layout& layout)
{
  // The labelled controls of the chosen tab stand at the right of their
  // entries; those of the other tabs are hidden (and shown again when
  // their tab comes back, unless the program hid them itself).
  std::vector<TControl*> shownNow;
  for (const Entry& e : layout.entries) {
    if (!e.item || e.item->CommandStyle() != csControl)
      continue;
    TControl* control = e.item->ContainedControl();
    if (!control)
      continue;
    // A control would cover a scroll button: it waits until scrolled to.
    const auto meets = [&e](const TRect& r) { return !r.IsEmpty() && e.rect.Left < r.Right && r.Left < e.rect.Right; };
    if (meets(layout.scrollLeft) || meets(layout.scrollRight))
      continue;
    // A contained control may sit on another parent at first; its coordinates below are meant
    // within the ribbon.
    if (control->Parent() != this)
      control->SetParent(this);
    const int left = e.rect.Right - control->Width() - 2;
    // Centred in the row: a control 18 high gets 2 pixels above it in a row of 22.
    const int top = e.rect.Top + (kRowHeight - control->Height()) / 2;
    if (control->Left() != left || control->Top() != top)
      control->SetBounds(left, top, control->Width(), control->Height());
    auto it = std::find(hiddenByRibbon_.begin(), hiddenByRibbon_.end(), control);
    // Just controls that the ribbon hid are shown again, and with that it gives up its free
    // notification.
    if (it != hiddenByRibbon_.end()) {
      hiddenByRibbon_.erase(it);
      control->RemoveFreeNotification(this);
      control->Show();
    }
    shownNow.push_back(control);
  }
  // Without a manager no items can be found for the tabs, so there is nothing to hide.
  if (!actionManager_)
    return;
  // Walks every tab, the chosen one included, because an entry there can be hidden or scrolled
  // away as well.
  for (int t = 0; t < tabs_.Count(); ++t) {
    TRibbonPage* page = tabs_.Items(t)->Page();
    for (int g = 0; g < page->GroupCount(); ++g) {
      TActionBarItem* bar = actionManager_->ActionBars()->FindActionBar(page->Groups(g));
      for (int i = 0; bar && i < bar->Items()->Count(); ++i) {
        TActionClientItem* item = bar->Items()->Items(i);
        TControl* control = item->CommandStyle() == csControl ? item->ContainedControl() : nullptr;
        if (!control || std::find(shownNow.begin(), shownNow.end(), control) != shownNow.end())
          continue;
        // A control that is already hidden is not recorded, so it stays hidden when its tab comes
        // back. Recording it goes together with a free notification, so that Notification can drop
        // it.
        if (control->Visible()) {
          control->Hide();
          hiddenByRibbon_.push_back(control);
          control->FreeNotification(this);
        }
      }
    }
  }
}

TRect TRibbon::TabRect(int index)
{
  const Layout& layout = CurrentLayout();
  // An index out of range gives an empty rectangle, as a hidden tab does.
  return index >= 0 && index < static_cast<int>(layout.tabs.size()) ? layout.tabs[static_cast<size_t>(index)] : TRect();
}

TRect TRibbon::ApplicationButtonRect() { return CurrentLayout().appButton; }

TRect TRibbon::ScrollButtonRect(bool right) { return right ? CurrentLayout().scrollRight : CurrentLayout().scrollLeft; }

TRect TRibbon::GroupRect(const TRibbonGroup* group)
{
  for (const GroupBox& box : CurrentLayout().groups)
    if (box.group == group)
      return box.rect;
  // A group that is not on the chosen tab has no box and yields an empty rectangle.
  return TRect();
}

TRect TRibbon::DialogLauncherRect(const TRibbonGroup* group)
{
  for (const GroupBox& box : CurrentLayout().groups)
    if (box.group == group)
      return box.launcher;
  return TRect();
}

TRect TRibbon::ItemRect(const TActionClientItem* item)
{
  for (const Entry& e : CurrentLayout().entries)
    if (e.item == item)
      return e.rect;
  return TRect();
}

TRibbon::Hit TRibbon::HitTest(const TPoint& pos)
{
  // The order decides where areas overlap: the scroll buttons come before entries and launchers,
  // because they are drawn over the groups. Separators cannot be hit, and an empty rectangle
  // stands for a part that is absent.
  const Layout& layout = CurrentLayout();
  if (layout.appButton.Contains(pos))
    return {hkAppButton, 0};
  if (layout.scrollLeft.Contains(pos))
    return {hkScrollLeft, 0};
  if (layout.scrollRight.Contains(pos))
    return {hkScrollRight, 0};
  for (size_t i = 0; i < layout.tabs.size(); ++i)
    if (layout.tabs[i].Contains(pos))
      return {hkTab, static_cast<int>(i)};
  for (size_t i = 0; i < layout.entries.size(); ++i)
    if (!layout.entries[i].separator && layout.entries[i].rect.Contains(pos))
      return {hkItem, static_cast<int>(i)};
  for (size_t i = 0; i < layout.groups.size(); ++i)
    if (layout.groups[i].launcher.Contains(pos))
      return {hkLauncher, static_cast<int>(i)};
  return {};
}

int TRibbon::TabAtPos(const TPoint& pos)
{
  const Hit hit = HitTest(pos);
  return hit.kind == hkTab ? hit.index : -1;
}

TActionClientItem* TRibbon::ItemAtPos(const TPoint& pos)
{
  const Hit hit = HitTest(pos);
  return hit.kind == hkItem ? CurrentLayout().entries[static_cast<size_t>(hit.index)].item : nullptr;
}

bool TRibbon::EntryEnabled(const Entry& entry) const
{
  // Reports whether the entry reacts to the mouse. A contained control counts as enabled without
  // an action, since it handles its own input; another item needs an action, and an action that is
  // not a TCustomAction has no enabled state to check.
  if (!Enabled() || entry.separator || !entry.item)
    return false;
  if (entry.item->CommandStyle() == csControl)
    return true;
  TBasicAction* action = entry.item->Action();
  if (!action)
    return false;
  const TCustomAction* custom = dynamic_cast<const TCustomAction*>(action);
  return !custom || custom->Enabled();
}

void TRibbon::RunEntry(const Entry& entry)
{
  // The first test also guarantees that the item and its action exist, which the call below
  // depends on. A contained control has passed it without an action and is therefore ruled out
  // separately.
  if (!EntryEnabled(entry) || entry.item->CommandStyle() == csControl)
    return;
  entry.item->Action()->Execute();
}

void TRibbon::SetHot(const Hit& hit)
{
  // Mouse moves arrive often; repainting just when the hit changes avoids needless drawing.
  if (hit == hot_)
    return;
  hot_ = hit;
  Invalidate();
}

void TRibbon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft)
    return;
  const Hit hit = HitTest(TPoint(X, Y));
  switch (hit.kind) {
  case hkTab:
    // Tabs, the application button and the scroll buttons react on the press. Entries and
    // launchers are remembered in pressed_ and run on release.
    SetTabIndex(hit.index);
    break;
  case hkAppButton:
    ShowApplicationMenu();
    break;
  case hkItem:
    if (EntryEnabled(CurrentLayout().entries[static_cast<size_t>(hit.index)])) {
      pressed_ = hit;
      Invalidate();
    }
    break;
  case hkLauncher:
    if (Enabled()) {
      pressed_ = hit;
      Invalidate();
    }
    break;
  case hkScrollLeft:
  case hkScrollRight:
    // Moves by half the ribbon's width and at least 1 pixel. At offset 0 and width 600 a press on
    // the right button adds 300, which ScrollGroups then cuts to the largest offset allowed.
    panelScroll_ += (hit.kind == hkScrollLeft ? -1 : 1) * std::max(ClientWidth() / 2, 1);
    Changed();
    break;
  case hkNone:
    break;
  }
}

void TRibbon::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseMove(Shift, X, Y);
  SetHot(HitTest(TPoint(X, Y)));
}

void TRibbon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || pressed_.kind == hkNone)
    return;
  const Hit was = pressed_;
  // Cleared before the action runs, so the button does not stay pressed if the action opens a
  // dialog or raises an exception.
  pressed_ = {};
  Invalidate();
  if (!(HitTest(TPoint(X, Y)) == was))
    return;  // let go elsewhere: nothing runs
  const Layout& layout = CurrentLayout();
  if (was.kind == hkItem) {
    // Copied, not referenced: the action may change the ribbon, which drops the layout and the
    // entry with it.
    const Entry entry = layout.entries[static_cast<size_t>(was.index)];
    RunEntry(entry);
  } else if (was.kind == hkLauncher) {
    TBasicAction* action = layout.groups[static_cast<size_t>(was.index)].group->DialogAction();
    if (action)
      action->Execute();
  }
}

void TRibbon::KeyDown(WORD& Key, TShiftState Shift)
{
  TCustomControl::KeyDown(Key, Shift);
  if (Key != VK_LEFT && Key != VK_RIGHT)
    return;
  const int step = Key == VK_LEFT ? -1 : 1;
  // Looks for the next visible tab on that side and stops at the ends without wrapping. From tab 1
  // with tab 2 hidden, the right arrow goes to tab 3.
  for (int i = tabIndex_ + step; i >= 0 && i < tabs_.Count(); i += step)
    if (tabs_.Items(i)->Visible()) {
      SetTabIndex(i);
      break;
    }
  // The arrow key counts as used even when there was no tab to move to.
  Key = 0;
}

void TRibbon::WndProc(TMessage& Message)
{
  // Without this the last entry would stay highlighted, since no mouse move is seen once the
  // pointer has left. The message still goes on to the base class.
  if (Message.Msg == CM_MOUSELEAVE)
    SetHot({});
  if (Message.Msg == WM_GETDLGCODE) {
    // Inside a dialog the arrow keys would otherwise move the focus between controls and not reach
    // KeyDown.
    Message.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TRibbon::ShowApplicationMenu()
{
  // Position n - 1 holds the item with command id n. Separators and hidden items are not stored
  // and use up no id.
  std::vector<TActionClientItem*> commands;
  HMENU menu = CreatePopupMenu();
  if (actionManager_ && appMenuBar_)
    if (TActionBarItem* bar = actionManager_->ActionBars()->FindActionBar(appMenuBar_))
      for (int i = 0; i < bar->Items()->Count(); ++i) {
        TActionClientItem* item = bar->Items()->Items(i);
        if (!ItemShown(item))
          continue;
        if (IsSeparator(item)) {
          AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
          continue;
        }
        TBasicAction* action = item->Action();
        if (action)
          action->Update();
        const TCustomAction* custom = CustomAction(item);
        UnicodeString text = item->Caption();
        // In a menu text the tab character moves what follows to the right-hand shortcut column.
        if (custom && custom->ShortCut() != 0)
          text += u"\t" + ShortCutToText(custom->ShortCut());
        UINT flags = MF_STRING;
        // An item without an action is shown greyed, since there is nothing it could run.
        if (!action || (custom && !custom->Enabled()))
          flags |= MF_GRAYED;
        if (custom && custom->Checked())
          flags |= MF_CHECKED;
        commands.push_back(item);
        // The size is taken after the push, so the first command gets id 1; 0 must stay free
        // because it is the answer for nothing chosen.
        AppendMenuW(menu, flags, commands.size(), text.c_str());
      }
  if (recentItems_.Count() > 0) {
    if (!commands.empty())
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < recentItems_.Count(); ++i) {
      // The first nine files get the keys 1 to 9, and those from the tenth on share 0. The "&"
      // marks the key, which is why one in the file name has to be doubled.
      const UnicodeString text = UnicodeString(u"&") + UnicodeString(i + 1 < 10 ? char16_t(u'1' + i) : u'0') + u" " +
                                 MenuText(recentItems_.Items(i).Caption);
      AppendMenuW(menu, MF_STRING, kRecentBase + static_cast<UINT>(i), text.c_str());
    }
  }
  if (GetMenuItemCount(menu) <= 0) {  // nothing to offer: no menu
    DestroyMenu(menu);
    return;
  }
  // Draw shows the button pressed while this is set; it is cleared as soon as the menu closes and
  // before a command runs.
  menuOpen_ = true;
  Invalidate();
  const TRect button = CurrentLayout().appButton;
  const TPoint at = ClientToScreen(TPoint(button.Left, button.Bottom));
  // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending a command
  // message. Leaving the menu without a choice returns 0, which matches neither branch below.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.X, at.Y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  menuOpen_ = false;
  Invalidate();
  // The count is read again, because the list may have changed while the menu was open.
  if (chosen >= kRecentBase && chosen < kRecentBase + static_cast<UINT>(recentItems_.Count())) {
    const int index = static_cast<int>(chosen - kRecentBase);
    if (OnRecentItemClick)
      OnRecentItemClick(this, recentItems_.Items(index).FileName, index);
  } else if (chosen >= 1 && chosen <= commands.size()) {
    TActionClientItem* item = commands[chosen - 1];
    const TCustomAction* custom = CustomAction(item);
    // Checked again for the same reason: the action can have been disabled since the menu was
    // filled.
    if (item->Action() && (!custom || custom->Enabled()))
      item->Action()->Execute();
  }
}

void TRibbon::IdleCheck()
{
  // What the drawing shows of every entry of the chosen tab and the
  // quick access toolbar: a change of it repaints the ribbon.
  std::vector<int> state;
  // Adds seven numbers per item in a fixed order, hidden items included, so that an item shown or
  // hidden also alters the list.
  auto add = [&](const TComponent* bar) {
    if (!actionManager_ || !bar)
      return;
    TActionBarItem* barItem = actionManager_->ActionBars()->FindActionBar(bar);
    for (int i = 0; barItem && i < barItem->Items()->Count(); ++i) {
      const TActionClientItem* item = barItem->Items()->Items(i);
      const TCustomAction* action = CustomAction(item);
      state.push_back(ItemShown(item));
      // 2 stands for no action and differs from both false and true, so gaining or losing an
      // action shows up as a change.
      state.push_back(action ? action->Enabled() : 2);
      state.push_back(action ? action->Checked() : 2);
      // A hash stands in for the caption, so the list holds plain numbers and comparing it stays
      // cheap.
      state.push_back(static_cast<int>(std::hash<std::u16string>()(item->Caption().c_str())));
      state.push_back(item->ImageIndex());
      state.push_back(item->Width());
      state.push_back(item->ContainedControl() ? item->ContainedControl()->Width() : -1);
    }
  };
  add(quickAccess_);
  if (const TRibbonTabItem* tab = ActiveTab())
    for (int g = 0; g < tab->Page()->GroupCount(); ++g)
      add(tab->Page()->Groups(g));
  if (state != lastState_) {
    lastState_ = std::move(state);
    // The widths and the visibility compared here affect positions, so the layout is dropped and
    // not just repainted.
    Changed();
  }
}

void TRibbon::Paint() { Draw(Canvas()); }

void TRibbon::DrawEntry(TCanvas* canvas, const Entry& entry, bool hot, bool pressed)
{
  TActionClientItem* item = entry.item;
  // The positions used from here on repeat the measures that BuildLayout reserved; change both
  // together.
  const TRect r = entry.rect;
  if (entry.separator) {
    canvas->Pen()->SetColor(kGroupBorder);
    canvas->MoveTo(r.Left + 1, r.Top + 2);
    canvas->LineTo(r.Left + 1, r.Bottom - 2);
    return;
  }
  const bool enabled = EntryEnabled(entry);
  const TCustomAction* action = CustomAction(item);
  const bool checked = action && action->Checked();
  const TCommandStyle style = item->CommandStyle();
  // These styles show their checked state by a mark, or not at all, so being checked does not
  // colour their face.
  const bool glyphStyle = style == csCheckBox || style == csRadioButton || style == csControl;
  TCustomImageList* images = actionManager_ ? actionManager_->Images() : nullptr;

  // The button face: pressed, hot or checked.
  if (enabled && style != csControl && (pressed || hot || (checked && !glyphStyle))) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(pressed ? kPressedFill : hot ? kHotFill : kCheckedFill);
    canvas->Pen()->SetColor(kHotBorder);
    canvas->Rectangle(r);
  }
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(enabled || style == csControl ? clBlack : kDisabledText);
  canvas->Brush()->SetStyle(bsClear);
  // On the quick access toolbar the caption is kept even when the item hides it, because it
  // replaces a missing image there.
  const UnicodeString caption = item->ShowCaption() || !entry.group ? item->Caption() : UnicodeString();
  const int textHeight = canvas->TextHeight(u"Ag");
  const bool hasImage = images && item->ImageIndex() >= 0;

  if (!entry.group) {  // quick access toolbar: the image, or the caption
    if (hasImage)
      images->Draw(canvas, r.Left + 3, (r.Top + r.Bottom - images->Height()) / 2, item->ImageIndex(), enabled);
    else
      canvas->TextOut(r.Left + 4, (r.Top + r.Bottom - textHeight) / 2, caption);
    return;
  }
  if (entry.large) {
    if (hasImage)
      images->Draw(canvas, (r.Left + r.Right - images->Width()) / 2, r.Top + 4, item->ImageIndex(), enabled);
    const int tw = caption.IsEmpty() ? 0 : canvas->TextWidth(caption);
    canvas->TextOut((r.Left + r.Right - tw) / 2, r.Bottom - textHeight - 4, caption);
    return;
  }
  int x = r.Left + 4;
  const int midY = (r.Top + r.Bottom) / 2;
  if (style == csCheckBox || style == csRadioButton) {
    // 13 pixels around the middle: with midY at 64 the box runs from 58 to 71.
    const TRect box(x, midY - kGlyph / 2, x + kGlyph, midY - kGlyph / 2 + kGlyph);
    canvas->Pen()->SetColor(enabled ? clBlack : kDisabledText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWhite);
    if (style == csCheckBox) {
      canvas->Rectangle(box);
      if (checked) {
        canvas->Pen()->SetWidth(2);
        canvas->MoveTo(box.Left + 3, box.Top + 6);
        canvas->LineTo(box.Left + 5, box.Top + 9);
        canvas->LineTo(box.Left + 10, box.Top + 3);
        // Back to 1, since later frames are drawn with the same pen.
        canvas->Pen()->SetWidth(1);
      }
    } else {
      canvas->Ellipse(box);
      if (checked) {
        canvas->Brush()->SetColor(enabled ? clBlack : kDisabledText);
        canvas->Ellipse(box.Left + 4, box.Top + 4, box.Right - 4, box.Bottom - 4);
      }
    }
    x += kGlyph + 4;
  } else if (hasImage && style != csControl) {
    images->Draw(canvas, x, midY - images->Height() / 2, item->ImageIndex(), enabled);
    x += images->Width() + 4;
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(x, midY - textHeight / 2, caption);
}

void TRibbon::Draw(TCanvas* canvas)
{
  // Asking for the layout here rebuilds it if needed and thereby also moves the contained
  // controls. The drawing then runs from back to front: panel, caption, tabs, groups, entries and
  // scroll buttons.
  const Layout& layout = CurrentLayout();
  const int width = Width();
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect(0, 0, width, kPanelTop));
  canvas->Brush()->SetColor(kPanelColor);
  canvas->Pen()->SetColor(kGroupBorder);
  canvas->Rectangle(TRect(0, kPanelTop, width, kRibbonHeight));

  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  const UnicodeString caption = Caption();
  if (!caption.IsEmpty()) {
    const TSize size = canvas->TextExtent(caption);
    canvas->TextOut((width - size.cx) / 2, (kCaptionHeight - size.cy) / 2, caption);
  }

  // The application button.
  const TRect app = layout.appButton;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(menuOpen_                  ? kPressedFill
                            : hot_.kind == hkAppButton ? static_cast<TColor>(RGB(45, 110, 200))
                                                       : kAppButtonFill);
  canvas->Pen()->SetColor(kAppButtonFill);
  canvas->Rectangle(app);
  canvas->Font()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsClear);
  {
    const TSize size = canvas->TextExtent(appMenuCaption_);
    canvas->TextOut((app.Left + app.Right - size.cx) / 2, (app.Top + app.Bottom - size.cy) / 2, appMenuCaption_);
  }

  // Tabs: the chosen one joins the panel.
  for (int i = 0; i < static_cast<int>(layout.tabs.size()); ++i) {
    const TRect r = layout.tabs[static_cast<size_t>(i)];
    if (r.IsEmpty())
      continue;
    const bool active = i == tabIndex_;
    const bool hot = hot_.kind == hkTab && hot_.index == i;
    if (active || hot) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(active ? kPanelColor : static_cast<TColor>(RGB(210, 228, 250)));
      canvas->Pen()->SetColor(kGroupBorder);
      // The chosen tab reaches one pixel further down, to 50, so that its fill covers the panel's
      // top border at 48 and the two look joined.
      canvas->Rectangle(TRect(r.Left, r.Top, r.Right, r.Bottom + (active ? 1 : 0)));
    }
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsClear);
    // A caption that lost room to a narrow row ends in an ellipsis.
    UnicodeString text = tabs_.Items(i)->Caption();
    // Half the minimum padding is left on each side, so a caption that was not shortened has its
    // full width even at the smallest padding.
    TRect room(r.Left + kTabMinPadding / 2, r.Top, r.Right - kTabMinPadding / 2, kPanelTop);
    canvas->TextRect(room, text, tfCenter | tfVerticalCenter | tfSingleLine | tfEndEllipsis);
  }

  // Groups: a frame, a caption band and the dialog launcher.
  for (size_t g = 0; g < layout.groups.size(); ++g) {
    const GroupBox& box = layout.groups[g];
    canvas->Pen()->SetColor(kGroupBorder);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(kPanelColor);
    canvas->RoundRect(box.rect.Left, box.rect.Top, box.rect.Right, box.rect.Bottom, 5, 5);
    canvas->Brush()->SetColor(kGroupCaption);
    canvas->FillRect(TRect(box.rect.Left + 1, kGroupCaptionTop, box.rect.Right - 1, box.rect.Bottom - 2));
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(static_cast<TColor>(RGB(21, 66, 139)));
    canvas->Brush()->SetStyle(bsClear);
    const UnicodeString& text = box.group->Caption();
    // The title is centred in what the launcher leaves free.
    const int right = box.launcher.IsEmpty() ? box.rect.Right : box.launcher.Left;
    // A blank is measured for an empty title, so the height is that of a line of text.
    const TSize size = canvas->TextExtent(text.IsEmpty() ? UnicodeString(u" ") : text);
    canvas->TextOut((box.rect.Left + right - size.cx) / 2, (kGroupCaptionTop + box.rect.Bottom - size.cy) / 2, text);
    if (!box.launcher.IsEmpty()) {
      const TRect l = box.launcher;
      const bool hot = hot_.kind == hkLauncher && hot_.index == static_cast<int>(g);
      const bool down = pressed_.kind == hkLauncher && pressed_.index == static_cast<int>(g);
      if (hot || down) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(down ? kPressedFill : kHotFill);
        canvas->Pen()->SetColor(kHotBorder);
        canvas->Rectangle(l);
      }
      // A small arrow to the bottom right.
      canvas->Pen()->SetColor(static_cast<TColor>(RGB(21, 66, 139)));
      canvas->MoveTo(l.Left + 4, l.Top + 4);
      canvas->LineTo(l.Right - 4, l.Bottom - 4);
      canvas->MoveTo(l.Right - 4, l.Top + 6);
      canvas->LineTo(l.Right - 4, l.Bottom - 4);
      canvas->LineTo(l.Left + 5, l.Bottom - 4);
    }
  }

  for (size_t i = 0; i < layout.entries.size(); ++i) {
    const bool hot = hot_.kind == hkItem && hot_.index == static_cast<int>(i);
    const bool down = pressed_.kind == hkItem && pressed_.index == static_cast<int>(i);
    // The same index that HitTest returned picks the entry, so highlight and click agree.
    DrawEntry(canvas, layout.entries[i], hot, down);
  }

  // The scroll buttons over the groups' ends, each with its arrow.
  for (const bool left : {true, false}) {
    const TRect r = left ? layout.scrollLeft : layout.scrollRight;
    if (r.IsEmpty())
      continue;
    const bool hot = hot_.kind == (left ? hkScrollLeft : hkScrollRight);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(hot ? kHotFill : kGroupCaption);
    canvas->Pen()->SetColor(kGroupBorder);
    canvas->Rectangle(r);
    canvas->Pen()->SetColor(static_cast<TColor>(RGB(21, 66, 139)));
    canvas->Brush()->SetColor(static_cast<TColor>(RGB(21, 66, 139)));
    const int cy = (r.Top + r.Bottom) / 2;
    // For a left button from 0 to 14 the tip is at 3 and the back at 9; for a right button from
    // 586 to 600 they are at 596 and 590.
    const int tip = left ? r.Left + 3 : r.Right - 4;
    const int back = left ? r.Right - 5 : r.Left + 4;
    const TPoint arrow[3] = {TPoint(tip, cy), TPoint(back, cy - 5), TPoint(back, cy + 5)};
    canvas->Polygon(arrow, 2);
  }
}

}  // namespace vcl
