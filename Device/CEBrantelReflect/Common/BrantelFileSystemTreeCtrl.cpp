/*
 * Shows two storage roots with the folders and trace files below them, on top of a general file
 * system tree. Subclassing builds the image list and then the roots; the file filters are set
 * separately from a list of extensions. The second class adds check boxes, which the space bar
 * toggles, and collects the paths of the checked items by walking the whole tree.
 */
#include "devui/BrantelFileSystemTreeCtrl.h"

#include <functional>

#include "devui/FatalAssertion.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "devui/VirtualKeyboard.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "BrantelFileSystemTreeCtrl";

[[maybe_unused]] constexpr int kFolderImage = 0;
constexpr int kVolumeImage = 2;
constexpr int kTraceImage = 3;
constexpr int kVolumeOffImage = 4;

// Depth first over every item below the parent.
void ForEachItem(const CTreeCtrl& tree, HTREEITEM parent, const std::function<void(HTREEITEM)>& visit)
{
  // The visit runs before the next sibling is asked for, so a visitor must not delete the item it
  // is given.
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
    visit(item);
    ForEachItem(tree, item, visit);
  }
}
}  // namespace

IMPLEMENT_DYNAMIC(CBrantelFileSystemTreeCtrl, CFileSystemTreeCtrl)

CBrantelFileSystemTreeCtrl::~CBrantelFileSystemTreeCtrl() = default;

void CBrantelFileSystemTreeCtrl::PreSubclassWindow()
{
  CFileSystemTreeCtrl::PreSubclassWindow();
  CreateImageList();
  SetupRoots();
}

void CBrantelFileSystemTreeCtrl::CreateImageList()
{
  auto* images = new CImageList();
  // With a mask, so that black is transparent as the pictures are drawn.
  images->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
  // The order fixes the image indexes: the folder takes 0 and 1, then come volume 2, trace 3 and
  // volume off 4, matching the constants above.
  for (UINT bitmapId : {IDB_TREE_FOLDER, IDB_TREE_FOLDER, IDB_TREE_VOLUME, IDB_TREE_TRACE, IDB_TREE_VOLUME_OFF}) {
    CBitmap bitmap;
    bitmap.LoadBitmap(bitmapId);
    ImageList_AddMasked(images->GetSafeHandle(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), RGB(0, 0, 0));
  }
  SetImageList(images);
}

void CBrantelFileSystemTreeCtrl::SetupRoots()
{
  SetRoots({RootDescriptor(kVolumeImage, kVolumeImage, flashRootPath, kVolumeOffImage, CString()),
            RootDescriptor(kVolumeImage, kVolumeImage, removableRootPath, kVolumeOffImage,
                           CString(u"Removable disk is not connected"))});
}

void CBrantelFileSystemTreeCtrl::SetFileExtensions(const std::vector<CString>& extensions)
{
  std::vector<FileFilter> filters;
  // Extensions are expected without a dot: sor becomes the filter *.sor.
  for (const CString& extension : extensions)
    filters.push_back(FileFilter{kTraceImage, kTraceImage, CString(u"*.") + extension});
  SetFilters(filters);
}

void CBrantelFileSystemTreeCtrl::CreateNewFolder()
{
  const CString path = CWindowsPathUtils::GetNearestExistingDirectory(GetSelectedPath());
  FATAL_ASSERT_TEXT(CWindowsPathUtils::IsExistentDirectory(path), "CWindowsPathUtils::IsExistentDirectory( path )");
  const OptionalString name =
      RunVirtualKeyboard(LoadResourceString(IDS_NEW_FOLDER_TITLE), CString(u"New Folder"), GetParent());
  if (name.present && !CreateDirectoryW(CWindowsPathUtils::AppendFileName(path, name.value), nullptr)) {
    // Read at once, before another system call can overwrite it.
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL) {
      ShowMessageById(IDS_NEW_FOLDER_DISK_FULL, GetParent());
      return;
    }
    if (error == ERROR_ALREADY_EXISTS) {
      ShowMessageById(IDS_NEW_FOLDER_EXISTS, GetParent());
      return;
    }
  }
  // A cancelled keyboard arrives here too. The parent node is filled again so that a folder just
  // created appears in the tree.
  HTREEITEM dirItem = GetNodeForPath(path);
  FATAL_ASSERT(dirItem != NULL);
  PopulateNode(dirItem, true);
  SetFocus();
}

IMPLEMENT_DYNAMIC(CMultiFileSystemTreeCtrl, CBrantelFileSystemTreeCtrl)

BEGIN_MESSAGE_MAP(CMultiFileSystemTreeCtrl, CBrantelFileSystemTreeCtrl)
END_MESSAGE_MAP()

CMultiFileSystemTreeCtrl::~CMultiFileSystemTreeCtrl() = default;

void CMultiFileSystemTreeCtrl::PreSubclassWindow()
{
  // The check box style has to be on before the base class adds the roots, or items would be made
  // without boxes.
  ModifyStyle(0, TVS_CHECKBOXES);
  CBrantelFileSystemTreeCtrl::PreSubclassWindow();
}

BOOL CMultiFileSystemTreeCtrl::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_SPACE)
    if (HTREEITEM selected = GetSelectedItem())
      SetCheck(selected, !GetCheck(selected));
  return CBrantelFileSystemTreeCtrl::PreTranslateMessage(pMsg);
}

void CMultiFileSystemTreeCtrl::UncheckAll()
{
  ForEachItem(*this, TVI_ROOT, [&](HTREEITEM item) { SetCheck(item, FALSE); });
}

void CMultiFileSystemTreeCtrl::GetCheckedPaths(std::vector<CString>& paths) const
{
  // Paths are appended, so a caller that wants a fresh list passes an empty vector. Checked
  // folders are included as well as files.
  ForEachItem(*this, TVI_ROOT, [&](HTREEITEM item) {
    if (GetCheck(item))
      paths.push_back(GetPathForNode(item));
  });
}
