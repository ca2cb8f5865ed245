// One colour scheme of the trace plot: eleven colours read from the
// application profile, section "Colors"; the dark scheme inverts them.
#pragma once

#include <windows.h>
#include "win/gdi.h"

class CWinApp;

enum AppColorRole {
  acLeftMarker,
  acRightMarker,
  acApproxMarker,
  acDampingBar,
  acApproximation,
  acIntersection,
  acLineSplice,
  acAreaSplice,
  acWeldSplice,
  acGrid,
  acInactiveMarker,
  acRolesNum
};

class CAppColors {
public:
  // app may be null: the defaults apply.
  explicit CAppColors(CWinApp* app) : app_(app) {}

  void Load(bool invert);
  COLORREF Get(AppColorRole role) const { return colors_[role]; }

private:
  CWinApp* app_;
  COLORREF colors_[acRolesNum] = {};
};
