/*
 * Shows a small preview of a trace with caption, selection frame and two marker lines. Drawing
 * goes to an off-screen canvas that is then copied to the window, and OnPaint repeats only that
 * copy. DrawTrace sets the origin and scale that the markers and the selection need, so it has to
 * come before them. Selection and marker lines are drawn invertingly, and the class remembers
 * their last place to erase them. Messages such as the loading text bypass the canvas, while mouse
 * input is passed to the owner as messages.
 */
#include "traceview/PrevDialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/Ref.h"
#include "appcore/TraceViewResources.h"
#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/IconUtils.h"
#include "devui/StringUtils.h"
#include "sor/TSorData.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// The message font (bold) and the smallest size a long message may take.
constexpr int kMessageFontHeight = 22;
constexpr int kMessageFontWeight = 900;
constexpr int kSmallestMessageFontHeight = 8;
constexpr const char* kAssertSource = "PrevDialog";
constexpr int kDecimation = 5;
constexpr int kCornerDrop = 11;
constexpr int kMinSelection = 8;

// A length of -1 makes the count include the terminator. If the conversion fails the count is 0,
// and the one-character buffer yields an empty string.
CString NarrowToWide(const char* text)
{
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string wide(static_cast<size_t>(length > 0 ? length : 1), u'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  return CString(wide.c_str());
}

COLORREF InvertColour(COLORREF colour)
{
  return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}
}  // namespace

IMPLEMENT_DYNAMIC(CPrevDialog, CDialog)

BEGIN_MESSAGE_MAP(CPrevDialog, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CPrevDialog::CPrevDialog(CWnd* parent) : CDialog(IDD_PREVIEW, parent) {}

CPrevDialog::~CPrevDialog()
{
  // GDI does not delete a bitmap that is still selected into a context, so the context's first
  // bitmap goes back before the deletes.
  if (memoryDc.GetSafeHdc() != nullptr && originalBitmap != nullptr)
    ::SelectObject(memoryDc.GetSafeHdc(), originalBitmap);
  canvasBitmap.DeleteObject();
  memoryDc.DeleteDC();
}

BOOL CPrevDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  CreateCommonFont(messageFont, kMessageFontHeight, kMessageFontWeight);
  return TRUE;
}

bool CPrevDialog::IsInverted() const { return GetAppConfiguration().GetInvertBackground(); }

// Maps an extent value to a canvas pixel; adding 0.5 before the cast rounds values that are not
// negative.
int CPrevDialog::ToScreenX(int x) const { return static_cast<int>((x - xOrigin) * xScale + 0.5); }

int CPrevDialog::ToScreenY(int y) const { return static_cast<int>((y - yOrigin) * yScale + 0.5); }

// Measures the window only when the canvas is first made. DrawTrace measures again at each drawing
// and so follows a resize.
void CPrevDialog::EnsureCanvas()
{
  if (memoryDc.GetSafeHdc() != nullptr)
    return;
  CClientDC windowDc(this);
  memoryDc.CreateCompatibleDC(&windowDc);
  GetClientRect(&canvasRect);
  NewCanvasBitmap();
}

void CPrevDialog::NewCanvasBitmap()
{
  CClientDC windowDc(this);
  if (originalBitmap != nullptr)
    ::SelectObject(memoryDc.GetSafeHdc(), originalBitmap);
  canvasBitmap.DeleteObject();
  // Made to match the window, because a new memory context is monochrome. The minimum of 1 avoids
  // the monochrome bitmap that GDI returns for a zero size.
  canvasBitmap.CreateCompatibleBitmap(&windowDc, std::max(1, canvasRect.Width()), std::max(1, canvasRect.Height()));
  HGDIOBJ previous = ::SelectObject(memoryDc.GetSafeHdc(), canvasBitmap.GetSafeHandle());
  // Only the first selection returns the context's own bitmap; later ones must not overwrite it.
  if (originalBitmap == nullptr)
    originalBitmap = previous;
}

