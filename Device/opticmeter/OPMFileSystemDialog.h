// The result file browser: the instrument's storage tree with the summary
// of the selected result file; opens a file into the results document or
// saves the document's readings into a new file of the selected folder.
#pragma once

#include "OpmPrevDialog.h"
#include "devui/FileSystemDialog.h"

class CPMDocument;

class COPMFileSystemDialog : public CFileSystemDialog {
public:
  COPMFileSystemDialog(CFileSystem& fileSystem, CAppConfig& settings, CPMDocument& document, CWnd* parent);

  void ClearPreview() override { ClearFileInfo(); }
  void OpenSelected() override { OpenSelectedFile(); }
  void SaveAtSelection() override {}
  void ShowPreview() override { ShowFileInfo(); }
  bool IsPreviewable(const CString& path) override { return IsSupportedFile(path); }
  void UpdateMenuKeys() override;
  void OnSaveAsKey() override { SaveToSelectedFolder(); }
  BOOL OnEscapeKey() override;

  void ClearFileInfo();
  void OpenSelectedFile();
  void ShowFileInfo();
  bool IsSupportedFile(const CString& path) const;
  void SaveToSelectedFolder();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

private:
  COpmPrevDialog preview;
  CPMDocument* document;
  bool hasReadings;
};

void ShowResultFilesDialog(CPMDocument& document, CWnd* parent);
