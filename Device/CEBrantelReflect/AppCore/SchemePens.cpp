/*
 * Loads the cursors and builds the pens for a colour scheme from one table. The constructor uses
 * RecreateSchemePens for the first set, and calling it again swaps the pens for those of another
 * scheme.
 */
#include "appcore/SchemePens.h"

#include "appcore/AppColors.h"
#include "mfc/CWinApp.h"

namespace {

constexpr UINT kMarkerCursorId = 130;

struct PenSlot {
  int slot;
  AppColorRole role;
  int style;
  int width;  // below 0: one of the set's widths (-1 first, -2 second, -3 third)
};

// Slots 5 and 6 have no entry, so rebuilding does not touch them.
const PenSlot kPenTable[] = {
    {0, acApproxMarker, PS_SOLID, 2},   {1, acLeftMarker, PS_SOLID, 2},   {2, acApproxMarker, PS_SOLID, 2},
    {3, acRightMarker, PS_SOLID, 2},    {4, acApproxMarker, PS_SOLID, 2}, {7, acApproxMarker, PS_SOLID, 0},
    {8, acInactiveMarker, PS_SOLID, 1}, {9, acDampingBar, PS_SOLID, -3},  {10, acApproximation, PS_SOLID, -1},
    {11, acIntersection, PS_SOLID, -2}, {12, acLineSplice, PS_SOLID, 1},  {13, acAreaSplice, PS_SOLID, 1},
    {14, acWeldSplice, PS_SOLID, 1},    {15, acGrid, PS_DASH, 1},         {16, acWeldSplice, PS_SOLID, 1},
    {17, acWeldSplice, PS_SOLID, 3},    {18, acWeldSplice, PS_SOLID, 1}};

int WidthOf(const SchemePens& pens, int width)
{
  // Negative codes pick a width of the set, so slot 9 with -3 gets thirdWidth. Other values,
  // including 0, pass through.
  switch (width) {
  case -1:
    return pens.firstWidth;
  case -2:
    return pens.secondWidth;
  case -3:
    return pens.thirdWidth;
  default:
    return width;
  }
}

}  // namespace

SchemePens::SchemePens(const CAppColors& scheme)
{
  if (CWinApp* app = AfxGetApp()) {
    markerCursor = app->LoadCursor(kMarkerCursorId);
    arrowCursor = app->LoadStandardCursor(IDC_ARROW);
    waitCursor = app->LoadStandardCursor(IDC_WAIT);
  }
  RecreateSchemePens(*this, scheme);
}

void RecreateSchemePens(SchemePens& pens, const CAppColors& scheme)
{
  // Colours and widths are read at this moment, so changing either later needs another call. Each
  // former pen is replaced, so don't hold on to its address.
  for (const PenSlot& entry : kPenTable)
    pens.pens[entry.slot] = std::make_unique<CPen>(entry.style, WidthOf(pens, entry.width), scheme.Get(entry.role));
}
