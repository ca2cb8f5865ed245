/*
 * Shows folders and filtered files below a set of root paths in a tree and reads the disk only as
 * nodes are opened. The tree itself holds the structure: a node's path is rebuilt from its own
 * text and those of its ancestors, so these texts must stay plain path parts. Expanding a node
 * replaces its children and also looks one level further, which tells whether a subfolder can be
 * opened in turn. Selecting an existing file sends the parent a notification with the path. Roots,
 * filters and bold paths are kept beside the tree and consulted while nodes are inserted.
 */
#include "devui/FileSystemTreeCtrl.h"

#include "devui/FatalAssertion.h"
#include "devui/HandleGuard.h"
#include "devui/TreeCtrlUtils.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "FileSystemTreeCtrl";
constexpr const char16_t* kPlaceholderText = u"Dummy item";

// Redrawing off while the guard lives.
class RedrawGuard {
public:
  explicit RedrawGuard(CWnd* wnd) : wnd_(wnd)
  {
    FATAL_ASSERT(wnd);
    wnd_->SendMessage(WM_SETREDRAW, FALSE, 0);
  }
  ~RedrawGuard() { wnd_->SendMessage(WM_SETREDRAW, TRUE, 0); }
  RedrawGuard(const RedrawGuard&) = delete;
  RedrawGuard& operator=(const RedrawGuard&) = delete;

private:
  CWnd* wnd_;
};

bool IsDotEntry(const char16_t* name) { return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)); }

// Each real entry of the search, with the directory flag.
template <typename Visit>
void ForEachEntry(const CString& pattern, Visit visit)
{
  WIN32_FIND_DATAW data{};
  FindHandleGuard search(FindFirstFileW(pattern, &data));
  // A pattern that matches nothing and a folder that cannot be read look the same here: visit is
  // not called.
  if (!search.Holds())
    return;
  do {
    if (!IsDotEntry(data.cFileName))
      visit(CString(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search.Get(), &data));
}
}  // namespace

// The path becomes the text of a root node, and GetNodeForPath requires each root text it meets to
// be absolute.
RootDescriptor::RootDescriptor(int image, int selectedImage, const CString& path, int unavailableImage,
                               const CString& unavailableText)
    : image(image),
      selectedImage(selectedImage),
      path(path),
      unavailableImage(unavailableImage),
      unavailableText(unavailableText)
{
  FATAL_ASSERT(CWindowsPathUtils::IsAbsolutePath(path));
}

IMPLEMENT_DYNAMIC(CFileSystemTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CFileSystemTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDING, &CFileSystemTreeCtrl::OnItemExpanding)
ON_NOTIFY_REFLECT_EX(TVN_SELCHANGED, &CFileSystemTreeCtrl::OnSelChanged)
END_MESSAGE_MAP()

CFileSystemTreeCtrl::~CFileSystemTreeCtrl()
{
  // The control owns the list, so it must have been allocated with new and must not be deleted by
  // the caller.
  if (ownedImageList != nullptr) {
    ownedImageList->DeleteImageList();
    delete ownedImageList;
  }
}

void CFileSystemTreeCtrl::SetImageList(CImageList* imageList)
{
  // Passing the list already in use keeps it alive; any other value, null included, first destroys
  // the old list.
  if (ownedImageList != nullptr && ownedImageList != imageList) {
    ownedImageList->DeleteImageList();
    delete ownedImageList;
  }
  ownedImageList = imageList;
  CTreeCtrl::SetImageList(imageList, TVSIL_NORMAL);
}

HTREEITEM CFileSystemTreeCtrl::InsertChild(HTREEITEM parent, const CString& text, int image, int selectedImage)
{
  return InsertItem(text, image, selectedImage, parent, TVI_LAST);
}

void CFileSystemTreeCtrl::SetRoots(const std::vector<RootDescriptor>& newRoots)
{
  DeleteAllItems();
  roots = newRoots;
  for (const RootDescriptor& root : roots) {
    const CString& path = root.path;
    FATAL_ASSERT(path.GetLength() != 0);
    // A missing root stays visible, with the descriptor's unavailable text as its child.
    if (!CWindowsPathUtils::IsExistentDirectory(path)) {
      InsertUnavailableRoot(root);
      continue;
    }
    HTREEITEM item = InsertChild(TVI_ROOT, path, root.image, root.selectedImage);
    // A node without children offers nothing to expand. This child makes the root expandable
    // without reading the disk; the first expansion replaces it in PopulateNode.
    InsertItem(kPlaceholderText, item, TVI_LAST);
    MarkIfBold(item);
  }
}

