// The rubber-band frame the user drags over the trace plot to zoom: drawn
// with focus rectangles (XOR, so drawing twice removes it), clamped to the
// owner's client area; the finished drag is kept and the owner told with
// message WM_USER + 5.
#pragma once

#include <afxwin.h>

#include <memory>

class CSelectionFrame {
public:
  static constexpr UINT kSelectionDoneMessage = WM_USER + 5;

  struct Result {
    int x1 = 0;
    int x2 = 0;
    int y1 = 0;
    int y2 = 0;
  };

  explicit CSelectionFrame(CWnd& owner) : owner(owner) {}

  void DrawFrame(int x1, int y1, int x2, int y2);
  void ClampToClient(int& x, int& y) const;
  // Both act only while active and tracking.
  void Track(int x, int y);
  void Finish(int x, int y);
  void EraseResult();
  // The owner's stylus-down on no marker.
  void Start(int x, int y);

  Result result;
  int thickness = 1;
  bool active = false;
  bool tracking = false;
  int startX = 0;
  int startY = 0;
  int currentX = 0;
  int currentY = 0;

private:
  std::unique_ptr<CClientDC> clientDc;
  CWnd& owner;
};
