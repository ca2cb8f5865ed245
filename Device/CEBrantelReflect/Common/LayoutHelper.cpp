/*
 * Moves and resizes a window's child controls when its client area changes. AddControl stores a
 * reference rectangle and options for each window handle, and Layout computes new places from
 * those stored rectangles rather than from the current ones, so rounding does not build up.
 * Depending on LayoutMode, the controls are scaled and anchored one by one or shifted together as
 * a centred block. An owner and a positive reference size are needed before anything moves.
 */
#include "devui/LayoutHelper.h"

#include <afxwin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kComboLayoutHeight = 21;

int Trunc(double value) { return static_cast<int>(value); }

bool IsComboBox(HWND window)
{
  // Gives null for a window without a permanent MFC object, so a combo box counts only when a
  // CComboBox is attached to it.
  CWnd* object = CWnd::FromHandlePermanent(window);
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CComboBox));
}

// One axis of the scale-and-anchor pass: position and size of a control
// along x (or y) with the options of that axis.
struct AxisOptions {
  // These are indices into LayoutOptions, not pixel values.
  int minSize, maxSize, minPos, maxPos, startOffset, endOffset, startAnchor, endAnchor;
};

constexpr AxisOptions kHorizontal{MinWidth,   MaxWidth,    MinLeft,    MaxLeft,
                                  LeftOffset, RightOffset, LeftAnchor, RightAnchor};
constexpr AxisOptions kVertical{MinHeight, MaxHeight, MinTop, MaxTop, TopOffset, BottomOffset, TopAnchor, BottomAnchor};

// The order matters: size and position limits come first, a start offset then replaces the
// position, and an end offset finally recomputes the size from that position. Options that are not
// set leave pos and size as they came in.
void ApplyAxis(const LayoutOptions& o, const AxisOptions& axis, int scroll, double scale, int referenceSize, int& pos,
               int& size)
{
  int value = 0;
  if (o.Get(axis.minSize, value))
    size = std::max(size, value);
  if (o.Get(axis.maxSize, value))
    size = std::min(size, value);
  if (o.Get(axis.minPos, value))
    pos = std::max(pos, value - scroll);
  if (o.Get(axis.maxPos, value))
    pos = std::min(pos, value - scroll);
  int offset = 0;
  if (o.Get(axis.startOffset, offset)) {
    int anchor = 0;
    // With an anchor of 100, no scrolling, a scale of 1.5 and an offset of 10, the position is
    // 160. Without an anchor the offset is used unscaled.
    pos = o.Get(axis.startAnchor, anchor) ? offset + Trunc((anchor - scroll) * scale) : offset - scroll;
  }
  if (o.Get(axis.endOffset, offset)) {
    // Unless an anchor is set, the far edge follows the reference size: reference 200, scale 1.5,
    // offset 10 and position 50 give an end of 300 and a size of 240.
    int anchor = referenceSize;
    o.Get(axis.endAnchor, anchor);
    const int end = Trunc((anchor - scroll) * scale);
    size = std::max(0, end - offset - pos);
    // The size was recomputed, so its limits apply again. Position 50 and size 240 with a maximum
    // of 100 become position 190 and size 100, and the far edge stays at 290.
    if (o.Get(axis.maxSize, value) && size > value) {
      pos += size - value;  // keeps its far edge
      size = value;
    }
    if (o.Get(axis.minSize, value) && size < value) {
      pos -= value - size;
      size = value;
    }
  }
}

}  // namespace

