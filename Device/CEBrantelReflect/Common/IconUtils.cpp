/*
 * Reads an icon's pixel size from its colour bitmap, which the icon is required to have.
 */
#include "devui/IconUtils.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "IconUtils";
}

CSize GetIconSize(HICON icon)
{
  FATAL_ASSERT(icon);
  ICONINFO iconInfo{};
  const BOOL getIconInfoResult = ::GetIconInfo(icon, &iconInfo);
  FATAL_ASSERT(getIconInfoResult);
  BITMAP header{};
  const int getObjectResult = iconInfo.hbmColor ? ::GetObjectW(iconInfo.hbmColor, sizeof header, &header) : 0;
  // GetIconInfo hands over copies of both bitmaps, so they are deleted here; the asserts below
  // test only the handle value.
  if (iconInfo.hbmMask)
    ::DeleteObject(iconInfo.hbmMask);
  if (iconInfo.hbmColor)
    ::DeleteObject(iconInfo.hbmColor);
  FATAL_ASSERT(iconInfo.hbmColor);
  FATAL_ASSERT(getObjectResult);
  return CSize(header.bmWidth, header.bmHeight);
}