void CPrevDialog::CopyCanvasToWindow()
{
  if (memoryDc.GetSafeHdc() == nullptr || m_hWnd == nullptr)
    return;
  CClientDC windowDc(this);
  windowDc.BitBlt(canvasRect.left, canvasRect.top, canvasRect.Width(), canvasRect.Height(), &memoryDc, 0, 0, SRCCOPY);
}

void CPrevDialog::PrepareCanvas()
{
  EnsureCanvas();
  memoryDc.FillSolidRect(0, 0, canvasRect.Width(), canvasRect.Height(),
                         IsInverted() ? RGB(0, 0, 0) : RGB(255, 255, 255));
  CopyCanvasToWindow();
}

COLORREF CPrevDialog::GetCanvasPixel(int x, int y)
{
  return memoryDc.GetSafeHdc() != nullptr ? memoryDc.GetPixel(x, y) : CLR_INVALID;
}

// Draws a new trace, or the last one again when ref is null. Extent and selection hold distances
// times 100000 and levels times 1000; without an extent the whole trace is shown.
void CPrevDialog::DrawTrace(CRef* ref, const RECT* extent, const RECT* selection)
{
  if (ref != nullptr) {
    // Only a plain pointer is kept, so the trace must outlive any later call with a null ref.
    trace = ref->Data.get();
    traceColour = ref->colour;
    levelOffset = ref->levelOffset;
  }
  if (trace == nullptr || trace->DataPoints == nullptr || trace->FixedParameters == nullptr)
    return;
  const TSorData& data = *trace;
  int32_t left, top, right, bottom;
  if (extent != nullptr) {
    left = extent->left;
    top = extent->top;
    right = extent->right;
    bottom = extent->bottom;
  } else {
    left = static_cast<int32_t>(data.PointToDistance(0) * 100000);
    right = static_cast<int32_t>(data.PointToDistance(data.FixedParameters->GetPointsCount()) * 100000);
    top = static_cast<int32_t>(data.LowestLevel * 1000);
    bottom = static_cast<int32_t>(data.HighestLevel * 1000);
  }
  // Equal borders would make the scale divisions below divide by zero.
  if (data.DataPoints->GetPointsCount() < 1 || right == left || bottom == top)
    return;
  EnsureCanvas();
  GetClientRect(&canvasRect);
  xOrigin = left;
  yOrigin = top;
  // With 200 pixels for an extent from 0 to 4000000 the scale is 0.00005, so 2000000 lands on
  // column 100.
  xScale = static_cast<double>(canvasRect.Width()) / (right - left);
  yScale = static_cast<double>(canvasRect.Height()) / (bottom - top);
  NewCanvasBitmap();
  memoryDc.FillRect(
      CRect(0, 0, canvasRect.Width(), canvasRect.Height()),
      CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(IsInverted() ? BLACK_BRUSH : WHITE_BRUSH))));
  DrawCurve(data, left, right, top, bottom);
  if (selection != nullptr)
    DrawSelectionRect(selection->left, selection->top, selection->right, selection->bottom, false);
  // The new canvas holds no marker lines. Old columns left here would make DrawMarkers draw lines
  // when it means to erase them.
  markerColumns[0] = markerColumns[1] = -1;
  // DrawCaption copies its argument into caption, so passing caption itself would copy a buffer
  // onto itself.
  const std::string stored = caption;
  DrawCaption(stored.c_str());
  CopyCanvasToWindow();
}

