/*
 * Loads the colour of each drawing role from the "Colors" section of the application profile, or
 * from built-in defaults when there is no application object.
 */
#include "appcore/AppColors.h"

#include <cstdio>
#include <string>

#include "devui/UnicodeUtils.h"
#include "mfc/CWinApp.h"

namespace {

struct RoleEntry {
  const char16_t* name;
  const char16_t* defaultText;
};

// Indexed by role number, so the order must follow the role enumeration. The uneven spacing does
// no harm, as %d skips leading blanks.
const RoleEntry kRoles[acRolesNum] = {
    {u"Left Marker", u"0, 110, 255  "}, {u"Right Marker", u"255, 110, 0"},     {u"ApproxMarker", u"0, 255, 0"},
    {u"DampingBar", u"255, 110, 0 "},   {u"Approximation", u"255, 0, 255  "},  {u"Intersection", u"192, 192, 0  "},
    {u"LineSplice", u"255, 128, 255"},  {u"AreaSplice", u"255,   110,   0  "}, {u"WeldSplice", u"0, 0, 0 "},
    {u"Grid", u"128, 64,  0  "},        {u"InactiveMarker", u"166, 166, 166"}};

}  // namespace

void CAppColors::Load(bool invert)
{
  for (int role = 0; role < acRolesNum; ++role) {
    CString text = kRoles[role].defaultText;
    if (app_ != nullptr)
      text = app_->GetProfileString(u"Colors", kRoles[role].name, kRoles[role].defaultText);
    // A broken entry keeps the components it could read; the rest are 0.
    int red = 0, green = 0, blue = 0;
    std::sscanf(WideToUtf8String(text.GetString()).c_str(), "%d, %d, %d", &red, &green, &blue);
    // Inverting mirrors each component: 0, 110, 255 becomes 255, 145, 0, and black becomes white.
    if (invert) {
      red = 255 - red;
      green = 255 - green;
      blue = 255 - blue;
    }
    colors_[role] = RGB(red, green, blue);
  }
}
