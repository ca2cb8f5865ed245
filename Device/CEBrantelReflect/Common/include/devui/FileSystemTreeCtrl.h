// A tree of the instrument's file system: fixed root folders on top, their
// folders and the files matching a list of patterns below. Folders are read
// when expanded, every time, so the tree follows what changes on disk (a
// card taken out included). Items carry no data: paths are rebuilt from the
// item texts.
#pragma once

#include <afxcmn.h>

#include <vector>

struct RootDescriptor {
  RootDescriptor(int image, int selectedImage, const CString& path, int unavailableImage,
                 const CString& unavailableText);

  int image;
  int selectedImage;
  CString path;
  int unavailableImage;
  CString unavailableText;
};

struct FileFilter {
  int image;
  int selectedImage;
  CString pattern;
};

// Sent to the parent (WM_NOTIFY) when an existing file becomes selected,
// before the tree's own selection change.
struct FileSelectedNotify {
  static constexpr int kCode = -498;
  NMHDR hdr;
  CString path;
  // Last extension, lower case, no dot.
  CString extension;
};

class CFileSystemTreeCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CFileSystemTreeCtrl)
public:
  CFileSystemTreeCtrl() = default;
  ~CFileSystemTreeCtrl() override;

  void SetRoots(const std::vector<RootDescriptor>& newRoots);
  std::vector<RootDescriptor> GetRoots() const { return roots; }
  void SetFilters(const std::vector<FileFilter>& newFilters);
  // Owned from now on; one owned before is destroyed.
  void SetImageList(CImageList* imageList);

  CString GetPathForNode(HTREEITEM item) const;
  // Among the items that exist now; null outside every root.
  HTREEITEM GetNodeForPath(const CString& path) const;
  CString GetSelectedPath() const;
  void PopulateNode(HTREEITEM parentNode, bool withGrandchildren);
  void RefreshNode(HTREEITEM item) { PopulateNode(item, true); }
  // Opens the tree down to the deepest existing part of the path.
  void SelectNearestExistingPath(const CString& path);
  // A selected folder or root with something in it is opened, or closed
  // when open; false for anything else.
  bool ToggleSelectedFolder();

  void AddBoldPath(const CString& path);
  void ClearBoldPaths();
  void SetItemBold(HTREEITEM node, bool bold);

  const RootDescriptor* FindRootDescriptor(const CString& path) const;
  void InsertUnavailableRoot(const RootDescriptor& descriptor);
  HTREEITEM FindChildByComponents(HTREEITEM parentItem, const std::vector<CString>& components) const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnItemExpanding(NMHDR* header, LRESULT* result);
  BOOL OnSelChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  HTREEITEM InsertChild(HTREEITEM parent, const CString& text, int image, int selectedImage);
  void MarkIfBold(HTREEITEM item);
  bool IsBoldPath(const CString& path) const;
  HTREEITEM FindRootItem(const CString& rootPath) const;
  int ChildrenFlag(HTREEITEM item) const;

  std::vector<RootDescriptor> roots;
  std::vector<FileFilter> filters;
  CImageList* ownedImageList = nullptr;
  std::vector<CString> boldPaths;
};
