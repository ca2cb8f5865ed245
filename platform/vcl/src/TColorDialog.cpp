/*
 * Shows the Windows colour dialog and carries the chosen colour and the sixteen custom colours in
 * and out. The custom colours live as "name=hex" lines in customColors_ and are turned into an
 * array for the call and back afterwards.
 */
#include "vcl/TColorDialog.h"

#include <cstdio>

#include "win/commdlg.h"

namespace vcl {
namespace {

constexpr int kCustomCount = 16;

// Gives ColorA for 0 up to ColorP for 15.
UnicodeString CustomKey(int i) { return UnicodeString(u"Color") + static_cast<char16_t>(u'A' + i); }

// "RRGGBB" hex, red first; anything else is white, as an unset custom colour.
COLORREF ParseCustom(const UnicodeString& text)
{
  std::string narrow;
  for (char16_t c : text.u16())
    narrow += static_cast<char>(c < 128 ? c : '?');
  unsigned value = 0;
  char extra = 0;
  // The %c must find nothing left: "12G456" converts two fields and becomes white.
  if (narrow.size() != 6 || std::sscanf(narrow.c_str(), "%6x%c", &value, &extra) != 1)
    return RGB(255, 255, 255);
  // "FF8000" gives red 255, green 128, blue 0; RGB is needed as COLORREF keeps red in its lowest
  // byte.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

UnicodeString FormatCustom(COLORREF c)
{
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return UnicodeString(text);
}

}  // namespace

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), customColors_(std::make_unique<TStringList>())
{}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute(HWND ParentWnd)
{
  COLORREF custom[kCustomCount];
  for (int i = 0; i < kCustomCount; ++i)
    custom[i] = ParseCustom(customColors_->Values(CustomKey(i)));
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = ParentWnd;
  // The dialog needs a plain RGB value, so system colours are resolved first.
  cc.rgbResult = ColorToRGB(color_);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  if (options_.Contains(cdFullOpen))
    cc.Flags |= CC_FULLOPEN;
  if (options_.Contains(cdPreventFullOpen))
    cc.Flags |= CC_PREVENTFULLOPEN;
  if (options_.Contains(cdShowHelp))
    cc.Flags |= CC_SHOWHELP;
  if (options_.Contains(cdSolidColor))
    cc.Flags |= CC_SOLIDCOLOR;
  if (options_.Contains(cdAnyColor))
    cc.Flags |= CC_ANYCOLOR;
  DoShow();
  BOOL ok = ChooseColorW(&cc);
  DoClose();
  // Custom colours are written back even after a cancel, while color_ changes just on OK.
  customColors_->Clear();
  for (int i = 0; i < kCustomCount; ++i)
    customColors_->Add(CustomKey(i) + u"=" + FormatCustom(custom[i]));
  if (!ok)
    return false;
  color_ = static_cast<TColor>(cc.rgbResult);
  return true;
}

}  // namespace vcl
