/*
 * Keeps a vector of owned markers in which a marker's slot and its Index agree. Resizing works
 * only at the tail, so pointers to the remaining markers stay good while those to removed ones
 * dangle. The searches skip invisible markers and hand out borrowed pointers, null when nothing
 * fits.
 */
#include "TMarkersSet.h"

void TMarkersSet::SetMarkersCount(int n)
{
  if (n < 0)
    n = 0;
  while (GetMarkersCount() < n) {
    auto marker = std::make_unique<TMarker>();
    marker->Index = GetMarkersCount();
    marker->SetReadyForDrawing();
    Items.push_back(std::move(marker));
  }
  while (GetMarkersCount() > n)
    Items.pop_back();
}

TMarker* TMarkersSet::GetMarker(int i) const
{
  if (i < 0 || i >= GetMarkersCount())
    return nullptr;
  return Items[static_cast<size_t>(i)].get();
}

TMarker* TMarkersSet::GetNextMarker(int i) const
{
  // Passing -1 starts the search at the first marker.
  for (int j = i + 1; j < GetMarkersCount(); ++j)
    if (Items[static_cast<size_t>(j)]->GetVisible())
      return Items[static_cast<size_t>(j)].get();
  return nullptr;
}

TMarker* TMarkersSet::GetPrevMarker(int i) const
{
  // An index past the end is cut to the count: with 3 markers, i = 10 starts at j = 2.
  for (int j = std::min(i, GetMarkersCount()) - 1; j >= 0; --j)
    if (Items[static_cast<size_t>(j)]->GetVisible())
      return Items[static_cast<size_t>(j)].get();
  return nullptr;
}

TMarker* TMarkersSet::FindMarkerAtPosition(int position, int tolerance, int y) const
{
  TMarker* best = nullptr;
  int bestLength = 0;
  for (const auto& item : Items) {
    TMarker* m = item.get();
    if (!m->GetVisible())
      continue;
    if (m->GetPosition() < position - tolerance || m->GetPosition() > position + tolerance)
      continue;
    // Top and Bottom are read only after this call has succeeded.
    if (!m->AskForPaintData())
      continue;
    if (y < m->Top || y > m->Bottom)
      continue;
    const int length = m->Bottom - m->Top;
    if (!best || length < bestLength) {
      best = m;
      bestLength = length;
    }
  }
  return best;
}

void TMarkersSet::SetReadyForDrawing()
{
  ReadyForDrawing = true;
  for (const auto& item : Items)
    item->SetReadyForDrawing();
}