// Nodes already shown were chosen by the old filters, so the whole tree is rebuilt from the stored
// roots and comes back collapsed.
void CFileSystemTreeCtrl::SetFilters(const std::vector<FileFilter>& newFilters)
{
  filters = newFilters;
  DeleteAllItems();
  const std::vector<RootDescriptor> current = roots;
  SetRoots(current);
}

void CFileSystemTreeCtrl::InsertUnavailableRoot(const RootDescriptor& descriptor)
{
  HTREEITEM item = InsertChild(TVI_ROOT, descriptor.path, descriptor.image, descriptor.image);
  InsertChild(item, descriptor.unavailableText, descriptor.unavailableImage, descriptor.unavailableImage);
}

// Walks from the item up to its root and puts each parent's text in front. A file a.txt in Logs
// under the root C:\Data first gives C:\Data/Logs/a.txt, and the separators are normalized
// afterwards. A null item gives an empty path, which GetSelectedPath returns when nothing is
// selected.
CString CFileSystemTreeCtrl::GetPathForNode(HTREEITEM item) const
{
  if (item == nullptr)
    return CString();
  HTREEITEM currentNode = item;
  FATAL_ASSERT_TEXT(GetItemText(currentNode) != CString(), "GetItemText( currentNode ) != _T(\"\")");
  CString path = GetItemText(currentNode);
  for (currentNode = GetParentItem(currentNode); currentNode != nullptr; currentNode = GetParentItem(currentNode)) {
    FATAL_ASSERT_TEXT(GetItemText(currentNode) != CString(), "GetItemText( currentNode ) != _T(\"\")");
    path = GetItemText(currentNode) + u"/" + path;
  }
  return CWindowsPathUtils::RemoveTrailingSeparator(CWindowsPathUtils::NormalizeSeparators(path));
}

// Descends one level per component by exact text comparison. No components at all yields
// parentItem itself; one missing level yields null.
HTREEITEM CFileSystemTreeCtrl::FindChildByComponents(HTREEITEM parentItem, const std::vector<CString>& components) const
{
  FATAL_ASSERT(parentItem);
  HTREEITEM current = parentItem;
  for (const CString& component : components) {
    HTREEITEM child = GetChildItem(current);
    while (child != nullptr && GetItemText(child) != component)
      child = GetNextSiblingItem(child);
    if (child == nullptr)
      return nullptr;
    current = child;
  }
  return current;
}

// Finds only nodes already inserted, so a path that exists on disk but lies under an unopened
// folder can give null. The first root whose text begins the path decides; later roots are not
// tried.
HTREEITEM CFileSystemTreeCtrl::GetNodeForPath(const CString& path) const
{
  FATAL_ASSERT(CWindowsPathUtils::IsAbsolutePath(path));
  for (HTREEITEM rootItem = GetRootItem(); rootItem != nullptr; rootItem = GetNextSiblingItem(rootItem)) {
    const CString rootPath = GetItemText(rootItem);
    FATAL_ASSERT(CWindowsPathUtils::IsAbsolutePath(rootPath));
    if (path.Left(rootPath.GetLength()) != rootPath)
      continue;
    FATAL_ASSERT(path.GetLength() >= GetItemText(rootItem).GetLength());
    // The extra 1 skips the separator after the root: for C:\Data (7 characters) and
    // C:\Data\Logs\a.txt, Mid(8) leaves Logs\a.txt.
    const CString rest = path.Mid(rootPath.GetLength() + 1);
    return FindChildByComponents(rootItem, CWindowsPathUtils::GetPathComponents(rest));
  }
  return nullptr;
}

CString CFileSystemTreeCtrl::GetSelectedPath() const { return GetPathForNode(GetSelectedItem()); }

bool CFileSystemTreeCtrl::IsBoldPath(const CString& path) const
{
  for (const CString& bold : boldPaths)
    if (bold == path)
      return true;
  return false;
}

void CFileSystemTreeCtrl::MarkIfBold(HTREEITEM item)
{
  if (IsBoldPath(GetPathForNode(item)))
    SetItemBold(item, true);
}

