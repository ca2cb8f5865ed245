/*
 * Draws a tick at the events on the trace picture, numbers those with enough room, and adds
 * distance and total loss at the last one. Build turns the events into ticks holding position,
 * level and accumulated loss; Draw scales these to client pixels, decides which get a label and
 * passes the visible ones to DrawTick. The ticks are copies, so Build has to run again when the
 * events change. DrawTick works on the context that Draw sets for the length of one pass.
 */
#include "traceview/EventTicks.h"

#include <algorithm>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/EventsView.h"
#include "devui/DcStateGuard.h"
#include "devui/FontCreator.h"
#include "sor/TSorData.h"
#include "traceview/DistanceText.h"
#include "win/gdi.h"
#include "win/user.h"

CEventTicks::CEventTicks(TLenUnit* lenUnit, COLORREF tickColour) : lenUnit(lenUnit), tickColour(tickColour)
{
  CreateCommonFont(commonFont, 12, 400);
}

CEventTicks::~CEventTicks() { ticks.clear(); }

void CEventTicks::Build(const CEventsView& eventsView, const TSorData& data)
{
  ticks.clear();
  const int count = eventsView.GetEventsNum();
  if (count == 0)
    return;
  // Starting at the first event's own position makes its section length zero, so the sum starts
  // from nothing.
  double prev = eventsView.GetEvent(0).position;
  double running = 0.0;
  for (int i = 0; i < count; ++i) {
    const KeyEventRecord e = eventsView.GetEvent(i);
    // The view's index is mapped to the data's own index first. The pointer stays null when the
    // data has no key events.
    const TSorBlockKeyEvents1E* k = data.KeyEvents ? data.KeyEvents->Events.At(eventsView.ViewToDataIndex(i)) : nullptr;
    EventTick tick;
    tick.position = static_cast<int32_t>(e.position * 100000);
    tick.index = i;
    tick.isLast = i == count - 1;
    tick.distance = e.position;
    // The first event sits on the launch level: its level is taken at its
    // third marker.
    const double levelDistance = i == 0 ? e.ML[2] : e.position;
    // Levels are kept in thousandths: 25.5 becomes 25500.
    tick.level = static_cast<int32_t>(1000 * data.LevelAtTime(data.DistanceToTime(levelDistance), true));
    // Adds the section up to this event to the sum so far. With events at 0, 10 and 20 km, an
    // attenuation of 0.2 and a loss of 0.1 at the second only, t is 0, then 2.0, then 2.0 + 2.1 =
    // 4.1.
    const double t = (e.position - prev) * e.attenuation + running;
    // The last event's own loss is left out when its stored ML2 and ML3 coincide.
    if (tick.isLast)
      tick.totalLoss = k != nullptr && k->ML2 == k->ML3 ? t : t + e.loss;
    ticks.push_back(tick);
    prev = e.position;
    // The first event's loss is likewise left out when its first two locations coincide.
    running = i == 0 && e.ML[0] == e.ML[1] ? t : t + e.loss;
  }
}

void CEventTicks::Draw(CDC& paintDc, const CRect& clientRect, const TickWindow& window, int32_t extentBottom,
                       int32_t levelOffset, const CRect& covered)
{
  DcStateGuard guard(paintDc);
  dc = &paintDc;
  // Pixels per plot unit. The window must have a width and a height, as both are divisors.
  const double kx = static_cast<double>(clientRect.Width()) / (window.right - window.left);
  const double ky = static_cast<double>(clientRect.Height()) / (window.bottom - window.top);
  const bool inverted = GetAppConfiguration().GetInvertBackground();
  paintDc.SetBkColor(inverted ? 0 : 0xFFFFFF);
  LOGFONT description{};
  description.lfHeight = 12;
  lstrcpynW(description.lfFaceName, u"Arial", LF_FACESIZE);
  tickFont.DeleteObject();
  tickFont.CreateFontIndirect(&description);
  paintDc.SelectObject(&tickFont);
  for (size_t i = 0; i < ticks.size(); ++i) {
    EventTick& tick = ticks[i];
    tick.clientX = static_cast<int>((tick.position - window.left) * kx);
    // Client y grows downwards, so the level is subtracted. With an offset of 30000, a level of
    // 25000, window.top at 1000, extentBottom at 0 and ky of 0.01, the tick lands at y 40.
    tick.clientY = static_cast<int>(((levelOffset - tick.level) - (window.top - extentBottom)) * ky + 0.5);
    const int w = kHalfWidth;
    bool drawn;
    if (clientRect.left <= tick.clientX - w && tick.clientX + w <= clientRect.right && clientRect.top <= tick.clientY &&
        tick.clientY <= clientRect.bottom) {
      // Labelled only when its box meets no box of an earlier labelled tick.
      const CRect box(tick.clientX - w, tick.clientY - kHalfHeight, tick.clientX + w, tick.clientY + kHalfHeight);
      tick.labelled = true;
      // Earlier ticks without a label do not block. If the second of three ticks overlaps both
      // others, and these do not meet, the first and third are labelled.
      for (size_t j = 0; j < i; ++j) {
        const EventTick& earlier = ticks[j];
        const CRect other(earlier.clientX - w, earlier.clientY - kHalfHeight, earlier.clientX + w,
                          earlier.clientY + kHalfHeight);
        CRect overlap;
        if (earlier.labelled && overlap.IntersectRect(&box, &other))
          tick.labelled = false;
      }
      drawn = true;
    } else {
      tick.labelled = false;
      // A tick cut by the side edge is still drawn, without a label, while its centre is inside.
      drawn = clientRect.PtInRect(CPoint(tick.clientX, tick.clientY)) != FALSE;
    }
    if (drawn)
      DrawTick(tick, covered);
  }
  dc = nullptr;
  // Selecting a stock font first releases tickFont, so that it can be deleted.
  paintDc.SelectStockObject(SYSTEM_FONT);
  tickFont.DeleteObject();
}

