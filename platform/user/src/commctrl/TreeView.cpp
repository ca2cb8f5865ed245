// "SysTreeView32": a tree of items with texts, images, item data, bold and
// check-box states, children given at once or on first expansion, and the
// TVN_*/NM_* notifications to the parent. Items are nodes owned by their
// parent node; an HTREEITEM is a node's address, checked against the live
// set before use so a stale handle is refused instead of followed.
#include "commctrl/TreeView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Keeps a tree of owned nodes per window, flattens it into the list of shown rows, and scrolls,
// paints, hit-tests and moves by keyboard on that list. TreeViewProc finds the TreeState and hands
// messages on: Insert and Delete change the nodes, Select and Expand their state bits, and Changed
// then renews scroll bars and picture. The root node is not a row and has no parent, which is how
// loops up the tree know to stop. Notifications run the parent's code at once, and it may change
// the tree, so a node pointer may be dead afterwards and live has to be asked.
struct Node {
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  int children = 0;  // cChildren as given: 0, 1 or I_CHILDRENCALLBACK
  bool childrenGiven = false;
  UINT state = 0;
  LPARAM param = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;
};

// The address of root marks the items below it as top level. It is not in live, so Find refuses it
// as a handle. itemHeight is 0 until WM_CREATE computes it, which is why divisions by it use at
// least 1.
struct TreeState {
  Node root;
  // Looking up an address here does not follow it, so a pointer to a freed node can still be
  // tested.
  std::unordered_set<const Node*> live;
  Node* selected = nullptr;
  Node* dropHilite = nullptr;
  // An index into Rows. Code may push it out of range as long as UpdateScrollBar runs afterwards
  // and clamps it.
  int top = 0;   // first visible row
  int left = 0;  // pixels scrolled sideways
  int itemHeight = 0;
  int indent = 19;
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateImages = nullptr;
  HFONT font = nullptr;
  // Made and deleted by this control, unlike font, which comes in with WM_SETFONT and is only
  // borrowed.
  HFONT bold = nullptr;
  // CLR_NONE means no colour was set; Paint then asks for the system colour each time.
  COLORREF textColor = CLR_NONE;
  COLORREF bkColor = CLR_NONE;
  bool focused = false;
};

constexpr int kCheckSize = 13;

HTREEITEM Handle(const Node* n) { return reinterpret_cast<HTREEITEM>(const_cast<Node*>(n)); }

// A null handle, TVI_ROOT and the handle of a deleted item all come back as null, since none of
// them is in live.
Node* Find(TreeState* s, HTREEITEM h)
{
  Node* n = reinterpret_cast<Node*>(h);
  return s->live.count(n) ? n : nullptr;
}

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }

int ClientHeight(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom - rc.top;
}

// Whole rows only: 100 pixels with rows of 16 give 6. At least 1, so that paging and scrolling to
// a row work in a tiny window.
int VisibleCount(HWND hwnd, const TreeState* s) { return std::max(1, ClientHeight(hwnd) / std::max(1, s->itemHeight)); }

// A top-level item is level 0 and its child level 1: the loop stops at the root, whose parent is
// null, without counting it.
int Level(const Node* n)
{
  int level = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent)
    ++level;
  return level;
}

bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Rows shown: every item whose ancestors are all expanded.
void Flatten(const Node* n, std::vector<Node*>& out)
{
  // Each parent comes before its kids, which is the order on screen.
  for (const auto& k : n->kids) {
    out.push_back(k.get());
    if (Expanded(k.get()))
      Flatten(k.get(), out);
  }
}

// Built anew on each call by walking the expanded part of the tree. The pointers hold only until
// the tree changes, so take the list after a notification rather than before it.
std::vector<Node*> Rows(const TreeState* s)
{
  std::vector<Node*> rows;
  Flatten(&s->root, rows);
  return rows;
}

