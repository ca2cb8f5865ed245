// The preview pane: one child window in the preview host's window that
// shows the trace picture in a frame, the parameter block below it and the
// maker's lines and logo in the bottom-right corner.
#pragma once

#include <string>

#include "Kivra/impl/ThumbnailDrawer.h"
#include "common/sor/ZrvSorData.h"
#include "win/user.h"

// Gives the pane's window class back when the module is unloaded: a class
// outlives the library that registered it, and a later load would find it
// with the old library's procedure.
void unregisterPreviewPaneClass();

class PreviewPane {
public:
  PreviewPane();
  PreviewPane(const PreviewPane&) = delete;
  PreviewPane& operator=(const PreviewPane&) = delete;
  ~PreviewPane();

  // An empty rectangle is ignored.
  void setRect(const RECT& rect);
  void setParent(HWND parent);
  HWND getParent() const { return m_Parent; }
  HWND getWindow() const { return m_Window; }
  void setTrace(const Quendor::Sor::ZrvSorData* trace) { m_Trace = trace; }
  const RECT& getRect() const { return m_Rect; }

  // Throws std::runtime_error when the class or the window cannot be made.
  void create();
  void destroy();
  void paint();

  // Steps of the painting, public for the picture's own tests.
  void drawTracePicture(HDC dc, int width, int height);
  void drawPictureFrame(HDC dc, int width, int height) const;
  int drawLogo(HDC dc, int bottom) const;
  int drawTextLine(HDC dc, const std::u16string& text, int bottom) const;

private:
  int width() const { return m_Rect.right - m_Rect.left; }
  int height() const { return m_Rect.bottom - m_Rect.top; }
  int drawCornerTexts(HDC dc) const;
  int drawParameters(HDC dc) const;
  void measureParameters(HDC dc, HFONT bold, HFONT normal, int& lineHeight, int& widest) const;
  void drawParameterRows(HDC dc, HFONT bold, HFONT normal, int x, int y0, int lineHeight) const;
  std::u16string getRowText(int row, bool label) const;

  RECT m_Rect = {0, 0, 0, 0};
  HWND m_Parent = nullptr;
  HWND m_Window = nullptr;
  ThumbnailDrawer m_Drawer;
  const Quendor::Sor::ZrvSorData* m_Trace = nullptr;
};

// The pane window's procedure: WM_PAINT paints its pane.
LRESULT CALLBACK previewPaneWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
