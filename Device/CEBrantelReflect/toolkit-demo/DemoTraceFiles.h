// The demo's side of the trace-file manager: a document that reads ".sor"
// traces and the first trace of ".sor.pdf" reports and keeps the one last
// opened, a thumbnail window, and synthetic traces to browse.
#pragma once

#include <afxwin.h>

#include <memory>

#include "devui/BrantelFileSystemDialog.h"
#include "sor/TSorData.h"

class CDemoTraceDocument : public CTraceFileDocument {
public:
  std::vector<CString> GetSupportedExtensions() const override;
  bool IsSupportedFile(const CString& path) const override;
  std::unique_ptr<TSorData> LoadPreviewTrace(const CString& path, bool& multiTrace) override;
  void OpenFile(const CString& path) override;
  void SaveRefs(const CString& folder, const CString& name) override;
  void SaveTraces(SaveMode mode, const CString& folder, const CString& name) override;
  bool HasTraces() const override { return openTrace != nullptr; }
  void ShowTraceInformation(CWnd& parent, OwnedPtrArray<TSorData>& traces) override;

  CString lastAction;

private:
  std::unique_ptr<TSorData> openTrace;
};

// The thumbnail: the trace's levels as a curve over the whole placeholder,
// drawn into a memory canvas that paints the window.
class CDemoTracePreview : public CTracePreviewWindow, public CStatic {
public:
  CWnd& Window() override { return *this; }
  void PrepareCanvas() override;
  void ShowMessage(const CString& text) override;
  void DrawTrace(const TSorData& trace) override;
  void DrawCornerIcon() override;

protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  void EnsureCanvas();
  CDC canvas;
  CBitmap bitmap;
  CBitmap* previousBitmap = nullptr;
  CRect area;
};

// Three synthetic traces (and one damaged file) in dataFolder\traces, once.
void SeedDemoTraces(const CString& dataFolder);