// Gives -1 for an item under a collapsed ancestor, since only shown items have a row.
int RowOf(const std::vector<Node*>& rows, const Node* n)
{
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

LRESULT SendNotify(HWND hwnd, NMHDR* hdr, UINT code)
{
  hdr->code = code;
  return win::user::SendNotifyToParent(hwnd, hdr);
}

// Fills every field but the text whatever the mask says; the mask only tells the receiver which
// ones count.
void FillItem(const Node* n, TVITEMW& item, UINT mask)
{
  item.mask = mask;
  item.hItem = Handle(n);
  item.state = n->state;
  item.stateMask = 0xFFFF;
  item.lParam = n->param;
  item.iImage = n->image;
  item.iSelectedImage = n->selectedImage;
  item.cChildren = n->children;
}

// Texts, images and child counts the parent keeps (callbacks) are asked
// for when needed.
void AskDisplayInfo(HWND hwnd, Node* n, UINT mask, NMTVDISPINFOW& info, WCHAR* buffer, int size)
{
  info = {};
  FillItem(n, info.item, mask);
  // The parent may write into this buffer or point pszText at a string of its own, so callers must
  // read info.item.pszText and not the buffer.
  info.item.pszText = buffer;
  info.item.cchTextMax = size;
  // Leaves an empty text if the parent writes nothing.
  if (buffer && size > 0)
    buffer[0] = 0;
  SendNotify(hwnd, &info.hdr, TVN_GETDISPINFOW);
  // With this flag the parent asks the control to keep the answer. A kept text turns textCallback
  // off, so it is not asked for again; images are not kept here.
  if (info.item.mask & TVIF_DI_SETITEM) {
    if ((mask & TVIF_TEXT) && info.item.pszText) {
      n->text = ToString(info.item.pszText);
      n->textCallback = false;
    }
    if (mask & TVIF_CHILDREN)
      n->children = info.item.cChildren;
  }
}

std::u16string TextOf(HWND hwnd, Node* n)
{
  if (!n->textCallback)
    return n->text;
  NMTVDISPINFOW info;
  WCHAR buffer[260];
  AskDisplayInfo(hwnd, n, TVIF_TEXT, info, buffer, 260);
  // Copied into a string before returning, because the buffer ends with this call.
  return info.item.pszText ? ToString(info.item.pszText) : std::u16string();
}

// Real kids outweigh whatever count the parent gave. A count of I_CHILDRENCALLBACK sends a
// notification, so even painting or a hit test can run the parent's code through this method.
bool HasChildren(HWND hwnd, Node* n)
{
  if (!n->kids.empty())
    return true;
  if (!n->childrenGiven)
    return false;
  if (n->children == I_CHILDRENCALLBACK) {
    NMTVDISPINFOW info;
    AskDisplayInfo(hwnd, n, TVIF_CHILDREN, info, nullptr, 0);
    return info.item.cChildren != 0;
  }
  return n->children != 0;
}

bool CheckBoxes(HWND hwnd) { return (Style(hwnd) & TVS_CHECKBOXES) != 0; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void UpdateScrollBar(HWND hwnd, TreeState* s)
{
  int count = static_cast<int>(Rows(s).size());
  int page = VisibleCount(hwnd, s);
  // Done before the style check, so top is also valid in a window without a scroll bar. With 20
  // rows and a page of 6 it is at most 14; when all rows fit it is 0.
  s->top = std::clamp(s->top, 0, std::max(0, count - page));
  if (!(Style(hwnd) & WS_VSCROLL))
    return;
  // The range includes its last value, hence count - 1: with 0 to 19 and a page of 6 the bar stops
  // at 14, the same limit as the clamp above.
  SCROLLINFO si{sizeof(SCROLLINFO),
                SIF_RANGE | SIF_PAGE | SIF_POS,
                0,
                std::max(0, count - 1),
                static_cast<UINT>(page),
                s->top,
                0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void UpdateHorizontalBar(HWND hwnd, TreeState* s);

void Changed(HWND hwnd, TreeState* s)
{
  // Must come before the horizontal bar, which measures the rows starting at the clamped top.
  UpdateScrollBar(hwnd, s);
  UpdateHorizontalBar(hwnd, s);
  Redraw(hwnd);
}

// Scrolls so that a shown row is inside the page.
void ScrollToRow(HWND hwnd, TreeState* s, int row)
{
  // The item is hidden under a collapsed ancestor and has no row to scroll to.
  if (row < 0)
    return;
  int page = VisibleCount(hwnd, s);
  // Moves as little as needed: with top 0 and a page of 6, row 9 makes top 4, so that it becomes
  // the last whole row. A row already inside leaves top alone.
  if (row < s->top)
    s->top = row;
  else if (row >= s->top + page)
    s->top = row - page + 1;
  Changed(hwnd, s);
}

// Geometry of a row: x of the indent, the state box, the image and the text.
struct RowLayout {
  RECT row;
  // The cell one indent wide to the left of the item, where the lines and the plus or minus box
  // go.
  RECT button;
  // This box and the image box have no width when there is nothing to draw in them. HitTest relies
  // on that: its comparisons with the right edges then pass straight on to the next part.
  RECT stateBox;
  RECT image;
  RECT label;
};

// Falls back to the normal font if no bold one could be created.
HFONT FontFor(const TreeState* s, const Node* n)
{
  if ((n->state & TVIS_BOLD) && s->bold)
    return s->bold;
  return s->font ? s->font : DefaultFont();
}

// Works from left to right with x, in client coordinates. For a child of a top-level item with
// TVS_LINESATROOT, an indent of 19 and no sideways scroll, x is 38 and the button cell is 19 to
// 38. Row 5 with top 2 and height 16 starts at y 48.
RowLayout Layout(HWND hwnd, TreeState* s, Node* n, int row)
{
  RowLayout l{};
  RECT rc;
  GetClientRect(hwnd, &rc);
  int y = (row - s->top) * s->itemHeight;
  l.row = {rc.left, y, rc.right, y + s->itemHeight};
  int level = Level(n);
  // Makes room for the buttons of top-level items. Without the style their button cell lies left
  // of the client area until x is scrolled the other way, and no button is drawn there.
  if (Style(hwnd) & TVS_LINESATROOT)
    ++level;
  int x = level * s->indent - s->left;
  l.button = {x - s->indent, y, x, y + s->itemHeight};
  if (CheckBoxes(hwnd) || s->stateImages) {
    int w = kCheckSize + 3;
    // A state image list takes precedence over the built-in check box and sets the width.
    if (s->stateImages) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->stateImages, &cx, &cy);
      w = cx;
    }
    l.stateBox = {x, y, x + w, y + s->itemHeight};
    x += w;
  } else {
    l.stateBox = {x, y, x, y + s->itemHeight};
  }
  if (s->normal) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->normal, &cx, &cy);
    l.image = {x, y, x + cx + 2, y + s->itemHeight};
    x += cx + 2;
  } else {
    l.image = {x, y, x, y + s->itemHeight};
  }
  // Measured with the font the row is drawn in. For a callback text this asks the parent.
  SIZE ext = TextExtent(FontFor(s, n), TextOf(hwnd, n));
  l.label = {x, y, x + ext.cx + 4, y + s->itemHeight};
  return l;
}

void ComputeItemHeight(TreeState* s)
{
  int h = LineHeight(s->font) + 3;
  if (s->normal) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->normal, &cx, &cy);
    h = std::max(h, cy + 1);
  }
  // A check box always fits, so a row is at least 16 high here; an icon of 32 makes it at least
  // 33.
  s->itemHeight = std::max(h, kCheckSize + 3);
}

void MakeBoldFont(TreeState* s)
{
  // Called again for each new font, so the bold copy of the last one has to go first.
  if (s->bold)
    DeleteObject(s->bold);
  // Cleared before the early return below, or FontFor would go on using the deleted font.
  s->bold = nullptr;
  LOGFONTW lf{};
  if (GetObjectW(s->font ? s->font : DefaultFont(), sizeof(lf), &lf) == 0)
    return;
  lf.lfWeight = FW_BOLD;
  s->bold = CreateFontIndirectW(&lf);
}

void Delete(HWND hwnd, TreeState* s, Node* n);

// A node counts as part of its own branch, so Contains(n, n) is true.
bool Contains(const Node* ancestor, const Node* n)
{
  for (const Node* p = n; p; p = p->parent)
    if (p == ancestor)
      return true;
  return false;
}

