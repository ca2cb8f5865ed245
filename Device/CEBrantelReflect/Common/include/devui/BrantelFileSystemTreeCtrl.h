// The instrument's file-system trees: its two storage roots (the data
// folder and the card) with the toolkit's images and a "New Folder"
// command, and the same tree with a check box on every item.
#pragma once

#include <vector>

#include "devui/FileSystemTreeCtrl.h"

class CBrantelFileSystemTreeCtrl : public CFileSystemTreeCtrl {
  DECLARE_DYNAMIC(CBrantelFileSystemTreeCtrl)
public:
  CBrantelFileSystemTreeCtrl() = default;
  ~CBrantelFileSystemTreeCtrl() override;

  // Set both before the control is bound.
  void SetFlashRootPath(const CString& path) { flashRootPath = path; }
  void SetRemovableRootPath(const CString& path) { removableRootPath = path; }

  // "sor", "sor.pdf": one pattern each, in order.
  void SetFileExtensions(const std::vector<CString>& extensions);
  // Asks for the name on the on-screen keyboard and makes the folder next to
  // the selection (in its nearest existing folder).
  void CreateNewFolder();

protected:
  void PreSubclassWindow() override;
  void CreateImageList();
  void SetupRoots();

private:
  CString flashRootPath;
  CString removableRootPath;
};

class CMultiFileSystemTreeCtrl : public CBrantelFileSystemTreeCtrl {
  DECLARE_DYNAMIC(CMultiFileSystemTreeCtrl)
public:
  ~CMultiFileSystemTreeCtrl() override;

  // Space inverts the selected item's box; the key itself goes on.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Every item of the tree, shown or not (collapsed, scrolled away).
  void UncheckAll();
  void GetCheckedPaths(std::vector<CString>& paths) const;

protected:
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()
};
