// The instrument's file manager: the data folder and the card as a tree
// with check boxes, an information and a preview area, the memory
// indicator of the selected storage, and the file operations (send over
// Bluetooth, new folder, copy and paste, delete). Opening, saving and the preview are the derived
// dialogs'.
#pragma once

#include <afxcmn.h>

#include <memory>
#include <vector>

#include "devui/BaseDialog.h"
#include "devui/BrantelFileSystemTreeCtrl.h"

class CAppConfig;
class CFileSystem;

class CFileSystemDialog : public CBaseDialog {
  DECLARE_DYNAMIC(CFileSystemDialog)
public:
  static constexpr UINT_PTR kPreviewTimerId = 1707;
  static constexpr UINT kPreviewDelayMs = 600;

  CFileSystemDialog(CFileSystem& fileSystem, CAppConfig& config);
  ~CFileSystemDialog() override;

  // Filled by the owner before the dialog runs ("sor", "sor.pdf").
  std::vector<CString> fileExtensions;

  CString GetSelectedPath() const { return selectedPath; }
  void UpdateMemoryIndicator();
  CMultiFileSystemTreeCtrl& GetTree() { return *fileSystemTreeCtrl; }
  bool IsPasteArmed() const { return pasteArmed; }
  // True (after the message) when code page 1251 is missing.
  bool CheckCodePageSupport();

  virtual void ClearPreview() = 0;
  virtual void OpenSelected() = 0;
  virtual void SaveAtSelection() = 0;
  virtual void ShowPreview() = 0;
  virtual bool IsPreviewable(const CString& path) = 0;
  virtual void UpdateMenuKeys();
  virtual void OnSaveAsKey() {}
  virtual CString GetItemDisplayName(const CString& path);

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override { return TRUE; }
  BOOL OnEnterKey() override;
  MenuKeys CreateMenuKeys() override;
  void SetupControls() override;

  // The Other-actions column now, top to bottom.
  struct OtherAction {
    UINT command;
    UINT picture;
  };
  std::vector<OtherAction> OtherActions() const;

  // The Other-actions entries, also for tests.
  void CreateNewFolder();
  void CopySelection();
  void PasteSelection();
  void DeleteSelection();
  // The ticked files (or the selected path) to the Bluetooth push.
  void SendSelectedViaBluetooth();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  void OnSaveAsNotify(NMHDR*, LRESULT* result);
  void OnOpenKey(NMHDR*, LRESULT* result);
  void OnOtherActionsKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

protected:
  CFileSystem& fileSystem;
  std::unique_ptr<CMultiFileSystemTreeCtrl> fileSystemTreeCtrl;
  CMenuKey* otherActionsKey = nullptr;
  CMenuKey* saveAsKey = nullptr;
  CMenuKey* openKey = nullptr;
  CMenuKey* informationKey = nullptr;
  CAppConfig& config;
  // The derived dialogs move the tree's selection before the first change.
  void TakeTreeSelection() { selectedPath = fileSystemTreeCtrl->GetSelectedPath(); }

private:
  void CopyFileToFolder(const CString& source, const CString& folder);
  void CopyDirectoryToFolder(const CString& source, const CString& folder);
  void DeleteItem(const CString& path, bool& filesConfirmed, bool& foldersConfirmed);
  std::vector<CString> CheckedPaths() const;

  CString clipboardSourcePath;
  std::vector<CString> clipboardPaths;
  bool pasteArmed = false;
  UINT_PTR previewTimerId = 0;
  CFont labelFont;
  CString selectedPath;
  CProgressCtrl memoryIndicator;
};

bool IsCodePage1251Supported();