// Selection with TVN_SELCHANGING (a non-zero answer keeps the old one) and
// TVN_SELCHANGED. `n` may be null (nothing selected).
bool Select(HWND hwnd, TreeState* s, Node* n, UINT action)
{
  // Selecting the same item again sends no notifications and only scrolls it into view.
  if (n == s->selected) {
    if (n)
      ScrollToRow(hwnd, s, RowOf(Rows(s), n));
    return true;
  }
  NMTREEVIEWW nm{};
  nm.action = action;
  if (s->selected)
    FillItem(s->selected, nm.itemOld, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  if (n)
    FillItem(n, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  if (SendNotify(hwnd, &nm.hdr, TVN_SELCHANGINGW))
    return false;
  // The parent may have deleted items while it was asked.
  if (n && !s->live.count(n))
    return false;
  // s->selected is read again because the notification may have moved or deleted the selection.
  if (s->selected && s->live.count(s->selected))
    s->selected->state &= ~TVIS_SELECTED;
  s->selected = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    // Opens the ancestors by setting their bits, without the expanding notifications, so that the
    // RowOf below finds a row for n.
    for (Node* p = n->parent; p && p->parent; p = p->parent)
      p->state |= TVIS_EXPANDED;
    ScrollToRow(hwnd, s, RowOf(Rows(s), n));
    // Filled again so that TVN_SELCHANGED shows the state with TVIS_SELECTED set; itemOld still
    // has the one from before.
    FillItem(n, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  }
  Redraw(hwnd);
  SendNotify(hwnd, &nm.hdr, TVN_SELCHANGEDW);
  return true;
}

// Expands, collapses or toggles; notifications as the control sends them
// (TVM_EXPAND of an item expanded once before sends none).
bool Expand(HWND hwnd, TreeState* s, Node* n, UINT code, bool byUser)
{
  // The low two bits hold the action; flags such as TVE_COLLAPSERESET are higher up and are tested
  // in code itself.
  UINT action = code & 3;
  bool expanded = Expanded(n);
  if (action == TVE_TOGGLE)
    action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND && expanded)
    return true;
  // An item already collapsed goes on when a reset is asked for, because its kids still have to be
  // deleted.
  if (action == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET))
    return true;
  if (action != TVE_EXPAND && action != TVE_COLLAPSE)
    return false;
  if (action == TVE_EXPAND && !HasChildren(hwnd, n))
    return false;
  // The user's actions and every collapse are told to the parent. An expansion by message is told
  // only until TVIS_EXPANDEDONCE is set.
  bool notify = byUser || action == TVE_COLLAPSE || !(n->state & TVIS_EXPANDEDONCE);
  NMTREEVIEWW nm{};
  nm.action = action;
  FillItem(n, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  // This is the parent's chance to insert the children on demand, or to refuse with a non-zero
  // answer.
  if (notify && SendNotify(hwnd, &nm.hdr, TVN_ITEMEXPANDINGW))
    return false;
  // Has to come before the state is written, as the parent may have deleted the item while it was
  // asked.
  if (!s->live.count(n))
    return false;
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    // Select opens the ancestors of n but not n itself, so the branch stays closed when the
    // selection moves up below.
    n->state &= ~TVIS_EXPANDED;
    // A selection inside the collapsed branch moves up to it.
    if (s->selected && s->selected != n && Contains(n, s->selected))
      Select(hwnd, s, n, TVC_UNKNOWN);
    if (code & TVE_COLLAPSERESET) {
      // Each Delete removes its node from kids, which is what ends the loop. Taking the last one
      // moves no siblings.
      while (!n->kids.empty())
        Delete(hwnd, s, n->kids.back().get());
      // Makes the next expansion notify again, so the owner can fill the item anew.
      n->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  Changed(hwnd, s);
  FillItem(n, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  if (notify)
    SendNotify(hwnd, &nm.hdr, TVN_ITEMEXPANDEDW);
  return true;
}

void ApplyItem(TreeState* s, Node* n, const TVITEMW& item)
{
  if (item.mask & TVIF_TEXT) {
    // Compared as a pointer before anything reads it, because LPSTR_TEXTCALLBACKW is a marker and
    // not a string.
    n->textCallback = item.pszText == LPSTR_TEXTCALLBACKW;
    n->text = n->textCallback ? std::u16string() : ToString(item.pszText);
  }
  if (item.mask & TVIF_IMAGE)
    n->image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE)
    n->selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM)
    n->param = item.lParam;
  if (item.mask & TVIF_CHILDREN) {
    n->children = item.cChildren;
    // Tells a count of 0 given by the parent from no count at all; GetItem answers from the kids
    // only in the second case.
    n->childrenGiven = true;
  }
  if (item.mask & TVIF_STATE) {
    // Selection is the control's own: it changes only through selecting.
    UINT mask = item.stateMask & ~TVIS_SELECTED;
    // Bits outside the mask stay as they are: a mask of TVIS_BOLD with state 0 clears bold and
    // leaves the expansion alone.
    n->state = (n->state & ~mask) | (item.state & mask);
  }
  (void)s;
}

int CompareText(HWND hwnd, Node* a, Node* b) { return CompareNoCase(TextOf(hwnd, a), TextOf(hwnd, b)); }

LRESULT Insert(HWND hwnd, TreeState* s, const TVINSERTSTRUCTW* tis)
{
  if (!tis)
    return 0;
  // No parent or TVI_ROOT means top level. Another handle has to be live, or the insertion is
  // refused with 0.
  Node* parent = (!tis->hParent || tis->hParent == TVI_ROOT) ? &s->root : Find(s, tis->hParent);
  if (!parent)
    return 0;
  auto node = std::make_unique<Node>();
  // Taken before the node is moved into kids. The node stays at this address when the vector
  // grows, so it can serve as the handle.
  Node* n = node.get();
  n->parent = parent;
  // Set before ApplyItem, so that a state given with the item can replace the clear check box.
  if (CheckBoxes(hwnd))
    n->state = INDEXTOSTATEIMAGEMASK(1);
  ApplyItem(s, n, tis->item);
  auto& kids = parent->kids;
  // The default is the end, which also serves TVI_LAST and an hInsertAfter that is no child of
  // this parent.
  size_t at = kids.size();
  HTREEITEM after = tis->hInsertAfter;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    at = 0;
    // Stops at the first greater text, so equal texts stay in order of insertion: "b" into a, b, c
    // goes to index 2. It expects the siblings to be sorted already.
    while (at < kids.size() && CompareText(hwnd, kids[at].get(), n) <= 0)
      ++at;
  } else if (after && after != TVI_LAST) {
    for (size_t i = 0; i < kids.size(); ++i)
      if (Handle(kids[i].get()) == after)
        at = i + 1;
  }
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
  s->live.insert(n);
  Changed(hwnd, s);
  return reinterpret_cast<LRESULT>(Handle(n));
}

