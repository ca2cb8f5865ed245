// The tree view over the window system's "SysTreeView32": nodes with a
// text, a data pointer and images, kept by TTreeNodes (the control's
// Items), and the selection — one node, or with MultiSelect several nodes
// in the order they were selected (Ctrl+click adds or removes one with
// msControlSelect, Shift+click takes the range from the last clicked node
// with msShiftSelect).
//
// The nodes live in the control's window, which Items makes when first
// used. Deleting a node deletes its children too; OnDeletion hears of each
// one before it goes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "vcl/TWinControl.h"
#include "win/commctrl.h"

namespace vcl {

class TTreeView;
class TTreeNodes;
class TCustomImageList;

class TTreeNode : public TPersistent {
public:
  TTreeNode(TTreeNodes* Owner, HTREEITEM Item);

  TTreeNodes* Owner() const { return owner_; }
  TTreeView* TreeView() const;
  HTREEITEM ItemId() const { return item_; }

  UnicodeString Text() const { return text_; }
  void SetText(const UnicodeString& Value);
  void* Data() const { return data_; }
  void SetData(void* Value) { data_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int Value);

  TTreeNode* Parent() const;
  int Count() const;
  TTreeNode* Item(int Index) const;
  bool HasChildren() const { return Count() > 0; }
  // The place among its siblings, and the depth (0 for a top node).
  int Index() const;
  int Level() const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node depth-first (children before siblings).
  TTreeNode* GetNext() const;

  bool Expanded() const;
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);

  // In the selection (with MultiSelect: one of the selected nodes).
  bool Selected() const;
  void SetSelected(bool Value);
  // The node with the focus (the caret).
  bool Focused() const;
  // The rectangle of the node's row, or of its text only.
  TRect DisplayRect(bool TextOnly) const;

  void Delete();

private:
  friend class TTreeNodes;
  void SendItem(UINT mask);

  TTreeNodes* owner_;
  HTREEITEM item_;
  UnicodeString text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
};

class TTreeNodes : public TPersistent {
public:
  explicit TTreeNodes(TTreeView* Owner) : owner_(Owner) {}
  ~TTreeNodes() override;

  TTreeView* Owner() const { return owner_; }
  // Every node, depth-first.
  int Count() const { return static_cast<int>(nodes_.size() + parked_.size()); }
  // The node at that place depth-first; EListError outside.
  TTreeNode* Item(int Index) const;
  TTreeNode* operator[](int Index) const { return Item(Index); }
  TTreeNode* GetFirstNode() const;

  // A new last sibling of Sibling (a new top node for null).
  TTreeNode* Add(TTreeNode* Sibling, const UnicodeString& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const UnicodeString& S, void* Ptr);
  TTreeNode* AddFirst(TTreeNode* Sibling, const UnicodeString& S);
  // A new last child of Parent (a new top node for null).
  TTreeNode* AddChild(TTreeNode* Parent, const UnicodeString& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const UnicodeString& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const UnicodeString& S);
  // A new node just before Sibling (the last top node for null).
  TTreeNode* Insert(TTreeNode* Sibling, const UnicodeString& S);
  TTreeNode* InsertObject(TTreeNode* Sibling, const UnicodeString& S, void* Ptr);

  void Delete(TTreeNode* Node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();

  // The node of a window item (null for none).
  TTreeNode* FindNode(HTREEITEM Item) const;

private:
  friend class TTreeNode;
  friend class TTreeView;
  TTreeNode* InsertNode(HTREEITEM Parent, HTREEITEM After, const UnicodeString& S, void* Ptr);
  // Forgets every node (the window's items are gone).
  void Forget();
  // The window goes but the control stays: the nodes are kept, in
  // depth-first order with their parents, and put into the next window.
  void Park();
  void Unpark();

  TTreeView* owner_;
  std::map<HTREEITEM, std::unique_ptr<TTreeNode>> nodes_;
  struct Parked {
    std::unique_ptr<TTreeNode> node;
    TTreeNode* parent;
    bool expanded;
  };
  std::vector<Parked> parked_;
  TTreeNode* parkedCaret_ = nullptr;
  int updating_ = 0;
};

enum TMultiSelectStyles { msControlSelect, msShiftSelect, msVisibleOnly, msSiblingOnly };
using TMultiSelectStyle = Set<TMultiSelectStyles>;

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

class TTreeView : public TWinControl {
public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  TTreeNodes* Items() { return &items_; }

  // The focused node (with MultiSelect: the last clicked one). Setting a
  // node with MultiSelect keeps the selection when the node is in it and
  // else makes it the only selected node; null clears the selection.
  TTreeNode* Selected();
  void SetSelected(TTreeNode* Node);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool Value);
  TMultiSelectStyle MultiSelectStyle{msControlSelect};
  // The selected nodes in the order they were selected.
  int SelectionCount();
  TTreeNode* Selections(int Index);
  void ClearSelection();
  // Selects Node as a click with these keys would.
  void Select(TTreeNode* Node, TShiftState ShiftState = TShiftState());

  // The node whose icon or text is at a client point (null when none).
  TTreeNode* GetNodeAt(int X, int Y);
  TTreeNode* TopItem();

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  int Indent() const { return indent_; }
  void SetIndent(int Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool Value);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool Value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool Value);

  void FullExpand();
  void FullCollapse();

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVChangedEvent OnDeletion;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnCollapsed;
  TTVExpandingEvent OnCollapsing;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void Change(TTreeNode* Node);
  virtual bool CanChange(TTreeNode* Node);

private:
  friend class TTreeNodes;
  friend class TTreeNode;
  bool IsSelected(const TTreeNode* Node) const;
  void NodeGoing(TTreeNode* Node);
  void PaintMultiSelection();
  void StyleChanged();
  // The nodes shown from First to Last in screen order.
  std::vector<TTreeNode*> Range(TTreeNode* First, TTreeNode* Last);

  TTreeNodes items_;
  TCustomImageList* images_ = nullptr;
  int indent_ = 19;
  bool readOnly_ = false;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool showButtons_ = true;
  bool hideSelection_ = true;
  bool rowSelect_ = false;
  bool multiSelect_ = false;
  std::vector<TTreeNode*> selections_;
  TTreeNode* anchor_ = nullptr;
  // A selection made here: the window's selection change keeps the list.
  bool selecting_ = false;
  bool destroying_ = false;
};

}  // namespace vcl