// Rebuilds the children of a node from the disk. With withGrandchildren set, each subfolder is
// filled too, but that inner call passes false, so the recursion ends after two levels. Folders
// are inserted before the files, which follow in filter order.
void CFileSystemTreeCtrl::PopulateNode(HTREEITEM parentNode, bool withGrandchildren)
{
  FATAL_ASSERT(parentNode != NULL);
  RedrawGuard redraw(this);
  DeleteChildItems(*this, parentNode);
  const CString path =
      CWindowsPathUtils::RemoveTrailingSeparator(CWindowsPathUtils::MakeAbsolutePath(GetPathForNode(parentNode)));
  // A file is a leaf, so it is finished once its old children are gone.
  if (CWindowsPathUtils::IsExistentFile(path))
    return;
  if (!CWindowsPathUtils::IsExistentDirectory(path)) {
    // The folder has vanished since it was listed. The node is removed as well, so its handle must
    // not be used after this.
    DeleteItem(parentNode);
    return;
  }
  ForEachEntry(path + u"\\*", [&](const CString& name, bool folder) {
    if (!folder)
      return;
    HTREEITEM item = InsertChild(parentNode, name, 0, 0);
    MarkIfBold(item);
    // Content found here gives the subfolder its own children, and so something to expand.
    if (withGrandchildren)
      PopulateNode(item, false);
  });
  // Each filter runs its own search, because its images belong to the files that its pattern
  // matches. Folders matching the pattern were already inserted above.
  for (const FileFilter& filter : filters)
    ForEachEntry(path + u"\\" + filter.pattern, [&](const CString& name, bool folder) {
      if (folder)
        return;
      MarkIfBold(InsertChild(parentNode, name, filter.image, filter.selectedImage));
    });
}

const RootDescriptor* CFileSystemTreeCtrl::FindRootDescriptor(const CString& path) const
{
  for (const RootDescriptor& root : roots)
    if (root.path == path)
      return &root;
  return nullptr;
}

HTREEITEM CFileSystemTreeCtrl::FindRootItem(const CString& rootPath) const
{
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextSiblingItem(item))
    if (GetItemText(item) == rootPath)
      return item;
  return nullptr;
}

// Fills the node just before it opens. A result of 0 lets the expansion go on, and returning TRUE
// keeps the reflected notification from the parent; a collapse returns FALSE and does reach it.
BOOL CFileSystemTreeCtrl::OnItemExpanding(NMHDR* header, LRESULT* result)
{
  *result = 0;
  const auto* view = reinterpret_cast<const NMTREEVIEW*>(header);
  if ((view->action & TVE_EXPAND) == 0)
    return FALSE;
  HTREEITEM node = view->itemNew.hItem;
  FATAL_ASSERT(node);
  const CString nodePath = GetPathForNode(node);
  FATAL_ASSERT_TEXT(nodePath != CString(), "nodePath != _T(\"\")");
  // Matches only roots, and only if the descriptor's path is written exactly as GetPathForNode
  // builds it.
  const RootDescriptor* root = FindRootDescriptor(nodePath);
  if (root != nullptr && !CWindowsPathUtils::IsExistentDirectory(nodePath)) {
    // The root was there when inserted but is gone now. Its node is replaced by an unavailable
    // one, working from a copy of the descriptor rather than the pointer into roots.
    const RootDescriptor descriptor = *root;
    HTREEITEM rootItem = FindRootItem(descriptor.path);
    FATAL_ASSERT(rootItem);
    FATAL_ASSERT_TEXT(DeleteItem(rootItem), "DeleteItem( rootItem )");
    InsertUnavailableRoot(descriptor);
    // InsertUnavailableRoot returns no handle, and the old one died with the deleted node, so the
    // new root is looked up by its text.
    HTREEITEM newRootItem = FindRootItem(descriptor.path);
    FATAL_ASSERT(newRootItem);
    SelectItem(newRootItem);
    return TRUE;
  }
  PopulateNode(node, true);
  return TRUE;
}

BOOL CFileSystemTreeCtrl::OnSelChanged(NMHDR* header, LRESULT* result)
{
  CWnd* parent = GetParent();
  FATAL_ASSERT(parent);
  const auto* view = reinterpret_cast<const NMTREEVIEW*>(header);
  const CString path = GetPathForNode(view->itemNew.hItem);
  // Folders, the unavailable text and an emptied selection end here without a file notification.
  if (!path.IsEmpty() && CWindowsPathUtils::IsExistentFile(path)) {
    FileSelectedNotify notify;
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = static_cast<UINT>(FileSelectedNotify::kCode);
    notify.path = path;
    notify.extension = CWindowsPathUtils::GetFileExtension(path);
    // SendMessage returns only after the parent has handled it, so the structure can live on the
    // stack; the parent must copy what it wants to keep.
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notify));
  }
  *result = 0;
  // FALSE lets the parent receive the original TVN_SELCHANGED too.
  return FALSE;
}