// Deletes a node and its branch, telling the parent of each item going.
void Delete(HWND hwnd, TreeState* s, Node* n)
{
  // The whole branch is listed before anything is removed, each parent ahead of its kids.
  std::vector<Node*> gone;
  std::vector<Node*> stack{n};
  while (!stack.empty()) {
    Node* x = stack.back();
    stack.pop_back();
    gone.push_back(x);
    for (auto& k : x->kids)
      stack.push_back(k.get());
  }
  // The selection leaves the branch first: to the next sibling, else the
  // previous one, else the parent.
  if (s->selected && Contains(n, s->selected)) {
    // Of a, b, c, deleting b selects c and deleting c selects b. An only child passes the
    // selection to its parent, and an only top-level item leaves nothing selected.
    Node* next = nullptr;
    if (n->parent) {
      auto& sib = n->parent->kids;
      for (size_t i = 0; i < sib.size(); ++i) {
        if (sib[i].get() != n)
          continue;
        if (i + 1 < sib.size())
          next = sib[i + 1].get();
        else if (i > 0)
          next = sib[i - 1].get();
        else if (n->parent->parent)
          next = n->parent;
      }
    }
    // Cleared before Select is called, so that a parent refusing the new item leaves no selection
    // instead of one inside the branch being deleted.
    s->selected->state &= ~TVIS_SELECTED;
    s->selected = nullptr;
    if (next)
      Select(hwnd, s, next, TVC_UNKNOWN);
  }
  // Sent while the nodes still exist, so the parent can use the handle and lParam to release its
  // own data.
  for (Node* g : gone) {
    NMTREEVIEWW nm{};
    FillItem(g, nm.itemOld, TVIF_HANDLE | TVIF_PARAM);
    SendNotify(hwnd, &nm.hdr, TVN_DELETEITEMW);
  }
  if (s->dropHilite && Contains(n, s->dropHilite))
    s->dropHilite = nullptr;
  // The addresses leave live before the memory is freed, or a stale handle would pass Find.
  for (Node* g : gone)
    s->live.erase(g);
  // Read now, since the erase below frees n.
  Node* parent = n->parent;
  auto& sib = parent->kids;
  // Dropping the one unique_ptr frees the node together with everything under it.
  sib.erase(std::remove_if(sib.begin(), sib.end(), [n](const auto& k) { return k.get() == n; }), sib.end());
  // An item left without children is no longer expanded; otherwise a later TVM_EXPAND would return
  // early as if it were open already.
  if (sib.empty() && parent != &s->root)
    parent->state &= ~TVIS_EXPANDED;
  Changed(hwnd, s);
}

void DeleteAll(HWND hwnd, TreeState* s)
{
  // Goes item by item through Delete rather than clearing the vector, so that the parent gets
  // TVN_DELETEITEM for the nodes.
  while (!s->root.kids.empty())
    Delete(hwnd, s, s->root.kids.back().get());
}

// Needs a node with a parent, so it must not be called with the root. NextItem puts the root in
// place of a handle only for TVGN_CHILD.
Node* Sibling(Node* n, int step)
{
  auto& sib = n->parent->kids;
  for (size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() != n)
      continue;
    // Signed, so a step of -1 from index 0 gives -1 and is refused instead of wrapping round.
    auto j = static_cast<std::ptrdiff_t>(i) + step;
    if (j < 0 || j >= static_cast<std::ptrdiff_t>(sib.size()))
      return nullptr;
    return sib[static_cast<size_t>(j)].get();
  }
  return nullptr;
}

Node* NextItem(HWND hwnd, TreeState* s, UINT code, HTREEITEM h)
{
  // The codes that do not depend on the handle are answered before it is looked up.
  if (code == TVGN_ROOT)
    return s->root.kids.empty() ? nullptr : s->root.kids.front().get();
  if (code == TVGN_CARET)
    return s->selected;
  if (code == TVGN_DROPHILITE)
    return s->dropHilite;
  auto rows = Rows(s);
  if (code == TVGN_FIRSTVISIBLE)
    return s->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->top)] : nullptr;
  // The last row of the whole expanded tree, not the last one that fits in the window.
  if (code == TVGN_LASTVISIBLE)
    return rows.empty() ? nullptr : rows.back();
  Node* n = (code == TVGN_CHILD && (!h || h == TVI_ROOT)) ? &s->root : Find(s, h);
  if (!n)
    return nullptr;
  switch (code) {
  case TVGN_NEXT:
    return Sibling(n, 1);
  case TVGN_PREVIOUS:
    return Sibling(n, -1);
  case TVGN_PARENT:
    // The root stays hidden from callers: a top-level item has no parent.
    return n->parent == &s->root ? nullptr : n->parent;
  case TVGN_CHILD:
    return n->kids.empty() ? nullptr : n->kids.front().get();
  case TVGN_NEXTVISIBLE:
  case TVGN_PREVIOUSVISIBLE: {
    int row = RowOf(rows, n);
    if (row < 0)
      return nullptr;
    // A neighbour in the list of rows, so it may be at another level or scrolled out of the
    // window.
    row += code == TVGN_NEXTVISIBLE ? 1 : -1;
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
  }
  default:
    (void)hwnd;
    return nullptr;
  }
}

void HitTest(HWND hwnd, TreeState* s, TVHITTESTINFO* hit)
{
  hit->hItem = nullptr;
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT pt = hit->pt;
  UINT flags = 0;
  // A point outside may set two flags, such as above and to the left, and then hits no item.
  if (pt.y < rc.top)
    flags |= TVHT_ABOVE;
  if (pt.y >= rc.bottom)
    flags |= TVHT_BELOW;
  if (pt.x < rc.left)
    flags |= TVHT_TOLEFT;
  if (pt.x >= rc.right)
    flags |= TVHT_TORIGHT;
  if (flags) {
    hit->flags = flags;
    return;
  }
  auto rows = Rows(s);
  // With top 2 and rows of 16, y 50 falls in row 2 + 3 = 5.
  int row = s->top + pt.y / std::max(1, s->itemHeight);
  if (row >= static_cast<int>(rows.size())) {
    hit->flags = TVHT_NOWHERE;
    return;
  }
  Node* n = rows[static_cast<size_t>(row)];
  RowLayout l = Layout(hwnd, s, n, row);
  hit->hItem = Handle(n);
  // Tested first because the button cell lies inside the indent and would be reported as such. The
  // style and level conditions are the ones Paint uses to draw a button, so they must change
  // together.
  if (pt.x >= l.button.left && pt.x < l.button.right && HasChildren(hwnd, n) && (Style(hwnd) & TVS_HASBUTTONS) &&
      (n->parent != &s->root || (Style(hwnd) & TVS_LINESATROOT)))
    hit->flags = TVHT_ONITEMBUTTON;
  else if (pt.x < l.stateBox.left)
    hit->flags = TVHT_ONITEMINDENT;
  else if (pt.x < l.stateBox.right)
    hit->flags = TVHT_ONITEMSTATEICON;
  else if (pt.x < l.image.right)
    hit->flags = TVHT_ONITEMICON;
  else if (pt.x < l.label.right)
    hit->flags = TVHT_ONITEMLABEL;
  else
    hit->flags = TVHT_ONITEMRIGHT;
}

