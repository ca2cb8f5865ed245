/*
 * Wraps the Win32 tree-view control and pairs the items in the window with node objects that the
 * program holds. TTreeNodes owns these objects in a map keyed by item handle, while order and
 * nesting live in the window and are asked for by message. When the window is destroyed, Park
 * takes the nodes out in tree order, and Unpark puts the same objects into the next window, so
 * node pointers outlast a window. TTreeView adds multiple selection as a list of its own beside
 * the window's single caret, and turns the window's notifications into events.
 */
#include "vcl/TTreeView.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TCustomImageList.h"

#include "CommonControls.h"

namespace vcl {

namespace {

HTREEITEM Next(HWND h, UINT code, HTREEITEM item)
{
  return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

// ---------------------------------------------------------------- node

TTreeNode::TTreeNode(TTreeNodes* Owner, HTREEITEM Item) : owner_(Owner), item_(Item) {}

TTreeView* TTreeNode::TreeView() const { return owner_->Owner(); }

// The mask tells the window which fields to read, so the others can be filled in without effect.
// With no window the value stays in the node's fields, from which Unpark builds the item later.
void TTreeNode::SendItem(UINT mask)
{
  TTreeView* tv = TreeView();
  if (!tv->HandleAllocated())
    return;
  std::u16string text = text_.c_str();
  TVITEMW item{};
  item.mask = mask | TVIF_HANDLE;
  item.hItem = item_;
  item.pszText = text.data();
  item.iImage = imageIndex_;
  item.iSelectedImage = selectedIndex_;
  SendMessageW(tv->Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const UnicodeString& Value)
{
  text_ = Value;
  SendItem(TVIF_TEXT);
}

void TTreeNode::SetImageIndex(int Value)
{
  imageIndex_ = Value;
  SendItem(TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(int Value)
{
  selectedIndex_ = Value;
  SendItem(TVIF_SELECTEDIMAGE);
}

TTreeNode* TTreeNode::Parent() const { return owner_->FindNode(Next(TreeView()->Handle(), TVGN_PARENT, item_)); }

TTreeNode* TTreeNode::GetFirstChild() const { return owner_->FindNode(Next(TreeView()->Handle(), TVGN_CHILD, item_)); }

TTreeNode* TTreeNode::GetNextSibling() const { return owner_->FindNode(Next(TreeView()->Handle(), TVGN_NEXT, item_)); }

TTreeNode* TTreeNode::GetPrevSibling() const
{
  return owner_->FindNode(Next(TreeView()->Handle(), TVGN_PREVIOUS, item_));
}

// Walks in preorder: first child, else next sibling, else the next sibling of the nearest ancestor
// that has one. For A with children B and C, followed by D, the steps are A, B, C, D. Collapsed
// branches are walked too, because expansion plays no part.
TTreeNode* TTreeNode::GetNext() const
{
  if (TTreeNode* child = GetFirstChild())
    return child;
  for (const TTreeNode* n = this; n; n = n->Parent())
    if (TTreeNode* sibling = n->GetNextSibling())
      return sibling;
  return nullptr;
}

int TTreeNode::Count() const
{
  int n = 0;
  for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling())
    ++n;
  return n;
}

// A negative Index matches no i, so the whole chain is walked and the error is thrown, as for an
// index that is too large.
TTreeNode* TTreeNode::Item(int Index) const
{
  int i = 0;
  for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling(), ++i)
    if (i == Index)
      return c;
  throw EListError(Format(u"List index out of bounds (%d)", Index));
}

int TTreeNode::Index() const
{
  int i = 0;
  for (TTreeNode* p = GetPrevSibling(); p; p = p->GetPrevSibling())
    ++i;
  return i;
}

int TTreeNode::Level() const
{
  int level = 0;
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    ++level;
  return level;
}

bool TTreeNode::Expanded() const
{
  return (SendMessageW(TreeView()->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

void TTreeNode::SetExpanded(bool Value)
{
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool Recurse)
{
  SendMessageW(TreeView()->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling())
      c->Expand(true);
}

// Closes from the bottom up, so the inner nodes are already closed when this one is opened again.
// Without Recurse they keep their own state.
void TTreeNode::Collapse(bool Recurse)
{
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->GetNextSibling())
      c->Collapse(true);
  SendMessageW(TreeView()->Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
}

bool TTreeNode::Selected() const { return TreeView()->IsSelected(this); }

void TTreeNode::SetSelected(bool Value)
{
  TTreeView* tv = TreeView();
  // Needed because the Ctrl path below toggles: asking for the state the node already has would
  // flip it.
  if (Value == Selected())
    return;
  if (tv->MultiSelect()) {
    // Added to (or taken from) the selection, as a Ctrl+click does.
    tv->Select(this, TShiftState{ssCtrl});
  } else {
    tv->SetSelected(Value ? this : nullptr);
  }
}

bool TTreeNode::Focused() const { return Next(TreeView()->Handle(), TVGN_CARET, nullptr) == item_; }

TRect TTreeNode::DisplayRect(bool TextOnly) const
{
  RECT r{};
  // TVM_GETITEMRECT expects the item handle at the start of the RECT that it will overwrite. On
  // 64-bit its 8 bytes fill left and top, hence the memcpy instead of an assignment to one field.
  HTREEITEM h = item_;
  std::memcpy(&r, &h, sizeof(h));
  // The message fails for an item in a collapsed branch; PaintMultiSelection skips a node with an
  // empty rectangle.
  if (!SendMessageW(TreeView()->Handle(), TVM_GETITEMRECT, TextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r)))
    return TRect();
  return TRect(r);
}

void TTreeNode::Delete() { owner_->Delete(this); }

// --------------------------------------------------------------- nodes

TTreeNodes::~TTreeNodes() = default;

// Null and unknown handles both give nullptr, so callers can pass a message result straight in.
TTreeNode* TTreeNodes::FindNode(HTREEITEM Item) const
{
  if (!Item)
    return nullptr;
  auto it = nodes_.find(Item);
  return it == nodes_.end() ? nullptr : it->second.get();
}

// nodes_ is empty while the nodes are parked, hence the test of both lists. Asking for Handle()
// then makes the window, whose CreateWnd unparks the nodes before the root is looked up. With no
// nodes at all, no window is made for the question.
TTreeNode* TTreeNodes::GetFirstNode() const
{
  if (nodes_.empty() && parked_.empty())
    return nullptr;
  return FindNode(Next(owner_->Handle(), TVGN_ROOT, nullptr));
}

// Index counts in GetNext order over the whole tree, children included. A call walks from the
// first node, so a loop over all indexes takes quadratic time; stepping with GetNext is cheaper.
TTreeNode* TTreeNodes::Item(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  TTreeNode* n = GetFirstNode();
  for (int i = 0; i < Index && n; ++i)
    n = n->GetNext();
  return n;
}

// The common end of the Add and Insert methods: makes the window item, then the object, and files
// the object under the item's handle. Nothing is stored if the window refuses the item. The map
// owns the node, and the returned pointer is good until the node is deleted or forgotten.
TTreeNode* TTreeNodes::InsertNode(HTREEITEM Parent, HTREEITEM After, const UnicodeString& S, void* Ptr)
{
  HWND h = owner_->Handle();
  std::u16string text = S.c_str();
  TVINSERTSTRUCTW tis{};
  tis.hParent = Parent ? Parent : TVI_ROOT;
  tis.hInsertAfter = After;
  tis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tis.item.pszText = text.data();
  tis.item.iImage = -1;
  tis.item.iSelectedImage = -1;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
  if (!item)
    throw EOutOfResources(u"Failed to create tree node");
  auto node = std::make_unique<TTreeNode>(this, item);
  node->text_ = S;
  node->data_ = Ptr;
  TTreeNode* result = node.get();
  nodes_[item] = std::move(node);
  return result;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const UnicodeString& S) { return AddObject(Sibling, S, nullptr); }

// Sibling only names the level: the new node goes last among its siblings, not next to it. A null
// Sibling means the top level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const UnicodeString& S, void* Ptr)
{
  TTreeNode* parent = Sibling ? Sibling->Parent() : nullptr;
  return InsertNode(parent ? parent->ItemId() : nullptr, TVI_LAST, S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const UnicodeString& S)
{
  TTreeNode* parent = Sibling ? Sibling->Parent() : nullptr;
  return InsertNode(parent ? parent->ItemId() : nullptr, TVI_FIRST, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const UnicodeString& S)
{
  return AddChildObject(Parent, S, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const UnicodeString& S, void* Ptr)
{
  return InsertNode(Parent ? Parent->ItemId() : nullptr, TVI_LAST, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const UnicodeString& S)
{
  return InsertNode(Parent ? Parent->ItemId() : nullptr, TVI_FIRST, S, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const UnicodeString& S) { return InsertObject(Sibling, S, nullptr); }

// The window wants the item to insert after, so inserting before Sibling means after its
// predecessor, or TVI_FIRST when it has none. With B and C in place and C as Sibling, the new item
// goes after B.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const UnicodeString& S, void* Ptr)
{
  if (!Sibling)
    return AddObject(nullptr, S, Ptr);
  TTreeNode* parent = Sibling->Parent();
  TTreeNode* before = Sibling->GetPrevSibling();
  return InsertNode(parent ? parent->ItemId() : nullptr, before ? before->ItemId() : TVI_FIRST, S, Ptr);
}

// NodeGoing is called while the nodes still have their items, so an OnDeletion handler can read
// them. The map entries go last: deleting the item can send selection notifications, and WndProc
// looks their nodes up with FindNode.
void TTreeNodes::Delete(TTreeNode* Node)
{
  if (!Node || Node->owner_ != this)
    return;
  // The branch, children first, each told before it goes.
  std::vector<TTreeNode*> branch;
  // A node is added after its children: for A with children B and C the branch is B, C, A.
  std::function<void(TTreeNode*)> collect = [&](TTreeNode* n) {
    for (TTreeNode* c = n->GetFirstChild(); c; c = c->GetNextSibling())
      collect(c);
    branch.push_back(n);
  };
  collect(Node);
  for (TTreeNode* n : branch)
    owner_->NodeGoing(n);
  HTREEITEM item = Node->ItemId();
  SendMessageW(owner_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  for (TTreeNode* n : branch)
    nodes_.erase(n->ItemId());
}

void TTreeNodes::Clear()
{
  if (nodes_.empty())
    return;
  while (TTreeNode* n = GetFirstNode())
    Delete(n);
  // Whatever the window no longer knows.
  for (auto& [item, node] : nodes_)
    owner_->NodeGoing(node.get());
  nodes_.clear();
}

// Drops the objects without telling the window and without raising OnDeletion.
void TTreeNodes::Forget()
{
  nodes_.clear();
  parked_.clear();
  parkedCaret_ = nullptr;
}

// Moves the nodes out of the map in preorder, with their parent and expanded state, before the
// window loses its items. It can run twice for one window (DestroyWnd, then WM_DESTROY); the
// second call finds nodes_ empty and leaves the parked list and caret as they are.
void TTreeNodes::Park()
{
  if (nodes_.empty())
    return;
  parkedCaret_ = owner_->Selected();
  std::vector<TTreeNode*> walk;
  std::vector<Parked> order;
  // This walk must finish before the next loop empties the map, because GetNext and Parent find
  // their nodes through it.
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) {
    walk.push_back(n);
    order.push_back(Parked{nullptr, n->Parent(), n->Expanded()});
  }
  for (size_t i = 0; i < walk.size(); ++i) {
    order[i].node = std::move(nodes_[walk[i]->ItemId()]);
    nodes_.erase(walk[i]->ItemId());
  }
  // Whatever the window could not list any more goes to the top level.
  for (auto& [item, node] : nodes_)
    order.push_back(Parked{std::move(node), nullptr, false});
  nodes_.clear();
  parked_ = std::move(order);
}

// Rebuilds items for the parked objects, which keep their address but get new handles. In preorder
// a parent comes before its children, so p.parent->ItemId() is already the new handle when a child
// needs it, and TVI_LAST restores the order among siblings.
void TTreeNodes::Unpark()
{
  if (parked_.empty())
    return;
  std::vector<Parked> order = std::move(parked_);
  parked_.clear();
  HWND h = owner_->Handle();
  std::vector<TTreeNode*> expanded;
  for (Parked& p : order) {
    TTreeNode* n = p.node.get();
    std::u16string text = n->text_.c_str();
    TVINSERTSTRUCTW tis{};
    tis.hParent = p.parent ? p.parent->ItemId() : TVI_ROOT;
    tis.hInsertAfter = TVI_LAST;
    tis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tis.item.pszText = text.data();
    tis.item.iImage = n->imageIndex_;
    tis.item.iSelectedImage = n->selectedIndex_;
    n->item_ = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
    if (p.expanded)
      expanded.push_back(n);
    nodes_[n->item_] = std::move(p.node);
  }
  // Expanded once their children are in.
  for (TTreeNode* n : expanded)
    SendMessageW(h, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->ItemId()));
  TTreeNode* caret = parkedCaret_;
  parkedCaret_ = nullptr;
  if (caret)
    SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(caret->ItemId()));
}

// Calls nest: the outermost takes the counter from 0 to 1 and stops redrawing, inner ones only
// count. EndUpdate turns drawing back on when the counter returns to 0, and repaints what was not
// drawn meanwhile.
void TTreeNodes::BeginUpdate()
{
  if (updating_++ == 0 && owner_->HandleAllocated())
    SendMessageW(owner_->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate()
{
  if (updating_ > 0 && --updating_ == 0 && owner_->HandleAllocated()) {
    SendMessageW(owner_->Handle(), WM_SETREDRAW, TRUE, 0);
    owner_->Invalidate();
  }
}

// ---------------------------------------------------------------- view

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), items_(this)
{
  NeedCommonControls(ICC_TREEVIEW_CLASSES);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
}

// destroying_ is set first, so that WM_DESTROY no longer parks nodes and NodeGoing raises no event
// for a view that is going away.
TTreeView::~TTreeView()
{
  destroying_ = true;
  if (images_)
    images_->RemoveFreeNotification(this);
  selections_.clear();
  anchor_ = nullptr;
  // The nodes go with the object; the window's items need no telling.
  items_.Forget();
}

// The base fills in the common styles; CreateSubClass then brings in the system's tree-view class,
// whose procedure does the real work. StyleChanged calls this too, for a window that already
// exists.
void TTreeView::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, WC_TREEVIEWW);
  if (showLines_)
    Params.Style |= TVS_HASLINES;
  if (showRoot_)
    Params.Style |= TVS_LINESATROOT;
  if (showButtons_)
    Params.Style |= TVS_HASBUTTONS;
  if (!readOnly_)
    Params.Style |= TVS_EDITLABELS;
  if (!hideSelection_)
    Params.Style |= TVS_SHOWSELALWAYS;
  if (rowSelect_)
    Params.Style |= TVS_FULLROWSELECT;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::CreateWnd()
{
  TWinControl::CreateWnd();
  SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
  if (images_)
    SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
  items_.Unpark();
}

void TTreeView::DestroyWnd()
{
  // The items live in the window: they are kept for the next one.
  if (!destroying_)
    items_.Park();
  TWinControl::DestroyWnd();
}

// Writing GWL_STYLE replaces the whole style word, so the bits are worked out again through
// CreateParams instead of being patched singly. Without a window nothing is needed: CreateParams
// reads the fields when one is made.
void TTreeView::StyleChanged()
{
  if (!HandleAllocated())
    return;
  TCreateParams params;
  CreateParams(params);
  // The window reads its style as it draws: no new window (the items stay).
  SetWindowLongPtrW(Handle(), GWL_STYLE, static_cast<LONG_PTR>(params.Style | WS_CHILD | (Visible() ? WS_VISIBLE : 0)));
  Invalidate();
}

void TTreeView::SetReadOnly(bool Value)
{
  readOnly_ = Value;
  StyleChanged();
}

void TTreeView::SetShowLines(bool Value)
{
  showLines_ = Value;
  StyleChanged();
}

void TTreeView::SetShowRoot(bool Value)
{
  showRoot_ = Value;
  StyleChanged();
}

void TTreeView::SetShowButtons(bool Value)
{
  showButtons_ = Value;
  StyleChanged();
}

void TTreeView::SetHideSelection(bool Value)
{
  hideSelection_ = Value;
  StyleChanged();
}

void TTreeView::SetRowSelect(bool Value)
{
  rowSelect_ = Value;
  StyleChanged();
}

void TTreeView::SetIndent(int Value)
{
  indent_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(Value), 0);
}

// The free notification leads to Notification when the image list goes, which clears images_
// before it can dangle.
void TTreeView::SetImages(TCustomImageList* Value)
{
  if (Value == images_)
    return;
  if (images_)
    images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_)
    images_->FreeNotification(this);
  if (HandleAllocated())
    SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL,
                 reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
}

void TTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) {
    images_ = nullptr;
    if (HandleAllocated() && !destroying_)
      SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  }
}

// The event runs first, with the node still intact. Then the node is taken out of selections_ and
// anchor_, which hold plain pointers and would dangle once it is freed.
void TTreeView::NodeGoing(TTreeNode* Node)
{
  if (!destroying_ && OnDeletion)
    OnDeletion(this, Node);
  selections_.erase(std::remove(selections_.begin(), selections_.end(), Node), selections_.end());
  if (anchor_ == Node)
    anchor_ = nullptr;
}

// Gives the caret node. In multiple selection it need not be among the selected ones, for example
// after a Ctrl+click has taken it out.
TTreeNode* TTreeView::Selected()
{
  if (!HandleAllocated())
    return nullptr;
  return items_.FindNode(Next(Handle(), TVGN_CARET, nullptr));
}

// Null clears the selection, and a node of another tree is ignored. In multiple selection, a node
// that is already selected keeps the set and just gets the caret; another node replaces the set.
void TTreeView::SetSelected(TTreeNode* Node)
{
  if (!Node) {
    ClearSelection();
    return;
  }
  if (Node->Owner() != &items_)
    return;
  if (multiSelect_) {
    if (!IsSelected(Node)) {
      selections_.assign(1, Node);
      anchor_ = Node;
    }
    // TVM_SELECTITEM sends TVN_SELCHANGEDW before it returns. selecting_ tells that handler that
    // the list is already right, so it does not cut it down to the caret node.
    selecting_ = true;
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node->ItemId()));
    selecting_ = false;
    Invalidate();
    return;
  }
  SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node->ItemId()));
}

void TTreeView::SetMultiSelect(bool Value)
{
  if (Value == multiSelect_)
    return;
  multiSelect_ = Value;
  selections_.clear();
  if (Value)
    if (TTreeNode* caret = Selected())
      selections_.push_back(caret);
  Invalidate();
}

bool TTreeView::IsSelected(const TTreeNode* Node) const
{
  if (!Node)
    return false;
  if (multiSelect_)
    return std::find(selections_.begin(), selections_.end(), Node) != selections_.end();
  return const_cast<TTreeView*>(this)->Selected() == Node;
}

int TTreeView::SelectionCount()
{
  if (multiSelect_)
    return static_cast<int>(selections_.size());
  return Selected() ? 1 : 0;
}

// In multiple selection the index follows the order of selections_, that is, the order of picking
// and not that on screen.
TTreeNode* TTreeView::Selections(int Index)
{
  if (Index < 0 || Index >= SelectionCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return multiSelect_ ? selections_[static_cast<size_t>(Index)] : Selected();
}

void TTreeView::ClearSelection()
{
  selections_.clear();
  anchor_ = nullptr;
  if (HandleAllocated()) {
    selecting_ = true;
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, 0);
    selecting_ = false;
  }
  Invalidate();
}

// Gives the nodes from First to Last inclusive, in that direction: with A, B, C, D shown, First D
// and Last B give D, C, B. If either lies in a collapsed branch it is not among the shown nodes,
// and the result is Last alone.
std::vector<TTreeNode*> TTreeView::Range(TTreeNode* First, TTreeNode* Last)
{
  // The shown (expanded) nodes in screen order.
  std::vector<TTreeNode*> shown;
  for (HTREEITEM h = Next(Handle(), TVGN_ROOT, nullptr); h; h = Next(Handle(), TVGN_NEXTVISIBLE, h))
    if (TTreeNode* n = items_.FindNode(h))
      shown.push_back(n);
  auto a = std::find(shown.begin(), shown.end(), First);
  auto b = std::find(shown.begin(), shown.end(), Last);
  if (a == shown.end() || b == shown.end())
    return {Last};
  std::vector<TTreeNode*> range;
  if (a <= b) {
    range.assign(a, b + 1);
  } else {
    range.assign(b, a + 1);
    std::reverse(range.begin(), range.end());
  }
  return range;
}

// Shift goes before Ctrl and needs an anchor; it leaves the anchor in place, so a second
// Shift+click stretches or shrinks the range from the same start. Ctrl toggles Node, a plain click
// selects it alone, and both make it the new anchor. A key whose style is missing from
// MultiSelectStyle falls through to the next case.
void TTreeView::Select(TTreeNode* Node, TShiftState ShiftState)
{
  if (!Node || Node->Owner() != &items_)
    return;
  if (!multiSelect_) {
    SetSelected(Node);
    return;
  }
  if (ShiftState.Contains(ssShift) && MultiSelectStyle.Contains(msShiftSelect) && anchor_) {
    // From the anchor to Node, in the order they lie from the anchor.
    selections_ = Range(anchor_, Node);
  } else if (ShiftState.Contains(ssCtrl) && MultiSelectStyle.Contains(msControlSelect)) {
    auto it = std::find(selections_.begin(), selections_.end(), Node);
    if (it != selections_.end())
      selections_.erase(it);
    else
      selections_.push_back(Node);
    anchor_ = Node;
  } else {
    selections_.assign(1, Node);
    anchor_ = Node;
  }
  selecting_ = true;
  SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node->ItemId()));
  selecting_ = false;
  Invalidate();
}

