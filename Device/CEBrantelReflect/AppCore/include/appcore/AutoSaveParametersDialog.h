// Page 1 of the other-parameters screen: names from the file-name
// template on or off, the template's delimiter and editor, autosaving of
// measured traces with its folder, and the question before saving. The
// page reads the settings whenever it gets the focus and writes them when
// the screen applies its pages.
#pragma once

#include "appcore/OtherParametersDialogTabDialog.h"
#include "devui/BrantelFileSystemTreeCtrl.h"
#include "devui/ColorControls.h"
#include "devui/FocusFrameCheckbox.h"

class CCEMorvikReflectConfig;
class CCEMorvikReflectDoc;
class CFileSystem;

class CAutoSaveParametersDialog : public COtherParametersDialogTabDialog {
  DECLARE_DYNAMIC(CAutoSaveParametersDialog)
public:
  CAutoSaveParametersDialog(COtherParametersDialog* owner, CCEMorvikReflectConfig& config,
                            CCEMorvikReflectDoc& document, CFileSystem& fileSystem);

  // The settings into the controls; a missing autosave folder is offered
  // for creation.
  void Load();
  // Nothing is stored while autosaving is asked for into a folder that is
  // not there (the user is told).
  void Apply() override;
  void SetupTexts() override;
  // The screen's new-folder key: a folder under the tree's selection.
  void CreateNewFolder();

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;

  CFocusFrameCheckbox& GetTemplateCheckbox() { return templateCheckbox; }
  CFocusFrameCheckbox& GetAutoSaveCheckbox() { return autoSaveCheckbox; }
  CFocusFrameCheckbox& GetQueryCheckbox() { return queryCheckbox; }
  CColorCombo& GetDelimiterCombo() { return delimiterCombo; }
  CBrantelFileSystemTreeCtrl& GetFolderTree() { return folderTree; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFocus(CWnd* pOldWnd);
  void OnTemplateClicked();
  void OnAutoSaveClicked();
  void OnEditTemplateClicked();
  DECLARE_MESSAGE_MAP()

private:
  void UpdateControls();
  void UpdateAutoSaveControls();
  bool IsTreeFocused() const;
  BOOL TreeArrow(ArrowDirection direction);
  void ChooseDelimiter();
  bool IsStorageRoot(const CString& path) const;

  CCEMorvikReflectConfig& config;
  CCEMorvikReflectDoc& document;
  CFileSystem& fileSystem;
  CFocusFrameCheckbox templateCheckbox;
  CFocusFrameCheckbox autoSaveCheckbox;
  CFocusFrameCheckbox queryCheckbox;
  CColorCombo delimiterCombo;
  CBrantelFileSystemTreeCtrl folderTree;
  CFont font;
  CString dataFolder;
};