void CPrevDialog::DrawCurve(const TSorData& data, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
  const COLORREF colour = IsInverted() ? InvertColour(traceColour) : traceColour;
  CPen pen(PS_SOLID, 0, colour);
  CPen* oldPen = memoryDc.SelectObject(&pen);
  // Subtracting from top plus bottom turns the axis over. With top 0, bottom 40000 and no offset,
  // level 40 falls on row 0 and level 0 on the lower edge.
  const double base = static_cast<double>(top) + bottom + levelOffset;
  const auto row = [&](double level) {
    return static_cast<int>((std::trunc(base - 1000 * level) - top) * yScale + 0.5);
  };
  const auto column = [&](int32_t point) {
    const int32_t x = static_cast<int32_t>(data.PointToDistance(point) * 100000);
    return static_cast<int>((x - left) * xScale + 0.5);
  };
  const TSorBlockDataPoints& points = *data.DataPoints;
  // The extent's borders go from distance through time to sample numbers; a start before the first
  // sample is cut to 0 below.
  int32_t p = static_cast<int32_t>(data.TimeToPoint(data.DistanceToTime(left * 1e-5)));
  const int32_t end = static_cast<int32_t>(data.TimeToPoint(data.DistanceToTime(right * 1e-5)));
  p = std::max(p, 0);
  memoryDc.MoveTo(column(p), canvasRect.Height());
  // One vertical stroke per column between the first and the last level
  // sampled in it, every fifth point: the cost follows the width.
  for (int c = column(p); c < canvasRect.right && p < end; ++c) {
    const double first = points.GetLevel(p);
    double last = first;
    const int32_t s = p;
    // A column that the next sample has not reached yet draws nothing, and the following LineTo
    // bridges the gap when samples are wider apart than pixels.
    if (column(p) <= c) {
      do {
        last = points.GetLevel(p);
        // If p is 100 and the next column begins at sample 112, samples 100, 105 and 110 are read
        // and p moves on to 115.
        p += kDecimation;
      } while (p < end && column(p) <= c);
    }
    if (p != s) {
      // The higher level comes first, so the pen joins the previous column at the top of the
      // stroke and then runs down it.
      memoryDc.LineTo(c, row(std::max(first, last)));
      memoryDc.LineTo(c, row(std::min(first, last)));
    }
  }
  memoryDc.SelectObject(oldPen);
}

// Draws straight to the window, so a later OnPaint brings back the canvas and not the message.
void CPrevDialog::ShowMessage(const CString& message)
{
  CFont smallerFonts[2];  // outlive the guard that deselects them
  CClientDC windowDc(this);
  CDC* dc = &windowDc;
  DcStateGuard guard(windowDc);
  if (messageFont.GetSafeHandle() != nullptr)
    dc->SelectObject(&messageFont);
  CRect clientRect;
  GetClientRect(&clientRect);
  // DT_CALCRECT draws nothing but overwrites the rectangle with the text's size, so each attempt
  // starts from the client area again.
  CRect textRect = clientRect;
  FATAL_ASSERT(dc->DrawText(message, textRect, DT_CALCRECT));
  // The window is a thumbnail: a message wider than it gets the same font a
  // size smaller until it fits, or it would be cut at both ends.
  // The two fonts take turns, so that the one deleted is never selected.
  for (int heightDelta = kMessageFontHeight - 1;
       textRect.Width() > clientRect.Width() && heightDelta >= kSmallestMessageFontHeight; --heightDelta) {
    CFont& smaller = smallerFonts[heightDelta % 2];
    smaller.DeleteObject();
    CreateCommonFont(smaller, heightDelta, kMessageFontWeight);
    dc->SelectObject(&smaller);
    textRect = clientRect;
    FATAL_ASSERT(dc->DrawText(message, textRect, DT_CALCRECT));
  }
  // Half of the spare space goes before the text: a width of 60 in a client of 100 starts at 20.
  // The draw format 0 then places it at this corner.
  CRect targetRect(clientRect.left + (clientRect.Width() - textRect.Width()) / 2,
                   clientRect.top + (clientRect.Height() - textRect.Height()) / 2, clientRect.right, clientRect.bottom);
  dc->FillSolidRect(&clientRect, 0xFFFFFF);
  FATAL_ASSERT(dc->DrawText(message, targetRect, 0));
}

