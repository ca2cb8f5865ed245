// The image file manager: the toolkit's file-system dialog showing saved
// inspection images with a preview and their stored result, opening one
// into the document and saving the current inspection as a JPEG.
#pragma once

#include "BitmapPreview.h"
#include "devui/FileSystemDialog.h"

class CBitmapDocument;

class CBitmapFileSystemDialog : public CFileSystemDialog {
public:
  CBitmapFileSystemDialog(CFileSystem& fileSystem, CAppConfig& config, CBitmapDocument& document);

  void ClearPreview() override;
  void OpenSelected() override;
  void SaveAtSelection() override {}
  void OnSaveAsKey() override;
  void ShowPreview() override;
  bool IsPreviewable(const CString& path) override;
  void UpdateMenuKeys() override;
  BOOL OnEscapeKey() override;
  bool IsCaptureAvailable() const { return captureAvailable_; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

private:
  CBitmapPreview preview_;
  // The stored result's columns are set by tabs; in this smaller font its
  // seven lines fit the information area whole.
  CFont infoFont_;
  CBitmapDocument& document_;
  bool captureAvailable_ = false;
};

// The extensions the manager shows: "jpeg" and "jpg" for each JPEG encoder.
std::vector<CString> ImageFileExtensions(const std::vector<CString>& jpegEncoders);
// A path's components, the root first ("\" or the drive).
std::vector<CString> SplitPath(const CString& path);