// Takes client coordinates. A hit on the indent, the expand button or the empty space beside the
// label is not TVHT_ONITEM and counts as no node.
TTreeNode* TTreeView::GetNodeAt(int X, int Y)
{
  if (!HandleAllocated())
    return nullptr;
  TVHITTESTINFO hit{};
  hit.pt = POINT{X, Y};
  SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if (!(hit.flags & TVHT_ONITEM))
    return nullptr;
  return items_.FindNode(hit.hItem);
}

TTreeNode* TTreeView::TopItem()
{
  if (!HandleAllocated())
    return nullptr;
  return items_.FindNode(Next(Handle(), TVGN_FIRSTVISIBLE, nullptr));
}

void TTreeView::FullExpand()
{
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNextSibling())
    n->Expand(true);
}

void TTreeView::FullCollapse()
{
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNextSibling())
    n->Collapse(true);
}

bool TTreeView::CanChange(TTreeNode* Node)
{
  bool allow = true;
  if (OnChanging)
    OnChanging(this, Node, allow);
  return allow;
}

void TTreeView::Change(TTreeNode* Node)
{
  if (OnChange)
    OnChange(this, Node);
}

// The window highlights only its caret node: the other selected nodes are
// drawn over its painting.
void TTreeView::PaintMultiSelection()
{
  if (!multiSelect_ || selections_.empty())
    return;
  const bool focused = Focused();
  if (!focused && hideSelection_)
    return;
  TTreeNode* caret = Selected();
  HDC dc = GetDC(Handle());
  HFONT font = Font()->Handle();
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF back = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  const COLORREF fore = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  for (TTreeNode* n : selections_) {
    // With the focus, the window has already highlighted the caret node. Without it, the caret
    // node is drawn here like the others, in the button colour.
    if (n == caret && focused)
      continue;
    TRect r = n->DisplayRect(true);
    if (r.IsEmpty())
      continue;
    RECT rc = r;
    HBRUSH brush = CreateSolidBrush(back);
    ::FillRect(dc, &rc, brush);
    DeleteObject(brush);
    SetTextColor(dc, fore);
    rc.left += 2;
    std::u16string text = n->Text().c_str();
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(Handle(), dc);
}

void TTreeView::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CN_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(Message.LParam);
    switch (hdr->code) {
    case TVN_SELCHANGINGW:
      Message.Result = CanChange(items_.FindNode(nm->itemNew.hItem)) ? 0 : 1;
      return;
    case TVN_SELCHANGEDW: {
      TTreeNode* node = items_.FindNode(nm->itemNew.hItem);
      // A move of the caret by the keyboard selects that node alone.
      if (multiSelect_ && !selecting_) {
        selections_.clear();
        if (node)
          selections_.push_back(node);
        anchor_ = node;
        Invalidate();
      }
      Change(node);
      Message.Result = 0;
      return;
    }
    // The action holds TVE_EXPAND or TVE_COLLAPSE. A handler that sets allow to false turns into
    // result 1, which leaves the branch as it is.
    case TVN_ITEMEXPANDINGW: {
      TTreeNode* node = items_.FindNode(nm->itemNew.hItem);
      bool allow = true;
      if (node) {
        const bool expanding = (nm->action & TVE_EXPAND) != 0;
        if (expanding && OnExpanding)
          OnExpanding(this, node, allow);
        if (!expanding && OnCollapsing)
          OnCollapsing(this, node, allow);
      }
      Message.Result = allow ? 0 : 1;
      return;
    }
    case TVN_ITEMEXPANDEDW: {
      TTreeNode* node = items_.FindNode(nm->itemNew.hItem);
      if (node) {
        if ((nm->action & TVE_EXPAND) && OnExpanded)
          OnExpanded(this, node);
        if ((nm->action & TVE_COLLAPSE) && OnCollapsed)
          OnCollapsed(this, node);
      }
      Message.Result = 0;
      return;
    }
    default:
      break;
    }
    break;
  }
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    if (multiSelect_) {
      TTreeNode* node = GetNodeAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      if (node) {
        TShiftState shift;
        if (Message.WParam & MK_SHIFT)
          shift << ssShift;
        if (Message.WParam & MK_CONTROL)
          shift << ssCtrl;
        // A right click on a selected node keeps the selection.
        if (Message.Msg == WM_LBUTTONDOWN || !IsSelected(node))
          Select(node, shift);
        // The list was worked out above, before the window sees the click. The flag is held over
        // the window's own handling so that its caret notification does not overwrite the list;
        // Select lowers it at its end, so it has to be raised again.
        selecting_ = true;
        try {
          TWinControl::WndProc(Message);
        } catch (...) {
          // Left raised, the flag would stop later keyboard moves from updating the selection.
          selecting_ = false;
          throw;
        }
        selecting_ = false;
        return;
      }
    }
    break;
  case WM_PAINT:
    TWinControl::WndProc(Message);
    PaintMultiSelection();
    return;
  // The items can still be read here; the base call below lets the window drop them.
  case WM_DESTROY:
    // Also when a parent's window takes this one with it.
    if (!destroying_)
      items_.Park();
    break;
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
