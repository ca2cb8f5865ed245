/*
 * Owns the markers of a trace plot and keeps them apart, inside their limits and placed on screen.
 * Index order stands for left-to-right order, and the neighbour walks of MoveMarker, IsPlaceFree
 * and FindReachedMarker rely on it. Positions are distances, which UpdateMarkerGeometry turns into
 * pixels through the plot. Moves go through CMarker::SetPosition, which erases, redraws and
 * notifies the plot as owner. Hidden markers are skipped by the walks but are still shifted by
 * MoveAllBy.
 */
#include "traceview/MarkersSet.h"

#include <algorithm>

#include "appcore/ApplicationContext.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/SchemePens.h"
#include "traceview/TracePlotCtrl.h"

namespace {

constexpr int kTracePointPenSlot = 13;
constexpr int kSpliceRegime = 3;

}  // namespace

CMarkersSet::CMarkersSet(SchemePens* pens, CTracePlotCtrl* plot) : pens(pens), plot(plot)
{
  // The pen is copied before the markers are made. They hold only the address of sharedPen, which
  // stays valid because the set owns both.
  if (pens != nullptr && pens->pens[kTracePointPenSlot]) {
    LOGPEN logPen{};
    pens->pens[kTracePointPenSlot]->GetLogPen(&logPen);
    sharedPen.CreatePenIndirect(&logPen);
  }
  SetMarkersCount();
}

CMarkersSet::~CMarkersSet() = default;

// Appends without clearing, so it expects an empty list. Each marker's id equals its index, which
// the neighbour walks use to continue from a marker.
void CMarkersSet::SetMarkersCount()
{
  for (int i = 0; i < kMarkersCount; ++i) {
    auto marker = std::make_unique<CMarker>(plot);
    if (pens != nullptr && pens->pens[static_cast<size_t>(i)])
      marker->SetPen(*pens->pens[static_cast<size_t>(i)]);
    marker->id = i;
    marker->attached = true;
    marker->tracePointPen = &sharedPen;
    markers.push_back(std::move(marker));
  }
}

CMarker* CMarkersSet::GetMarker(int i) const
{
  if (i < 0 || i >= static_cast<int>(markers.size()))
    return nullptr;
  return markers[static_cast<size_t>(i)].get();
}

CMarker* CMarkersSet::GetActiveMarker() const
{
  for (const auto& marker : markers)
    if (marker->active)
      return marker.get();
  return nullptr;
}

void CMarkersSet::SetAllActive(bool active)
{
  for (auto& marker : markers)
    marker->active = active;
}

// An index of -1 activates all markers, after which GetActiveMarker returns the first. Any other
// index without a marker leaves none active.
void CMarkersSet::SetActiveMarker(int i)
{
  if (i == -1) {
    SetAllActive(true);
    return;
  }
  SetAllActive(false);
  if (CMarker* marker = GetMarker(i))
    marker->active = true;
}

// Searches downwards from i - 1 and returns null when no shown marker is left. An i past the end
// is cut, so kMarkersCount finds the last shown marker.
CMarker* CMarkersSet::GetPrevShown(int i) const
{
  for (int k = std::min(i, kMarkersCount) - 1; k >= 0; --k)
    if (markers[static_cast<size_t>(k)]->shown)
      return markers[static_cast<size_t>(k)].get();
  return nullptr;
}

// The mirror search upwards: an i of -1 finds the first shown marker.
CMarker* CMarkersSet::GetNextShown(int i) const
{
  for (int k = std::max(i + 1, 0); k < kMarkersCount; ++k)
    if (markers[static_cast<size_t>(k)]->shown)
      return markers[static_cast<size_t>(k)].get();
  return nullptr;
}

int CMarkersSet::GetShownCount() const
{
  return static_cast<int>(std::count_if(markers.begin(), markers.end(), [](const auto& m) { return m->shown; }));
}

int32_t CMarkersSet::MinimumSpacing() const
{
  // trunc(3 px of the window): the plot's own scale (1.0 without a client).
  return CTracePlotCtrl::ToPlotUnits(plot->ScaleXToSamples(3.0));
}

// False with blockingId -1 means that p is outside the limits; false with an id names a marker in
// the way.
bool CMarkersSet::IsPlaceFree(int i, int32_t p, int& blockingId) const
{
  blockingId = -1;
  if (p < minPosition || p > maxPosition)
    return false;
  const int32_t g = MinimumSpacing();
  // The walk goes on while neighbours are too close, so blockingId ends as the farthest of them.
  // With g 30 and p 100, a neighbour at 120 blocks because 120 - 30 is not above 100.
  for (CMarker* m = GetNextShown(i); m != nullptr && m->position - g <= p; m = GetNextShown(m->id))
    blockingId = m->id;
  if (blockingId != -1)
    return false;
  for (CMarker* m = GetPrevShown(i); m != nullptr && m->position + g >= p; m = GetPrevShown(m->id))
    blockingId = m->id;
  return blockingId == -1;
}

