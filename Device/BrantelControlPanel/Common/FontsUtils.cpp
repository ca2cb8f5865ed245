/*
 * Creates a Tahoma font in an empty CFont and gives it to a dialog's controls, which use its
 * handle without owning it, so the CFont has to outlive them.
 */
#include "panelframe/FontsUtils.h"

#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "FontsUtils";
constexpr int kCommonHeight = 14;
constexpr int kCommonWeight = 400;

}  // namespace

void CreatePanelFont(CFont& font, int height, int weight)
{
  HGDIOBJ oldFontHandle = font.GetSafeHandle();
  // A font object can be filled once; a second call on it stops here.
  FATAL_ASSERT(oldFontHandle == NULL);
  const BOOL creationResult = font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x20, u"Tahoma");
  FATAL_ASSERT(creationResult && "Failed to create common font");
}

void ApplyPanelFont(CWnd& dialog, CFont& font)
{
  CreatePanelFont(font, kCommonHeight, kCommonWeight);
  SetFontForChildren(&dialog, &font);
}