// Opens the tree along the path and leaves the deepest existing level selected. If C:\Data\Logs
// exists but its a.txt does not, Logs ends up selected. Without a matching, existing root the
// selection stays as it was.
void CFileSystemTreeCtrl::SelectNearestExistingPath(const CString& path)
{
  if (path.IsEmpty())
    return;
  RedrawGuard redraw(this);
  const std::vector<CString> components = CWindowsPathUtils::GetPathComponents(path);
  if (components.empty())
    return;
  CString current = components[0];
  size_t next = 1;
  const RootDescriptor* root = FindRootDescriptor(current);
  // Lengthens the prefix until it equals a root path, since a root may be several components deep.
  // Afterwards next points at the first component below the root.
  while (root == nullptr && next < components.size()) {
    current = CWindowsPathUtils::AppendRelativePath(current, components[next++]);
    root = FindRootDescriptor(current);
  }
  if (root == nullptr || !CWindowsPathUtils::IsExistentDirectory(current))
    return;
  HTREEITEM node = FindRootItem(current);
  FATAL_ASSERT(node);
  Select(node, TVGN_CARET);
  // Children must be inserted before the next round, because GetNodeForPath sees only nodes in the
  // tree.
  PopulateNode(node, true);
  Expand(node, TVE_EXPAND);
  for (; next < components.size(); ++next) {
    current = CWindowsPathUtils::AppendRelativePath(current, components[next]);
    if (!CWindowsPathUtils::IsExistentPath(current))
      break;
    HTREEITEM item = GetNodeForPath(current);
    if (item == nullptr)
      break;
    Select(item, TVGN_CARET);
    PopulateNode(item, true);
    Expand(item, TVE_EXPAND);
  }
}

// The path is remembered even if it has no node yet; MarkIfBold applies it once PopulateNode or
// SetRoots inserts one. It is compared as exact text with GetPathForNode.
void CFileSystemTreeCtrl::AddBoldPath(const CString& path)
{
  FATAL_ASSERT(CWindowsPathUtils::IsAbsolutePath(path));
  boldPaths.push_back(path);
  if (HTREEITEM item = GetNodeForPath(path))
    SetItemBold(item, true);
}

void CFileSystemTreeCtrl::ClearBoldPaths()
{
  while (!boldPaths.empty()) {
    if (HTREEITEM item = GetNodeForPath(boldPaths.back()))
      SetItemBold(item, false);
    boldPaths.pop_back();
  }
}

void CFileSystemTreeCtrl::SetItemBold(HTREEITEM node, bool bold)
{
  FATAL_ASSERT(node);
  // The mask limits the change to the bold bit, so selection and expansion states survive.
  SetItemState(node, bold ? TVIS_BOLD : 0, TVIS_BOLD);
}

// Gives 1 for an item with children and 0 for one without, or when the item cannot be read.
int CFileSystemTreeCtrl::ChildrenFlag(HTREEITEM item) const
{
  TVITEM query{};
  query.mask = TVIF_CHILDREN | TVIF_HANDLE;
  query.hItem = item;
  if (!GetItem(&query))
    return 0;
  return query.cChildren;
}

bool CFileSystemTreeCtrl::ToggleSelectedFolder()
{
  HTREEITEM selected = GetSelectedItem();
  if (selected == nullptr || ChildrenFlag(selected) != 1)
    return false;
  Expand(selected, (GetItemState(selected, TVIS_EXPANDED) & TVIS_EXPANDED) != 0 ? TVE_COLLAPSE : TVE_EXPAND);
  return true;
}

// On a selected item without children, Left and Right scroll sideways by a quarter of the window
// width. Items with children keep the standard expand and collapse keys.
BOOL CFileSystemTreeCtrl::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message != WM_KEYDOWN || (pMsg->wParam != VK_LEFT && pMsg->wParam != VK_RIGHT))
    return CTreeCtrl::PreTranslateMessage(pMsg);
  HTREEITEM selected = GetSelectedItem();
  if (selected == nullptr || ChildrenFlag(selected) == 1)
    return CTreeCtrl::PreTranslateMessage(pMsg);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(SB_HORZ, &info);
  // The highest reachable position: with nMax 399 and a page of 200 it is 399 - 199 = 200.
  const int limit = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
  CRect window;
  GetWindowRect(&window);
  const int step = window.Width() / 4;
  const int position = info.nPos;
  if (pMsg->wParam == VK_LEFT) {
    // Already at the left end: FALSE passes the key on to normal handling.
    if (position <= info.nMin)
      return FALSE;
    const int target = std::max(position - step, 0);
    SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target), 0);
    return TRUE;
  }
  // Right at the end jumps back to the start. With a limit of 200 and a step of 50 the positions
  // run 0, 50, 100, 150, 200, 0.
  const int target = position >= limit ? 0 : position + step;
  SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target), 0);
  return TRUE;
}