// The check-box state image cycles 1 (clear) and 2 (checked).
void ToggleCheck(HWND hwnd, TreeState* s, Node* n)
{
  // The index of the state image is in the bits from 12 up, so 0x2000 is image 2. Whatever is not
  // 2 becomes 2, including 0.
  UINT image = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  UINT next = image == 2 ? 1 : 2;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
  (void)s;
  Redraw(hwnd);
}

LRESULT NotifySimple(HWND hwnd, UINT code)
{
  NMHDR hdr{};
  return SendNotify(hwnd, &hdr, code);
}

// The item and everything below it expanded, as far as the owner gives
// children; the owner may fill or empty items while they expand.
void ExpandAll(HWND hwnd, TreeState* s, Node* n)
{
  if (!s->live.count(n))
    return;
  Expand(hwnd, s, n, TVE_EXPAND, true);
  // The window is tested first, because s belongs to it and must not be read once the window is
  // gone.
  if (!IsWindow(hwnd) || !s->live.count(n))
    return;
  // A copy, since expanding one child may let the owner change n->kids during the loop. Each
  // pointer is checked against live when its own call starts.
  std::vector<Node*> kids;
  for (const auto& k : n->kids)
    kids.push_back(k.get());
  for (Node* k : kids)
    ExpandAll(hwnd, s, k);
}

void OnKey(HWND hwnd, TreeState* s, WPARAM vk)
{
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  SendNotify(hwnd, &kd.hdr, TVN_KEYDOWN);
  if (!IsWindow(hwnd))
    return;
  // Listed only after TVN_KEYDOWN, whose handler may have changed the tree.
  auto rows = Rows(s);
  if (rows.empty())
    return;
  Node* cur = s->selected;
  // With nothing selected this is -1, so Down goes to row 0.
  int row = cur ? RowOf(rows, cur) : -1;
  int last = static_cast<int>(rows.size()) - 1;
  int page = VisibleCount(hwnd, s);
  // Rows past either end are clamped: Down on the last row selects it again, which only scrolls it
  // into view.
  auto go = [&](int r) { Select(hwnd, s, rows[static_cast<size_t>(std::clamp(r, 0, last))], TVC_BYKEYBOARD); };
  switch (vk) {
  case VK_DOWN:
    go(row + 1);
    break;
  case VK_UP:
    go(row < 0 ? 0 : row - 1);
    break;
  case VK_HOME:
    go(0);
    break;
  case VK_END:
    go(last);
    break;
  case VK_NEXT:
    // Leaves one row in common between pages: with a page of 6, row 3 goes to row 8.
    go(row + page - 1);
    break;
  case VK_PRIOR:
    go(row - page + 1);
    break;
  case VK_LEFT:
    // Closes an open item first; on a closed or empty one it goes up to the parent, but not from
    // top level to the root.
    if (!cur)
      go(0);
    else if (Expanded(cur) && !cur->kids.empty())
      Expand(hwnd, s, cur, TVE_COLLAPSE, true);
    else if (cur->parent != &s->root)
      Select(hwnd, s, cur->parent, TVC_BYKEYBOARD);
    break;
  case VK_RIGHT:
    // The reverse of Left: the first press opens the item, the next one goes to its first child.
    if (!cur)
      go(0);
    else if (!Expanded(cur))
      Expand(hwnd, s, cur, TVE_EXPAND, true);
    else if (!cur->kids.empty())
      Select(hwnd, s, cur->kids.front().get(), TVC_BYKEYBOARD);
    break;
  case VK_ADD:
    if (cur)
      Expand(hwnd, s, cur, TVE_EXPAND, true);
    break;
  case VK_SUBTRACT:
    if (cur)
      Expand(hwnd, s, cur, TVE_COLLAPSE, true);
    break;
  case VK_MULTIPLY:
    if (cur)
      ExpandAll(hwnd, s, cur);
    break;
  case VK_SPACE:
    if (cur && CheckBoxes(hwnd))
      ToggleCheck(hwnd, s, cur);
    break;
  case VK_RETURN:
    NotifySimple(hwnd, NM_RETURN);
    break;
  default:
    break;
  }
}

void OnButtonDown(HWND hwnd, TreeState* s, LPARAM lParam)
{
  if (GetFocus() != hwnd)
    SetFocus(hwnd);
  TVHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HitTest(hwnd, s, &hit);
  Node* n = Find(s, hit.hItem);
  // A click on the button only opens or closes: no NM_CLICK is sent and the selection stays.
  if (n && (hit.flags & TVHT_ONITEMBUTTON)) {
    Expand(hwnd, s, n, TVE_TOGGLE, true);
    return;
  }
  // The parent hears of the click before the selection moves (it hit-tests
  // the point itself); a non-zero answer stops the default handling.
  if (NotifySimple(hwnd, NM_CLICK))
    return;
  // Looked up again from the handle, as the NM_CLICK handler may have deleted the item.
  n = Find(s, hit.hItem);
  if (!n)
    return;
  if ((hit.flags & TVHT_ONITEMSTATEICON) && CheckBoxes(hwnd))
    ToggleCheck(hwnd, s, n);
  // TVHT_ONITEM includes the state icon, so a click on a check box selects the item as well. A
  // click in the indent does not.
  if (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))
    Select(hwnd, s, n, TVC_BYMOUSE);
}