void CPrevDialog::ShowLoading() { ShowMessage(LoadResourceString(IDS_PREVIEW_LOADING)); }

void CPrevDialog::ShowLoadError() { ShowMessage(LoadResourceString(IDS_PREVIEW_LOAD_ERROR)); }

void CPrevDialog::DrawCornerIcon()
{
  // LoadIcon returns a shared icon, which must not be destroyed after use.
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_PREVIEW_CORNER));
  FATAL_ASSERT(icon);
  CClientDC windowDc(this);
  CDC* dc = &windowDc;
  FATAL_ASSERT(dc);
  CRect clientRect;
  GetClientRect(&clientRect);
  const CSize iconSize = GetIconSize(icon);
  const int borderDist = 2;
  FATAL_ASSERT(dc->DrawIcon(clientRect.right - iconSize.cx - borderDist, clientRect.top + borderDist, icon));
}

void CPrevDialog::SetCaption(const char* text)
{
  DrawCaption(text);
  CopyCanvasToWindow();
}

// Writes the caption right-aligned in the top corner of the canvas and remembers it. The window
// changes only when CopyCanvasToWindow follows, as in SetCaption.
void CPrevDialog::DrawCaption(const char* text)
{
  if (memoryDc.GetSafeHdc() == nullptr || text == nullptr)
    return;
  CFont font;
  CreateTahomaFont(font, 11, 400);
  CFont* oldFont = memoryDc.SelectObject(&font);
  const bool inverted = IsInverted();
  const COLORREF background = inverted ? RGB(0, 0, 0) : RGB(255, 255, 255);
  memoryDc.SetBkColor(background);
  memoryDc.SetTextColor(inverted ? RGB(255, 255, 255) : RGB(0, 0, 0));
  // The old caption is wiped, so a shorter new one leaves nothing behind.
  const CString previous = NarrowToWide(caption);
  if (!previous.IsEmpty()) {
    // The old text is measured in the font it was drawn with, so the font has to be selected
    // before this.
    const CSize size = memoryDc.GetTextExtent(previous);
    memoryDc.FillSolidRect(canvasRect.right - size.cx, canvasRect.top, size.cx, size.cy, background);
  }
  // Kept within the caption's buffer: a longer text is cut.
  std::strncpy(caption, text, kCaptionLimit);
  // strncpy adds no terminator when it cuts the text, so it is set here; the buffer needs
  // kCaptionLimit + 1 characters.
  caption[kCaptionLimit] = '\0';
  const CString shown = NarrowToWide(caption);
  const CSize size = memoryDc.GetTextExtent(shown);
  memoryDc.ExtTextOut(canvasRect.right - size.cx, canvasRect.top, ETO_OPAQUE, nullptr, shown, shown.GetLength(),
                      nullptr);
  memoryDc.SelectObject(oldFont);
}

void CPrevDialog::DrawMarkerLine(CDC& dc, int column)
{
  const int x = canvasRect.left + column;
  // Near the right edge the line leaves the caption's corner free.
  const int top = x >= canvasRect.right - kCornerWidth ? canvasRect.top + kCornerDrop : canvasRect.top;
  dc.MoveTo(x, top);
  dc.LineTo(x, canvasRect.bottom);
}

