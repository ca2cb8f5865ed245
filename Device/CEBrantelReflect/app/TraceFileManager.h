// The application's trace-file manager: the toolkit's file manager over the
// document, with the plot's thumbnail window as its preview.
#pragma once

#include <afxwin.h>

#include <memory>

#include "appcore/CEMorvikReflectDoc.h"
#include "devui/BrantelFileSystemDialog.h"

class CPrevDialog;

// The document as the file manager sees it; while the manager is open it
// passes on every change of the document.
class CReflectTraceFiles : public CTraceFileDocument, public CDocumentObserver {
public:
  explicit CReflectTraceFiles(CCEMorvikReflectDoc& document) : document(document) {}

  std::vector<CString> GetSupportedExtensions() const override;
  bool IsSupportedFile(const CString& path) const override;
  std::unique_ptr<TSorData> LoadPreviewTrace(const CString& path, bool& multiTrace) override;
  void OpenFile(const CString& path) override;
  void SaveRefs(const CString& folder, const CString& name) override;
  void SaveTraces(SaveMode mode, const CString& folder, const CString& name) override;
  bool HasTraces() const override;
  void ShowTraceInformation(CWnd& parent, OwnedPtrArray<TSorData>& traces) override;

  void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t change) override;
  void SetDialog(CBrantelFileSystemDialog* shown) { dialog = shown; }

private:
  CCEMorvikReflectDoc& document;
  CBrantelFileSystemDialog* dialog = nullptr;
};

// The preview placeholder holding the thumbnail window, made anew when the
// placeholder's size changed.
class CReflectTracePreview : public CTracePreviewWindow, public CStatic {
public:
  CReflectTracePreview();
  ~CReflectTracePreview() override;

  CWnd& Window() override { return *this; }
  void PrepareCanvas() override;
  void ShowMessage(const CString& text) override;
  void DrawTrace(const TSorData& trace) override;
  void DrawCornerIcon() override;

  CPrevDialog* GetThumbnail() const { return thumbnail.get(); }

private:
  CPrevDialog& Thumbnail();

  std::unique_ptr<CPrevDialog> thumbnail;
  std::unique_ptr<CRef> shownRef;
  CSize thumbnailSize;
};

// The file manager over the application's document, modal over parent
// (which gets the keys back afterwards).
void ShowFileSystemDialog(CCEMorvikReflectDoc& document, CWnd* parent);