void OnDoubleClick(HWND hwnd, TreeState* s, LPARAM lParam)
{
  TVHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HitTest(hwnd, s, &hit);
  Node* n = Find(s, hit.hItem);
  // The second of two quick clicks arrives as a double click, so without this the button would
  // miss every other one.
  if (n && (hit.flags & TVHT_ONITEMBUTTON)) {
    Expand(hwnd, s, n, TVE_TOGGLE, true);
    return;
  }
  if (NotifySimple(hwnd, NM_DBLCLK))
    return;
  n = Find(s, hit.hItem);
  if (n && (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
    Expand(hwnd, s, n, TVE_TOGGLE, true);
}

void DrawCheck(HDC dc, const RECT& box, bool checked)
{
  // Centres the box: in a row from 0 to 16 it starts at (16 - 13) / 2 = 1.
  int y = (box.top + box.bottom - kCheckSize) / 2;
  RECT r{box.left + 1, y, box.left + 1 + kCheckSize, y + kCheckSize};
  FillSolid(dc, r, RGB(255, 255, 255));
  FrameSolid(dc, r, RGB(0, 0, 0));
  if (!checked)
    return;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  {
    // The inner block ends p before DeleteObject, since a pen must not be deleted while it is
    // selected into a DC.
    Selected p(dc, pen);
    MoveToEx(dc, r.left + 3, r.top + 6, nullptr);
    LineTo(dc, r.left + 5, r.top + 9);
    LineTo(dc, r.left + 10, r.top + 3);
  }
  DeleteObject(pen);
}

// The sideways range: as wide as the widest row of the page (the rows
// shown decide, so a long folder costs nothing until it is scrolled to).
void UpdateHorizontalBar(HWND hwnd, TreeState* s)
{
  if (Style(hwnd) & TVS_NOHSCROLL) {
    // Also drops an old offset, which could not be scrolled back without a bar.
    s->left = 0;
    return;
  }
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int clientWidth = rc.right - rc.left;
  auto rows = Rows(s);
  const int last = std::min(static_cast<int>(rows.size()), s->top + VisibleCount(hwnd, s));
  int width = 0;
  // Layout has already taken left off, so it is added back for the full width: a label ending at
  // 170 with left 30 needs 200.
  for (int row = s->top; row < last; ++row)
    width = std::max<int>(width, Layout(hwnd, s, rows[static_cast<size_t>(row)], row).label.right + s->left);
  // A width of 200 in a client area of 150 allows at most 50. When the page shown becomes
  // narrower, left shrinks with it.
  s->left = std::clamp(s->left, 0, std::max(0, width - clientWidth));
  SCROLLINFO si{sizeof(SCROLLINFO),
                SIF_RANGE | SIF_PAGE | SIF_POS,
                0,
                std::max(0, width - 1),
                static_cast<UINT>(std::max(0, clientWidth)),
                s->left,
                0};
  SetScrollInfo(hwnd, SB_HORZ, &si, FALSE);
}

void Paint(HWND hwnd, HDC dc, TreeState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  COLORREF bk = s->bkColor == CLR_NONE ? GetSysColor(COLOR_WINDOW) : s->bkColor;
  COLORREF fg = s->textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : s->textColor;
  FillSolid(dc, rc, bk);
  SetBkMode(dc, TRANSPARENT);
  // NM_CUSTOMDRAW: the parent may draw everything, or be asked per item and
  // change an item's colours (and font) before it is drawn.
  NMTVCUSTOMDRAW whole{};
  whole.nmcd.hdc = dc;
  whole.nmcd.rc = rc;
  whole.nmcd.dwDrawStage = CDDS_PREPAINT;
  LRESULT answer = SendNotify(hwnd, &whole.nmcd.hdr, NM_CUSTOMDRAW);
  if (answer & CDRF_SKIPDEFAULT)
    return;
  const bool askItems = (answer & CDRF_NOTIFYITEMDRAW) != 0;
  auto rows = Rows(s);
  DWORD style = Style(hwnd);
  HPEN linePen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
  // Goes on until a row starts below the client area, so a partly visible last row is drawn too,
  // although VisibleCount leaves it out.
  for (int row = s->top; row < static_cast<int>(rows.size()); ++row) {
    Node* n = rows[static_cast<size_t>(row)];
    RowLayout l = Layout(hwnd, s, n, row);
    if (l.row.top >= rc.bottom)
      break;
    bool selected = n == s->selected || n == s->dropHilite;
    // Without the focus the selection shows only with TVS_SHOWSELALWAYS, while the drop target
    // shows in either case.
    bool showSel = selected && (s->focused || (style & TVS_SHOWSELALWAYS) || n == s->dropHilite);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = l.row;
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(Handle(n));
    cd.nmcd.uItemState = (showSel ? CDIS_SELECTED : 0) | (s->focused && n == s->selected ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = n->param;
    // The default colours go out with the notification, and the drawing below uses what the parent
    // left in cd.
    cd.clrText = showSel && s->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg;
    cd.clrTextBk = showSel ? (s->focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE)) : bk;
    cd.iLevel = Level(n);
    LRESULT itemAnswer = CDRF_DODEFAULT;
    // Selected before the parent is asked, so that a font it selects into the DC can be read back
    // below and used if it answers CDRF_NEWFONT.
    HGDIOBJ rowFont = SelectObject(dc, FontFor(s, n));
    if (askItems) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      itemAnswer = SendNotify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      if (!Find(s, Handle(n)))
        break;  // the parent changed the tree
      if (itemAnswer & CDRF_SKIPDEFAULT) {
        SelectObject(dc, rowFont);
        continue;
      }
    }
    HGDIOBJ itemFont = GetCurrentObject(dc, OBJ_FONT);
    SelectObject(dc, rowFont);
    bool rootLevel = n->parent == &s->root;
    int midY = (l.row.top + l.row.bottom) / 2;
    if ((style & TVS_HASLINES) && (!rootLevel || (style & TVS_LINESATROOT))) {
      Selected p(dc, linePen);
      int cx = (l.button.left + l.button.right) / 2;
      MoveToEx(dc, cx, l.row.top, nullptr);
      // Runs through to the next row when a later sibling follows and stops at the middle for the
      // last one.
      LineTo(dc, cx, Sibling(n, 1) ? l.row.bottom : midY);
      MoveToEx(dc, cx, midY, nullptr);
      LineTo(dc, l.button.right, midY);
      // Lines of the ancestors that have later siblings.
      int x = cx;
      for (Node* p2 = n->parent; p2 && p2->parent; p2 = p2->parent) {
        // Each ancestor's line is one indent further left.
        x -= s->indent;
        if (p2->parent == &s->root && !(style & TVS_LINESATROOT))
          break;
        if (Sibling(p2, 1)) {
          MoveToEx(dc, x, l.row.top, nullptr);
          LineTo(dc, x, l.row.bottom);
        }
      }
    }
    if ((style & TVS_HASBUTTONS) && HasChildren(hwnd, n) && (!rootLevel || (style & TVS_LINESATROOT))) {
      int cx = (l.button.left + l.button.right) / 2;
      RECT b{cx - 4, midY - 4, cx + 5, midY + 5};
      // Covers the lines drawn before it, which is why the button comes after them.
      FillSolid(dc, b, bk);
      FrameSolid(dc, b, GetSysColor(COLOR_GRAYTEXT));
      RECT minus{cx - 2, midY, cx + 3, midY + 1};
      FillSolid(dc, minus, fg);
      // A collapsed item gets the upright stroke that turns the minus into a plus.
      if (!Expanded(n)) {
        RECT plus{cx, midY - 2, cx + 1, midY + 3};
        FillSolid(dc, plus, fg);
      }
    }
    UINT stateImage = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    if (s->stateImages && stateImage > 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->stateImages, &cx, &cy);
      ImageList_Draw(s->stateImages, static_cast<int>(stateImage), dc, l.stateBox.left,
                     (l.row.top + l.row.bottom - cy) / 2, ILD_TRANSPARENT);
    } else if (CheckBoxes(hwnd) && stateImage > 0) {
      DrawCheck(dc, l.stateBox, stateImage == 2);
    }
    if (s->normal) {
      // The drop target also gets the selected image, since selected covers both here.
      int image = selected ? n->selectedImage : n->image;
      if (image == I_IMAGECALLBACK) {
        NMTVDISPINFOW info;
        AskDisplayInfo(hwnd, n, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, info, nullptr, 0);
        image = selected ? info.item.iSelectedImage : info.item.iImage;
      }
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->normal, &cx, &cy);
      // A negative index draws nothing, but Layout has still kept the room for the image.
      if (image >= 0)
        ImageList_Draw(s->normal, image, dc, l.image.left, (l.row.top + l.row.bottom - cy) / 2, ILD_TRANSPARENT);
    }
    RECT label = l.label;
    if (style & TVS_FULLROWSELECT)
      label.right = rc.right;
    // The item's colours, the parent's when it gave others.
    if (cd.clrTextBk != bk && cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE)
      FillSolid(dc, label, cd.clrTextBk);
    SetTextColor(dc, cd.clrText == CLR_DEFAULT ? fg : cd.clrText);
    Selected font(dc, (itemAnswer & CDRF_NEWFONT) ? static_cast<HFONT>(itemFont) : FontFor(s, n));
    std::u16string text = TextOf(hwnd, n);
    RECT tr = label;
    tr.left += 2;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (s->focused && n == s->selected)
      DrawFocusRect(dc, &label);
    if (askItems && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      SendNotify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      // The post-paint handler may have deleted items too, and the remaining pointers in rows
      // could then be dead.
      if (!Find(s, Handle(n)))
        break;
    }
  }
  DeleteObject(linePen);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    whole.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(hwnd, &whole.nmcd.hdr, NM_CUSTOMDRAW);
  }
}

