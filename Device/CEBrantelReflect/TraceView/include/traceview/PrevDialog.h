// A small window that shows a whole trace, or a part of it, as a
// thumbnail: the curve, a selection rectangle, the two marker positions and
// a caption; or, instead of a trace, a centred message or a corner icon.
// The stylus drags are told to the owner.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CRef;
class TSorData;

class CCEMorvikReflectConfig;

class CPrevDialog : public CDialog {
  DECLARE_DYNAMIC(CPrevDialog)
public:
  static constexpr UINT kStylusMessage = WM_USER + 6;
  static constexpr size_t kCaptionLimit = 127;
  static constexpr int kCornerWidth = 62;

  // The settings choose the inverted background.
  CPrevDialog(CWnd* parent, const CCEMorvikReflectConfig& config);
  ~CPrevDialog() override;

  // ref null: the last trace again; extent null: the whole trace (world
  // units: 0.00001 km across, 0.001 dB down).
  void DrawTrace(CRef* ref, const RECT* extent, const RECT* selection);
  void PrepareCanvas();
  void ShowMessage(const CString& text);
  void ShowLoading();
  void ShowLoadError();
  void DrawCornerIcon();
  // At most 127 characters are kept; a longer text is cut.
  void SetCaption(const char* text);
  void DrawCaption(const char* text);
  void DrawMarkers(int xFirst, int xSecond);
  void DrawSelectionRect(int x1, int y1, int x2, int y2, bool eraseOld);
  void UpdateSelection(int x1, int y1, int x2, int y2);
  int ToScreenX(int x) const;
  int ToScreenY(int y) const;

  void SetOwner(CWnd* window) { owner = window; }
  CPoint GetLastPoint() const { return lastPoint; }
  bool HasCanvas() const { return memoryDc.GetSafeHdc() != nullptr; }
  const char* GetCaption() const { return caption; }
  int GetMarkerColumn(int index) const { return markerColumns[index]; }
  const CRect& GetSelectionRect() const { return selectionRect; }
  const CRect& GetCanvasRect() const { return canvasRect; }
  // The canvas pixel at a client point (tests and pictures).
  COLORREF GetCanvasPixel(int x, int y);

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange*) override {}
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  bool IsInverted() const;
  void EnsureCanvas();
  void NewCanvasBitmap();
  void CopyCanvasToWindow();
  void DrawMarkerLine(CDC& dc, int column);
  void DrawCurve(const TSorData& data, int32_t left, int32_t right, int32_t top, int32_t bottom);
  void Notify(WPARAM wParam, LPARAM lParam);

  const CCEMorvikReflectConfig& config;
  CRect canvasRect{0, 0, 0, 0};
  CDC memoryDc;
  CBitmap canvasBitmap;
  // The memory DC's own bitmap, by handle: the object the DC hands back is
  // a temporary one, gone after the next idle time.
  HGDIOBJ originalBitmap = nullptr;
  const TSorData* trace = nullptr;
  COLORREF traceColour = 0;
  double levelOffset = 0.0;
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  double xScale = 0.0;
  double yScale = 0.0;
  CRect selectionRect{0, 0, 0, 0};
  int markerColumns[2] = {-1, -1};
  char caption[kCaptionLimit + 1] = {};
  CPoint lastPoint{0, 0};
  bool tracking = false;
  CWnd* owner = nullptr;
  CFont messageFont;
};
