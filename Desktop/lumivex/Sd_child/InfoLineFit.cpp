/*
 * Works out panel widths for narrow windows by plain arithmetic, without touching any control.
 */
#include "InfoLineFit.h"

#include <algorithm>
#include <numeric>

std::vector<int> FitStatusPanels(const std::vector<int>& design, const std::vector<int>& textWidths, int room)
{
  if (std::accumulate(design.begin(), design.end(), 0) <= room)
    return design;
  std::vector<int> widths(design.size());
  for (size_t i = 0; i < design.size(); ++i)
    widths[i] = i < textWidths.size() ? std::min(design[i], textWidths[i]) : design[i];
  int total = std::accumulate(widths.begin(), widths.end(), 0);
  // Drops panels from the right: widths 50, 60, 80 in a room of 120 become 50, 60, 0.
  for (size_t i = widths.size(); i > 1 && total > room; --i) {
    total -= widths[i - 1];
    widths[i - 1] = 0;
  }
  return widths;
}

int FitNamesPanel(int design, int minimum, int bottomWidth, int captionsWidth, int viewTextWidth)
{
  // std::clamp needs minimum to be no greater than design.
  return std::clamp(bottomWidth - captionsWidth - viewTextWidth, minimum, design);
}