void CEventTicks::DrawTick(const EventTick& tick, const CRect& covered)
{
  CPen pen(PS_SOLID, 1, tickColour);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(tick.clientX, tick.clientY - kHalfHeight);
  dc->LineTo(tick.clientX, tick.clientY + kHalfHeight);
  // LineTo leaves out its end point, so the foot covers x - 4 to x + 4 and is symmetrical.
  dc->MoveTo(tick.clientX - 4, tick.clientY + kHalfHeight);
  dc->LineTo(tick.clientX + 5, tick.clientY + kHalfHeight);
  dc->SelectObject(oldPen);
  dc->SetTextColor(tickColour);
  if (!tick.labelled)
    return;
  CString number;
  number.Format(u"%d", tick.index);
  {
    const CSize size = dc->GetTextExtent(number);
    const int bottom = tick.clientY + 23;
    // The box is the area the right- and bottom-aligned number will fill, so a collision is found
    // before anything is drawn.
    const CRect box(tick.clientX + 4 - size.cx, bottom - size.cy, tick.clientX + 4, bottom);
    const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc->ExtTextOut(tick.clientX + 4, bottom + BelowCovered(box, covered), ETO_OPAQUE, nullptr, number,
                   number.GetLength(), nullptr);
    dc->SetTextAlign(oldAlign);
  }
  // The distance cannot be formatted without a length unit, and the loss is then left out with it.
  if (!tick.isLast || lenUnit == nullptr)
    return;
  const CString distance = FormatDistanceText(*lenUnit, tick.distance);
  const CString loss = FormatDecimals(tick.totalLoss, 3);
  CFont* oldFont = dc->SelectObject(&commonFont);
  CRect measured(0, 0, 0, 0);
  // DT_CALCRECT measures without drawing; the height found here also becomes the step between the
  // two lines.
  dc->DrawText(distance, &measured, DT_CALCRECT);
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  const int left = tick.clientX + 5;
  const int baseline = tick.clientY + 16;
  const int width = std::max(measured.Width(), static_cast<int>(dc->GetTextExtent(loss).cx));
  // Spans both lines, from the ascent above the first baseline to the descent below the second, so
  // they move down together.
  const CRect box(left, baseline - metrics.tmAscent, left + width, baseline + measured.Height() + metrics.tmDescent);
  const int down = BelowCovered(box, covered);
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_BASELINE);
  dc->ExtTextOut(left, baseline + down, ETO_OPAQUE, nullptr, distance, distance.GetLength(), nullptr);
  dc->ExtTextOut(left, baseline + down + measured.Height(), ETO_OPAQUE, nullptr, loss, loss.GetLength(), nullptr);
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
}

// Returns how far down a text must move to clear the covered area, or 0 when they do not meet. A
// box with its top at 40 against an area ending at 50 gives 11, which puts the top at 51.
int CEventTicks::BelowCovered(const CRect& box, const CRect& covered)
{
  CRect overlap;
  if (covered.IsRectEmpty() || !overlap.IntersectRect(&box, &covered))
    return 0;
  return covered.bottom + 1 - box.top;
}