// Moves the two marker lines to new distances. A line is touched only when its column changes, and
// -1 means that it is not on the canvas yet.
void CPrevDialog::DrawMarkers(int xFirst, int xSecond)
{
  if (memoryDc.GetSafeHdc() == nullptr)
    return;
  CAppColors colours(AfxGetApp());
  colours.Load(IsInverted());
  CPen firstPen(PS_SOLID, 2, colours.Get(acLeftMarker));
  CPen secondPen(PS_SOLID, 2, colours.Get(acRightMarker));
  // Under this mode a second line with the same pen restores the pixels, and on a white ground the
  // line shows in the pen's own colour.
  const int oldRop = memoryDc.SetROP2(R2_NOTXORPEN);
  CPen* oldPen = memoryDc.SelectObject(&firstPen);
  const int first = static_cast<int>((xFirst - xOrigin) * xScale);
  if (first != markerColumns[0]) {
    if (markerColumns[0] != -1)
      DrawMarkerLine(memoryDc, markerColumns[0]);
    DrawMarkerLine(memoryDc, first);
    markerColumns[0] = first;
  }
  memoryDc.SelectObject(&secondPen);
  int second = static_cast<int>((xSecond - xOrigin) * xScale);
  // Two lines in one column would mix their colours, so the second steps aside: 50 and 50 become
  // 50 and 51.
  if (second == first)
    ++second;
  if (second != markerColumns[1]) {
    if (markerColumns[1] != -1)
      DrawMarkerLine(memoryDc, markerColumns[1]);
    DrawMarkerLine(memoryDc, second);
    markerColumns[1] = second;
  }
  memoryDc.SelectObject(oldPen);
  memoryDc.SetROP2(oldRop);
  CopyCanvasToWindow();
}

void CPrevDialog::DrawSelectionRect(int x1, int y1, int x2, int y2, bool eraseOld)
{
  if (memoryDc.GetSafeHdc() == nullptr)
    return;
  // DrawFocusRect inverts, so drawing the stored rectangle again removes it. This is right only
  // while that rectangle is on the canvas, hence false from DrawTrace, which starts with a new
  // one.
  if (eraseOld)
    memoryDc.DrawFocusRect(&selectionRect);
  CRect rect(ToScreenX(x1), ToScreenY(y1), ToScreenX(x2), ToScreenY(y2));
  // Keeps a tiny selection visible by widening it around its centre: a width of 4 grows by 2 on
  // each side to 8, and 5 grows to 9.
  if (rect.Width() < kMinSelection) {
    const int grow = 4 - rect.Width() / 2;
    rect.left -= grow;
    rect.right += grow;
  }
  if (rect.Height() < kMinSelection) {
    const int grow = 4 - rect.Height() / 2;
    rect.top -= grow;
    rect.bottom += grow;
  }
  selectionRect = rect;
  memoryDc.DrawFocusRect(&selectionRect);
}

void CPrevDialog::UpdateSelection(int x1, int y1, int x2, int y2)
{
  DrawSelectionRect(x1, y1, x2, y2, true);
  CopyCanvasToWindow();
}

// The message is sent, not posted, so the owner has handled it on return. Handlers therefore
// update lastPoint before they call this.
void CPrevDialog::Notify(WPARAM wParam, LPARAM lParam)
{
  if (owner != nullptr && owner->m_hWnd != nullptr)
    owner->SendMessage(kStylusMessage, wParam, lParam);
}

void CPrevDialog::OnLButtonDown(UINT nFlags, CPoint point)
{
  lastPoint = point;
  tracking = true;
  Notify(0, 0);
  CDialog::OnLButtonDown(nFlags, point);
}

void CPrevDialog::OnMouseMove(UINT nFlags, CPoint point)
{
  // Moves count only between button down and button up, so mere hovering sends nothing.
  if (tracking) {
    lastPoint = point;
    Notify(0, 0);
  }
  CDialog::OnMouseMove(nFlags, point);
}

void CPrevDialog::OnLButtonUp(UINT nFlags, CPoint point)
{
  lastPoint = point;
  // The release message uses 1, 1 where press and move use 0, 0. It is left out when the selection
  // covers the whole canvas.
  if (selectionRect != canvasRect)
    Notify(1, 1);
  tracking = false;
  CDialog::OnLButtonUp(nFlags, point);
}

void CPrevDialog::OnPaint()
{
  // Constructed even when there is no canvas, because it validates the window; otherwise WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  if (memoryDc.GetSafeHdc() != nullptr)
    dc.BitBlt(canvasRect.left, canvasRect.top, canvasRect.Width(), canvasRect.Height(), &memoryDc, 0, 0, SRCCOPY);
}