void CMarkersSet::UpdateMarkerGeometry(int i)
{
  CMarker* marker = GetMarker(i);
  if (marker == nullptr)
    return;
  CRect client;
  plot->GetClientRect(&client);
  marker->x = CTracePlotCtrl::ToPlotUnits(plot->WorldXToClient(marker->position));
  // The preview or the stylus panel covers part of the client area, and labels must stay clear of
  // it.
  int width = client.right - client.left;
  if (plot->IsPreviewShown())
    width -= plot->GetPreviewSize().cx;
  else if (plot->Context().GetAppConfiguration().IsTouchPresent())
    width -= plot->GetStylusPanelSize().cx;
  marker->labelX = std::max(std::min(marker->x, width), 0);
  // The label flips to the left when it would pass the usable width: with width 300, labelX 280
  // and labelWidth 60, 340 is too far.
  marker->labelSide = marker->labelWidth + marker->labelX > width ? -1 : 0;
  marker->inView = client.left <= marker->x && marker->x <= client.right;
  marker->traceY = CTracePlotCtrl::ToPlotUnits(plot->WorldYToClient(plot->LevelAtDistance(marker->position)));
  if (marker->shortLength == 0) {
    marker->lineTop = client.top;
    marker->lineBottom = client.bottom;
    return;
  }
  if (marker->traceY > client.bottom)
    marker->traceY = client.bottom;
  // A top and bottom of -1 together mean that the short line has had no place yet.
  const bool neverPlaced = marker->lineTop == -1 && marker->lineBottom == -1;
  const bool touchedClient = marker->lineBottom >= client.top && marker->lineTop <= client.bottom;
  if (marker->inView && (neverPlaced || touchedClient)) {
    // The short line is centred on the trace and cut at the client area. A length of 50 at traceY
    // 10 runs from 0 to 35 when the client starts at 0.
    marker->lineTop = std::max(marker->traceY - marker->shortLength / 2, static_cast<int>(client.top));
    marker->lineBottom = std::min(marker->traceY + marker->shortLength / 2, static_cast<int>(client.bottom));
  }
}

// Returns the first shown match in index order, so the lower id wins where two markers lie within
// tolerance.
CMarker* CMarkersSet::FindMarkerAt(int32_t p, int32_t tolerance, int y) const
{
  for (const auto& marker : markers) {
    if (!marker->shown)
      continue;
    // The sums are made in 64 bits, as p plus or minus tolerance could overflow near the ends of
    // int32_t.
    if (marker->position < static_cast<int64_t>(p) - tolerance ||
        marker->position > static_cast<int64_t>(p) + tolerance)
      continue;
    // These markers can be picked at any height; y plays no part for them.
    if (marker->id >= 1 && marker->id <= 3)
      return marker.get();
    // The outer markers only near the trace at their distance.
    const double traceY = plot->WorldYToClient(plot->LevelAtDistance(marker->position));
    const int half = marker->shortLength != 0 ? marker->shortLength / 2 : 25;
    if (y >= traceY - half && y <= traceY + half)
      return marker.get();
  }
  return nullptr;
}

// Forbids a push between a marker strictly inside the view and one outside it. A marker exactly on
// a view edge counts as neither, so it never prevents the push.
bool CMarkersSet::PushAllowed(const CMarker* m, const CMarker* q) const
{
  if (q == nullptr)
    return true;
  const auto strictlyIn = [this](const CMarker* k) { return k->position > viewBegin && k->position < viewEnd; };
  const auto outside = [this](const CMarker* k) { return k->position < viewBegin || k->position > viewEnd; };
  return !((strictlyIn(m) && outside(q)) || (strictlyIn(q) && outside(m)));
}

