// The demo's file manager: the toolkit's file-system dialog over the data
// folder and the card, whose preview shows a file's size and whose Open
// names the file in the information area. C leaves.
#pragma once

#include "devui/FileSystemDialog.h"

class CDemoFileDialog : public CFileSystemDialog {
public:
  CDemoFileDialog(CFileSystem& fileSystem, CAppConfig& config);

  void ClearPreview() override;
  void OpenSelected() override;
  void SaveAtSelection() override {}
  void ShowPreview() override;
  bool IsPreviewable(const CString& path) override;
  BOOL OnEscapeKey() override;
};

// A few small files in the data folder when it is empty, so there is
// something to browse.
void SeedDemoDataFolder(const CString& dataFolder);