LRESULT GetItem(HWND hwnd, TreeState* s, TVITEMW* item)
{
  if (!item)
    return FALSE;
  Node* n = Find(s, item->hItem);
  if (!n)
    return FALSE;
  UINT mask = item->mask;
  if (mask & TVIF_TEXT) {
    std::u16string text = TextOf(hwnd, n);
    // The text goes into the caller's buffer and is limited by cchTextMax; without a buffer
    // nothing is copied.
    if (item->pszText && item->cchTextMax > 0)
      CopyOut(text, item->pszText, static_cast<size_t>(item->cchTextMax));
  }
  if (mask & TVIF_IMAGE)
    item->iImage = n->image;
  if (mask & TVIF_SELECTEDIMAGE)
    item->iSelectedImage = n->selectedImage;
  if (mask & TVIF_PARAM)
    item->lParam = n->param;
  if (mask & TVIF_STATE)
    item->state = n->state & item->stateMask;
  if (mask & TVIF_CHILDREN) {
    if (n->childrenGiven && n->children == I_CHILDRENCALLBACK) {
      NMTVDISPINFOW info;
      AskDisplayInfo(hwnd, n, TVIF_CHILDREN, info, nullptr, 0);
      item->cChildren = info.item.cChildren;
    } else {
      // Without a count from the parent the answer is only whether there are kids: three of them
      // give 1.
      item->cChildren = n->childrenGiven ? n->children : (n->kids.empty() ? 0 : 1);
    }
  }
  return TRUE;
}

