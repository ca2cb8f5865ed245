// Shared pieces of the standard controls: per-window state in the class's
// extra bytes, texts, fonts, notifications and plain drawing.
#pragma once

#include <string>

#include "win/user.h"

namespace win::user::controls {

// Every control class keeps a pointer to its state in its first extra bytes.
constexpr int kStateBytes = static_cast<int>(sizeof(void*));

template <class T>
T* StateOf(HWND hwnd)
{
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}

// Sets what frees the control's state when its window goes without
// WM_NCDESTROY (with its thread); null once the state is gone.
void SetStateRelease(HWND hwnd, void (*release)(HWND));

template <class T>
void DetachState(HWND hwnd)
{
  delete StateOf<T>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
  SetStateRelease(hwnd, nullptr);
}

template <class T>
T* AttachState(HWND hwnd)
{
  T* state = new T();
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  SetStateRelease(hwnd, [](HWND h) { DetachState<T>(h); });
  return state;
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// The text DefWindowProc keeps for the window.
std::u16string WindowText(HWND hwnd);
// A NUL-terminated or counted (count >= 0) text as a string; null is empty.
std::u16string ToString(LPCWSTR text, int count = -1);
// Copies into a caller's buffer of `size` units with a NUL (WM_GETTEXT
// rules); returns the units copied without the NUL.
int CopyOut(const std::u16string& text, LPWSTR buffer, size_t size);

// The font a control draws with when none was set.
HFONT DefaultFont();
// Height of a line of text in `font`, and its average character width.
int LineHeight(HFONT font);
SIZE TextExtent(HFONT font, const std::u16string& text);

// WM_COMMAND with MAKEWPARAM(id, code) to `target`.
LRESULT Notify(HWND target, HWND control, UINT code);
// The window that gets a control's notifications: its parent (for popups
// the owner).
HWND NotifyTarget(HWND control);

// Begins painting: the DC of WM_PAINT (or the one WM_PRINTCLIENT/WM_PAINT
// passed in wParam) and its end.
class PaintScope {
public:
  PaintScope(HWND hwnd, WPARAM wParam);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

private:
  HWND hwnd_;
  HDC dc_;
  bool own_;
  PAINTSTRUCT ps_{};
};

// Selects a GDI object for the scope of a block.
class Selected {
public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected()
  {
    if (old_)
      SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

void FillSolid(HDC dc, const RECT& rc, COLORREF color);
// A 1-pixel frame in `color`.
void FrameSolid(HDC dc, const RECT& rc, COLORREF color);
// Sunken 3-D border of edits and lists (2 pixels), shrinking rc.
void DrawSunkenBorder(HDC dc, RECT& rc);
// A filled triangle pointing `direction` (0 up, 1 down, 2 left, 3 right)
// centred in rc.
void DrawArrow(HDC dc, const RECT& rc, int direction, COLORREF color);

// The case-blind comparison list boxes sort and search by.
int CompareNoCase(const std::u16string& a, const std::u16string& b);
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix);

}  // namespace win::user::controls