BOOL CLayoutHelper::AddControl(CWnd* control, const LayoutOptions& options)
{
  if (owner == nullptr || control == nullptr || control->m_hWnd == nullptr || !::IsWindow(control->m_hWnd))
    return FALSE;
  CString text;
  control->GetWindowText(text);
  if (text == CString(u"CGroupLine"))
    return FALSE;

  CRect reference(options.rect);
  // Without a usable rectangle in the options, the control's present place in owner coordinates
  // becomes the reference.
  if (reference.Width() <= 0 || reference.Height() <= 0) {
    control->GetWindowRect(&reference);
    owner->ScreenToClient(&reference);
    if (IsComboBox(control->m_hWnd)) {
      CRect dropped;
      ::SendMessageW(control->m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      reference.bottom += dropped.Height();  // relayout keeps the list's height
    }
  }
  // Adding the same window again replaces its earlier options.
  auto& entry = controls_[control->m_hWnd];
  entry = std::make_unique<LayoutOptions>(options);
  entry->rect = reference;
  return TRUE;
}

BOOL CLayoutHelper::AddControlWithDefaults(CWnd* control) { return AddControl(control, LayoutOptions()); }

// FromHandle may return a temporary object, which is enough here because controls_ is keyed by the
// window handle. A refused child does not change the result.
BOOL CLayoutHelper::AddAllChildren()
{
  if (owner == nullptr)
    return FALSE;
  for (HWND child = ::GetWindow(owner->m_hWnd, GW_CHILD); child != nullptr && ::IsWindow(child);
       child = ::GetWindow(child, GW_HWNDNEXT))
    AddControlWithDefaults(CWnd::FromHandle(child));
  return TRUE;
}

const LayoutOptions* CLayoutHelper::Find(HWND control) const
{
  auto it = controls_.find(control);
  return it == controls_.end() ? nullptr : it->second.get();
}

CSize CLayoutHelper::OwnerClientSize() const
{
  CRect client;
  owner->GetClientRect(&client);
  CRect clientOnScreen = client;
  owner->ClientToScreen(&clientOnScreen);
  CRect window;
  owner->GetWindowRect(&window);
  CSize size(client.Width(), client.Height());
  // The size the client area has without scroll bars.
  const int vscroll = ::GetSystemMetrics(SM_CXVSCROLL);
  const int hscroll = ::GetSystemMetrics(SM_CYHSCROLL);
  // A gap between client and window edge at least as wide as a scroll bar is taken for a visible
  // bar and added back.
  if (window.right - clientOnScreen.right >= vscroll)
    size.cx += vscroll;
  if (window.bottom - clientOnScreen.bottom >= hscroll)
    size.cy += hscroll;
  return size;
}

// cx and cy only serve to reject an empty size; the size used is measured by OwnerClientSize.
void CLayoutHelper::Layout(UINT /*nType*/, int cx, int cy)
{
  if (owner == nullptr || owner->m_hWnd == nullptr || !::IsWindow(owner->m_hWnd) || cx < 1 || cy < 1)
    return;
  const CSize size = OwnerClientSize();
  const int w = size.cx;
  const int h = size.cy;
  if (relayoutThreshold >= 2) {
    const int dw = std::abs(lastWidth - w);
    const int dh = std::abs(lastHeight - h);
    // Small changes are skipped until they add up, because lastWidth and lastHeight are not
    // updated on this path. With a threshold of 5, going from 100 to 104 does nothing, but 106
    // lays out. A call with an unchanged size goes through.
    if (dw <= relayoutThreshold && dh <= relayoutThreshold && !(dw == 0 && dh == 0))
      return;
  }
  if (!controls_.empty() && referenceWidth > 0 && referenceHeight > 0) {
    if (LayoutMode == CenterBlock)
      CenterPass(w, h);
    else
      ScaleAndAnchorPass(w, h);
  }
  lastWidth = w;
  lastHeight = h;
}

void CLayoutHelper::ScaleAndAnchorPass(int w, int h)
{
  // At or below the minimum the axis keeps a scale of 1.0, so controls stay at their reference
  // size there.
  const bool scaleH = !(minAdaptWidth > 0 && w <= minAdaptWidth);
  const bool scaleV = !(minAdaptHeight > 0 && h <= minAdaptHeight);
  const double scaleX = scaleH ? static_cast<double>(w) / referenceWidth : 1.0;
  const double scaleY = scaleV ? static_cast<double>(h) / referenceHeight : 1.0;
  const int scrollX = owner->GetScrollPos(SB_HORZ);
  const int scrollY = owner->GetScrollPos(SB_VERT);

  for (const auto& [hwnd, options] : controls_) {
    const CRect rect(options->rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
      continue;
    int x = rect.left - scrollX;
    int y = rect.top - scrollY;
    int width = rect.Width();
    int height = rect.Height();
    if (scaleH) {
      x = Trunc(x * scaleX);
      width = Trunc(width * scaleX);
    }
    if (scaleV) {
      y = Trunc(y * scaleY);
      height = Trunc(height * scaleY);
    }
    ApplyAxis(*options, kHorizontal, scrollX, scaleX, referenceWidth, x, width);
    ApplyAxis(*options, kVertical, scrollY, scaleY, referenceHeight, y, height);

    int value = 0;
    if (options->Get(AspectRatio, value) && value >= 1 && height >= 1) {
      // The ratio is a decimal fraction: 1333 with precision 3 means 1.333. A 200 by 100 control
      // shrinks to 133 by 100, and a 100 by 100 one to 100 by 75, so the result fits inside the
      // computed size.
      const double ratio = value * std::pow(10.0, -options->precision);
      const int widthFromHeight = Trunc(height * ratio);
      if (widthFromHeight < width)
        width = widthFromHeight;
      else
        height = Trunc(width / ratio);
    }
    // Centring comes last because it needs the final width and height.
    if (options->Get(CenterX, value))
      x = Trunc((value - scrollX) * scaleX) - width / 2;
    if (options->Get(CenterY, value))
      y = Trunc((value - scrollY) * scaleY) - height / 2;
    ::SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The first loop finds the rectangle around all usable controls, and the second moves each by the
// same amount, so their sizes and distances are kept.
void CLayoutHelper::CenterPass(int w, int h)
{
  int minLeft = INT_MAX;
  int minTop = INT_MAX;
  int maxRight = 0;
  int maxBottom = 0;
  for (const auto& [hwnd, options] : controls_) {
    const CRect rect(options->rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
      continue;
    // The stored height of a combo box can include its dropped list, which would pull the block
    // off centre.
    const int bottom = IsComboBox(hwnd) ? rect.top + kComboLayoutHeight : rect.bottom;
    minLeft = std::min(minLeft, static_cast<int>(rect.left));
    minTop = std::min(minTop, static_cast<int>(rect.top));
    maxRight = std::max(maxRight, static_cast<int>(rect.right));
    maxBottom = std::max(maxBottom, bottom);
  }
  // Still the start value, so no control had a usable rectangle.
  if (minLeft == INT_MAX)
    return;
  // A block from 20 to 220 in a width of 400 gets offset 100 and moves right by 80. A block larger
  // than the window gets offset 0 and starts at the edge.
  const int offsetX = std::max(0, (w - std::abs(maxRight - minLeft)) / 2);
  const int offsetY = std::max(0, (h - std::abs(maxBottom - minTop)) / 2);
  const bool shiftX = minAdaptWidth < 1 || w > minAdaptWidth;
  const bool shiftY = minAdaptHeight < 1 || h > minAdaptHeight;
  const int scrollX = owner->GetScrollPos(SB_HORZ);
  const int scrollY = owner->GetScrollPos(SB_VERT);
  for (const auto& [hwnd, options] : controls_) {
    const CRect rect(options->rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
      continue;
    const int x = rect.left - scrollX + (shiftX ? offsetX - minLeft : 0);
    const int y = rect.top - scrollY + (shiftY ? offsetY - minTop : 0);
    ::SetWindowPos(hwnd, nullptr, x, y, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
