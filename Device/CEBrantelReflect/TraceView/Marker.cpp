/*
 * Draws one vertical marker with its optional arrows, trace-point cross and distance label, all
 * except the arrow fill in exclusive-or fashion, so a second Draw with unchanged state takes the
 * first one away. SetPosition and SetVisible build on that: they draw once to erase, change the
 * state, then message the owner and draw again. The device context is lent from outside, and
 * nothing is drawn until it is set and the marker is attached. The line and label coordinates are
 * only read here, so they must match what is on screen whenever an erase is due.
 */
#include "traceview/Marker.h"

#include <algorithm>

#include "appcore/OtdrDeviceManager.h"
#include "devui/FontCreator.h"
#include "sor/TLenUnit.h"
#include "traceview/DistanceText.h"

namespace {

constexpr COLORREF kTextColourB = 0x00006EFF;
constexpr COLORREF kTextColourOthers = 0x00FF6E00;
constexpr COLORREF kArrowPenColour = 0x787878;
constexpr COLORREF kArrowBrushColour = 0xDCDCDC;
constexpr int kMarkerB = 3;

// The label picture that every marker composes its text in (created once,
// of the first label's size).
struct SharedLabelBitmap {
  CDC dc;
  CBitmap bitmap;
  int width = 0;
  int height = 0;
};

SharedLabelBitmap& LabelBitmap()
{
  static SharedLabelBitmap shared;
  return shared;
}

}  // namespace

CMarker::CMarker(CWnd* owner) : owner(owner) { CreateTahomaFont(labelFont, 11, FW_BOLD); }

CMarker::~CMarker() = default;

// Builds a separate GDI pen with the same attributes, so the marker does not depend on how long
// the source pen lives.
void CMarker::SetPen(const CPen& source)
{
  LOGPEN logPen{};
  source.GetLogPen(&logPen);
  pen.DeleteObject();
  pen.CreatePenIndirect(&logPen);
}

void CMarker::Draw()
{
  if (!attached || dc == nullptr)
    return;
  CPen* oldPen = dc->SelectObject(&pen);
  // DrawLabel reads this colour back from the context, so it has to be set before the label is
  // drawn.
  dc->SetTextColor(id == kMarkerB ? kTextColourB : kTextColourOthers);
  const int oldRop = dc->SetROP2(R2_XORPEN);
  if (inView) {
    dc->MoveTo(x, lineTop);
    dc->LineTo(x, lineBottom);
    if (active && showArrows)
      DrawArrows();
    if (tracePointFlag && tracePointPen != nullptr) {
      // A short cross at the trace point, in the one-pixel XOR pen.
      CPen* linePen = dc->SelectObject(const_cast<CPen*>(tracePointPen));
      dc->MoveTo(x - 3, traceY);
      // LineTo leaves out its end point, so +4 makes the cross reach from x - 3 to x + 3, evenly
      // around the line.
      dc->LineTo(x + 4, traceY);
      dc->MoveTo(x, traceY - 3);
      dc->LineTo(x, traceY + 4);
      dc->SelectObject(linePen);
    }
  }
  if (showLabel)
    DrawLabel();
  dc->SetROP2(oldRop);
  dc->SelectObject(oldPen);
}

void CMarker::DrawArrows()
{
  CPen arrowPen(PS_SOLID, 1, kArrowPenColour);
  CBrush arrowBrush(kArrowBrushColour);
  CPen* oldPen = dc->SelectObject(&arrowPen);
  CBrush* oldBrush = dc->SelectObject(&arrowBrush);
  const int y0 = shortLength == 0 ? lineBottom - 20 : lineBottom - 4;
  const POINT left[3] = {{x - 9, y0}, {x - 3, y0 - 4}, {x - 3, y0 + 4}};
  const POINT right[3] = {{x + 8, y0}, {x + 2, y0 - 4}, {x + 2, y0 + 4}};
  dc->Polygon(left, 3);
  dc->Polygon(right, 3);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CMarker::DrawLabel()
{
  CString text;
  if (LenUnit != nullptr)
    text = FormatDistanceText(*LenUnit, position * 0.00001);
  // A labelSide of -1 puts the label left of the line, 0 right of it. With labelX 280 and
  // labelWidth 60 the left edge is 222 or 282.
  CRect rect(labelX + labelWidth * labelSide + 2, lineTop + labelHeight * labelRow, 0, 0);
  rect.right = rect.left + labelWidth;
  rect.bottom = rect.top + labelHeight;
  labelRect = rect;
  SharedLabelBitmap& shared = LabelBitmap();
  if (shared.dc.GetSafeHdc() == nullptr) {
    shared.dc.CreateCompatibleDC(dc);
    shared.bitmap.CreateCompatibleBitmap(dc, labelWidth, labelHeight);
    shared.dc.SelectObject(&shared.bitmap);
    shared.width = labelWidth;
    shared.height = labelHeight;
  }
  const CRect local(0, 0, shared.width, shared.height);
  // Black pixels change nothing under SRCINVERT, so the label toggles only its glyphs and frame,
  // and the same blit removes them again.
  shared.dc.FillSolidRect(&local, RGB(0, 0, 0));
  shared.dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = shared.dc.SelectObject(&labelFont);
  shared.dc.SetTextColor(dc->GetTextColor());
  shared.dc.TextOut(0, 0, text);
  shared.dc.SelectObject(oldFont);
  if (!inView) {
    // Off-screen lines keep a framed label at the plot's edge.
    const COLORREF frame = invertedBackground ? RGB(0, 0, 0) : (active ? 0x00FF00FF : 0x00FFFFFF);
    CBrush frameBrush(frame);
    shared.dc.FrameRect(&local, &frameBrush);
  }
  dc->BitBlt(rect.left, rect.top, labelWidth, labelHeight, &shared.dc, 0, 0, SRCINVERT);
}

void CMarker::Paint()
{
  if (attached)
    Draw();
}

void CMarker::Redraw()
{
  if (!attached || owner == nullptr)
    return;
  // SendMessage returns only after the owner's handler has run, so Draw comes on top of whatever
  // the handler did.
  owner->SendMessage(kRedrawMessage, static_cast<WPARAM>(id), 0);
  Draw();
}

void CMarker::SetVisible(bool visible)
{
  if (visible == shown)
    return;
  shown = visible;
  // The marker is still on screen here, so one more Draw erases it.
  if (!visible) {
    if (attached)
      Draw();
    return;
  }
  Redraw();
}

void CMarker::SetPosition(int32_t p)
{
  if (p != position) {
    // The erase must come before position changes: the label text is made from position, and a new
    // text would not cancel the old one.
    const bool drawn = shown && attached;
    if (drawn)
      Draw();
    position = p;
    if (drawn) {
      if (owner == nullptr) {
        notifyMove = true;
        return;
      }
      owner->SendMessage(kRedrawMessage, static_cast<WPARAM>(id), 0);
      Draw();
    }
  }
  // The owner is told even when p equals the old position. Clearing notifyMove silences one call
  // only, because the flag is set again below.
  if (owner != nullptr && notifyMove)
    owner->SendMessage(kMovedMessage, static_cast<WPARAM>(id), static_cast<LPARAM>(position));
  notifyMove = true;
}