// Moves marker i to p and makes room on both sides. Each walk stops at the first neighbour that
// already has the minimum spacing.
void CMarkersSet::MoveMarker(int i, int32_t p)
{
  CMarker* moved = GetMarker(i);
  if (moved == nullptr)
    return;
  p = std::clamp(p, minPosition, maxPosition);
  const int32_t g = MinimumSpacing();
  bool blocked = false;
  // Right walk: neighbours after i are pushed along or hold their left side back.
  int64_t r = p;
  // Here r is the place the previous marker takes. With p 100, g 30 and neighbours at 110 and 150,
  // the first goes to 130 and the second to 160.
  for (CMarker* m = GetNextShown(i); m != nullptr; m = GetNextShown(m->id)) {
    if (m->position - g >= r)
      break;
    CMarker* q = GetPrevShown(m->id);
    if (PushAllowed(m, q)) {
      if (r + g < minPosition)
        r = minPosition - g;
      // Lowering r first makes r + g come out exactly at maxPosition, so a pushed marker stops at
      // the limit.
      if (r + g > maxPosition)
        r = maxPosition - g;
      m->SetPosition(static_cast<int32_t>(r + g));
      r = m->position;
    } else {
      // Since m may not be pushed, its left neighbour is set one spacing before it. If that is the
      // moved marker, blocked records that it already has its place.
      q->SetPosition(m->position - g);
      blocked = q == moved;
    }
  }
  // Left walk, the mirror image.
  r = p;
  for (CMarker* m = GetPrevShown(i); m != nullptr; m = GetPrevShown(m->id)) {
    if (m->position + g <= r)
      break;
    CMarker* q = GetNextShown(m->id);
    if (PushAllowed(m, q)) {
      if (r - g < minPosition)
        r = minPosition + g;
      if (r - g > maxPosition)
        r = maxPosition + g;
      m->SetPosition(static_cast<int32_t>(r - g));
      r = m->position;
    } else {
      q->SetPosition(m->position + g);
      blocked = q == moved;
    }
  }
  // Setting p after a block would undo the place given next to the neighbour that held.
  if (!blocked)
    moved->SetPosition(p);
}

void CMarkersSet::MoveMarkerBy(int i, int32_t delta)
{
  if (CMarker* marker = GetMarker(i))
    MoveMarker(i, static_cast<int32_t>(
                      std::clamp<int64_t>(static_cast<int64_t>(marker->position) + delta, INT32_MIN, INT32_MAX)));
}

// Shifts all markers by d, each with its own limit, so that a group driven against an end stacks
// up one spacing apart.
void CMarkersSet::MoveAllBy(int32_t d)
{
  if (d == 0)
    return;
  const bool splice = plot->GetRegime() == kSpliceRegime;
  // k and u are the lowest and highest index that must fit within the limits: 0 to 4 in the splice
  // regime, otherwise 1 to 3.
  const int k = splice ? 0 : 1;
  const int u = splice ? 4 : 3;
  const int64_t g = MinimumSpacing();
  for (int i = kMarkersCount - 1; i >= 0; --i) {
    CMarker& marker = *markers[static_cast<size_t>(i)];
    // SetPosition would notify for each marker. Only marker 0, the last one handled, keeps the
    // flag, so the plot gets one message after all have moved.
    marker.notifyMove = i == 0;
    // With minPosition 0, g 30 and k 1, marker 3 cannot go below 60, which leaves places 0 and 30
    // for markers 1 and 2.
    const int64_t low = minPosition + (i - k) * g;
    const int64_t high = maxPosition - (u - i) * g;
    const int64_t moved = static_cast<int64_t>(marker.position) + d;
    // Only the limit in the direction of travel applies.
    const int64_t target = d < 0 ? std::max(moved, low) : std::min(moved, high);
    marker.SetPosition(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
  }
}

// Finds how far p reaches from the active marker. Returns 1 when no marker is reached, and 0 when
// reached is set or p lies outside the limits; in that last case reached stays -1.
int CMarkersSet::FindReachedMarker(int activeIndex, int32_t p, int& reached) const
{
  reached = -1;
  if (p < minPosition || p > maxPosition)
    return 0;
  const int32_t t = MinimumSpacing();
  // Walks right while p comes within t of each marker. With t 30, the active one at 100 and the
  // next at 200, p 175 reaches the next and p 150 only the active one.
  for (CMarker* m = GetMarker(activeIndex); m != nullptr; m = GetNextShown(m->id)) {
    if (!m->shown || p < static_cast<int64_t>(m->position) - t)
      break;
    reached = m->id;
  }
  if (reached == -1) {
    for (CMarker* m = GetMarker(activeIndex); m != nullptr; m = GetPrevShown(m->id)) {
      if (!m->shown || p > static_cast<int64_t>(m->position) + t)
        break;
      reached = m->id;
    }
  }
  return reached == -1 ? 1 : 0;
}

// Lends dc to the attached markers, which keep the pointer for later erasing, so it must stay
// valid until it is replaced. A null dc makes their Draw return at once.
void CMarkersSet::SetDrawContext(CDC* dc, bool showArrows)
{
  for (auto& marker : markers) {
    if (!marker->attached)
      continue;
    marker->showArrows = showArrows;
    marker->dc = dc;
    marker->invertedBackground = plot->Context().GetAppConfiguration().GetInvertBackground();
    if (marker->shown && marker->owner != nullptr)
      marker->Redraw();
  }
}