// Counts everything below n, collapsed branches included, but not n itself.
int CountAll(const Node* n)
{
  int count = 0;
  for (const auto& k : n->kids)
    count += 1 + CountAll(k.get());
  return count;
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Attached before the lookup below, so that WM_NCCREATE already finds its state.
  if (msg == WM_NCCREATE)
    AttachState<TreeState>(hwnd);
  TreeState* s = StateOf<TreeState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE:
    ComputeItemHeight(s);
    MakeBoldFont(s);
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_DESTROY:
    // Items go while the window still exists, so the parent can be told of each; the state itself
    // stays until WM_NCDESTROY.
    DeleteAll(hwnd, s);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    if (s->bold)
      DeleteObject(s->bold);
    DetachState<TreeState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE:
    // Asks a dialog to leave the arrows and characters to the control, as OnKey needs them.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SIZE:
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    // Only WM_PRINTCLIENT brings a DC in wParam.
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    ComputeItemHeight(s);
    MakeBoldFont(s);
    UpdateScrollBar(hwnd, s);
    if (LOWORD(lParam))
      Redraw(hwnd);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETFOCUS:
    s->focused = true;
    Redraw(hwnd);
    NotifySimple(hwnd, NM_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    Redraw(hwnd);
    NotifySimple(hwnd, NM_KILLFOCUS);
    return 0;
  case WM_KEYDOWN:
    OnKey(hwnd, s, wParam);
    return 0;
  case WM_LBUTTONDOWN:
    OnButtonDown(hwnd, s, lParam);
    return 0;
  case WM_LBUTTONDBLCLK:
    OnDoubleClick(hwnd, s, lParam);
    return 0;
  case WM_RBUTTONDOWN:
    NotifySimple(hwnd, NM_RCLICK);
    return 0;
  case WM_VSCROLL: {
    int page = VisibleCount(hwnd, s);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
      // The cases below move top without checking it; Changed clamps it afterwards.
      s->top -= 1;
      break;
    case SB_LINEDOWN:
      s->top += 1;
      break;
    case SB_PAGEUP:
      s->top -= page;
      break;
    case SB_PAGEDOWN:
      s->top += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      s->top = static_cast<int16_t>(HIWORD(wParam));
      break;
    case SB_TOP:
      s->top = 0;
      break;
    case SB_BOTTOM:
      // Deliberately too far when rows do not all fit: the clamp in Changed turns it into the
      // start of the last page.
      s->top = CountAll(&s->root);
      break;
    default:
      break;
    }
    Changed(hwnd, s);
    return 0;
  }
  case WM_HSCROLL: {
    RECT rc;
    GetClientRect(hwnd, &rc);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
      s->left -= s->indent;
      break;
    case SB_LINERIGHT:
      s->left += s->indent;
      break;
    case SB_PAGELEFT:
      s->left -= rc.right - rc.left;
      break;
    case SB_PAGERIGHT:
      s->left += rc.right - rc.left;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      s->left = static_cast<int16_t>(HIWORD(wParam));
      break;
    case SB_LEFT:
      s->left = 0;
      break;
    default:
      break;
    }
    Changed(hwnd, s);
    return 0;
  }
  case WM_MOUSEWHEEL:
    // Three rows for each full notch: a delta of 120 moves up by 3, and 60 by 180 / 120 = 1.
    s->top -= 3 * static_cast<int16_t>(HIWORD(wParam)) / WHEEL_DELTA;
    Changed(hwnd, s);
    return 0;

  case TVM_INSERTITEMW:
    return Insert(hwnd, s, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
  case TVM_DELETEITEM: {
    auto h = reinterpret_cast<HTREEITEM>(lParam);
    if (!h || h == TVI_ROOT) {
      DeleteAll(hwnd, s);
      return TRUE;
    }
    Node* n = Find(s, h);
    if (!n)
      return FALSE;
    Delete(hwnd, s, n);
    return TRUE;
  }
  case TVM_GETITEMW:
    return GetItem(hwnd, s, reinterpret_cast<TVITEMW*>(lParam));
  case TVM_SETITEMW: {
    auto* item = reinterpret_cast<const TVITEMW*>(lParam);
    Node* n = item ? Find(s, item->hItem) : nullptr;
    if (!n)
      return FALSE;
    ApplyItem(s, n, *item);
    Changed(hwnd, s);
    return TRUE;
  }
  case TVM_GETITEMSTATE: {
    Node* n = Find(s, reinterpret_cast<HTREEITEM>(wParam));
    return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
  }
  case TVM_GETNEXTITEM:
    return reinterpret_cast<LRESULT>(
        Handle(NextItem(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam))));
  case TVM_EXPAND: {
    Node* n = Find(s, reinterpret_cast<HTREEITEM>(lParam));
    return n ? Expand(hwnd, s, n, static_cast<UINT>(wParam), false) : FALSE;
  }
  case TVM_SELECTITEM: {
    auto h = reinterpret_cast<HTREEITEM>(lParam);
    Node* n = Find(s, h);
    // A null handle is let through to clear the selection or the drop target; a handle that is not
    // live is refused.
    if (h && !n)
      return FALSE;
    switch (wParam) {
    case TVGN_CARET:
      return Select(hwnd, s, n, TVC_UNKNOWN);
    case TVGN_DROPHILITE:
      s->dropHilite = n;
      Redraw(hwnd);
      return TRUE;
    case TVGN_FIRSTVISIBLE: {
      if (!n)
        return FALSE;
      // Opens the ancestors first, or RowOf would return -1 for a hidden item.
      for (Node* p = n->parent; p && p->parent; p = p->parent)
        p->state |= TVIS_EXPANDED;
      // Clamped by Changed, so an item near the end may land further down than the first row.
      s->top = RowOf(Rows(s), n);
      Changed(hwnd, s);
      return TRUE;
    }
    default:
      return FALSE;
    }
  }
  case TVM_ENSUREVISIBLE: {
    Node* n = Find(s, reinterpret_cast<HTREEITEM>(lParam));
    if (!n)
      return FALSE;
    for (Node* p = n->parent; p && p->parent; p = p->parent)
      if (!Expanded(p))
        Expand(hwnd, s, p, TVE_EXPAND, false);
    // If the parent refused to open an ancestor, the row is -1 and nothing scrolls.
    ScrollToRow(hwnd, s, RowOf(Rows(s), n));
    return TRUE;
  }
  case TVM_HITTEST: {
    auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
    if (!hit)
      return 0;
    HitTest(hwnd, s, hit);
    return reinterpret_cast<LRESULT>(hit->hItem);
  }
  case TVM_GETITEMRECT: {
    auto* rc = reinterpret_cast<RECT*>(lParam);
    if (!rc)
      return FALSE;
    HTREEITEM h;
    // The caller puts the handle into the first bytes of the RECT that takes the answer, so it
    // must be read before the RECT is written.
    std::memcpy(&h, rc, sizeof(h));
    Node* n = Find(s, h);
    if (!n)
      return FALSE;
    int row = RowOf(Rows(s), n);
    if (row < 0)
      return FALSE;
    RowLayout l = Layout(hwnd, s, n, row);
    *rc = wParam ? l.label : l.row;
    return TRUE;
  }
  case TVM_GETCOUNT:
    return CountAll(&s->root);
  case TVM_GETVISIBLECOUNT:
    return VisibleCount(hwnd, s);
  case TVM_SETIMAGELIST: {
    HIMAGELIST& slot = wParam == TVSIL_STATE ? s->stateImages : s->normal;
    // Leaves before slot is written, so an unknown type does not replace the normal list.
    if (wParam != TVSIL_STATE && wParam != TVSIL_NORMAL)
      return 0;
    // The old list goes back to the caller and is not destroyed here.
    HIMAGELIST old = slot;
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    ComputeItemHeight(s);
    Changed(hwnd, s);
    return reinterpret_cast<LRESULT>(old);
  }
  case TVM_GETIMAGELIST:
    if (wParam == TVSIL_STATE)
      return reinterpret_cast<LRESULT>(s->stateImages);
    if (wParam == TVSIL_NORMAL)
      return reinterpret_cast<LRESULT>(s->normal);
    return 0;
  case TVM_GETINDENT:
    return s->indent;
  case TVM_SETINDENT:
    s->indent = std::max(static_cast<int>(wParam), 8);
    Redraw(hwnd);
    return 0;
  case TVM_GETITEMHEIGHT:
    return s->itemHeight;
  case TVM_SETITEMHEIGHT: {
    int old = s->itemHeight;
    // Read as signed 16 bits, so 0xFFFF is -1 and returns to the computed height; 0 and other
    // negative values change nothing.
    int h = static_cast<int>(static_cast<int16_t>(LOWORD(wParam)));
    if (h == -1)
      ComputeItemHeight(s);
    else if (h > 0)
      s->itemHeight = h;
    Changed(hwnd, s);
    return old;
  }
  case TVM_SETBKCOLOR: {
    COLORREF old = s->bkColor;
    s->bkColor = static_cast<COLORREF>(lParam);
    Redraw(hwnd);
    // A colour that was not set is reported as 0xFFFFFFFF.
    return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
  }
  case TVM_SETTEXTCOLOR: {
    COLORREF old = s->textColor;
    s->textColor = static_cast<COLORREF>(lParam);
    Redraw(hwnd);
    return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
  }
  case TVM_GETBKCOLOR:
    return static_cast<LRESULT>(s->bkColor == CLR_NONE ? static_cast<COLORREF>(-1) : s->bkColor);
  case TVM_GETTEXTCOLOR:
    return static_cast<LRESULT>(s->textColor == CLR_NONE ? static_cast<COLORREF>(-1) : s->textColor);
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
