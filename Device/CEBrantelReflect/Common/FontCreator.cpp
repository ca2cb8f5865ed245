/*
 * Creates the dialog fonts from a face, charset and base height read from string resources. The
 * settings are loaded on first use and kept in one shared object until ResetFontSettings drops
 * them, after which the next request reads the resources again.
 */
#include "devui/FontCreator.h"

#include <cwchar>

#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"

namespace {

constexpr const char* kAssertSource = "FontCreator";
constexpr UINT IDS_FONT_FACE = 61336;
constexpr UINT IDS_FONT_CHARSET = 61337;
constexpr UINT IDS_FONT_HEIGHT = 61338;

bool settingsLoaded = false;
UiFontSettings settings;

// Other than ASCII characters become a question mark, which ends the number. Text without leading
// digits gives 0.
long ToLong(const CString& text)
{
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i)
    narrow += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return std::strtol(narrow.c_str(), nullptr, 10);
}

bool CreateFontWith(CFont& font, const CString& face, int charset, int heightDelta, int weight)
{
  // The font object must still be empty; to reuse one, the caller has to delete its old font
  // first.
  HGDIOBJ oldFontHandle = font.GetSafeHandle();
  FATAL_ASSERT(oldFontHandle == NULL);
  LOGFONTW logFont{};
  // A negative height means character height in LOGFONT, so with a base of -12 a delta of -2 gives
  // -14, a larger font.
  logFont.lfHeight = GetFontSettings().baseHeight + heightDelta;
  logFont.lfWeight = weight;
  logFont.lfCharSet = static_cast<BYTE>(charset & 0xFF);
  logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  logFont.lfPitchAndFamily = FF_SWISS | DEFAULT_PITCH;
  // Cuts the face name to 31 characters plus the terminator.
  lstrcpynW(logFont.lfFaceName, face, LF_FACESIZE);
  const BOOL creationResult = font.CreateFontIndirect(&logFont);
  FATAL_ASSERT(creationResult && "Failed to create common font");
  return true;
}

}  // namespace

void LoadFontSettings()
{
  if (settingsLoaded)
    return;
  settingsLoaded = true;
  // Starts from the defaults, which remain for charset and height when their resource is empty.
  settings = UiFontSettings{};
  settings.faceName = LoadResourceString(IDS_FONT_FACE);
  if (settings.faceName.IsEmpty())
    settings.faceName = u"Tahoma";
  const CString charset = LoadResourceString(IDS_FONT_CHARSET);
  if (!charset.IsEmpty())
    settings.charset = static_cast<int>(ToLong(charset));
  const CString height = LoadResourceString(IDS_FONT_HEIGHT);
  if (!height.IsEmpty())
    settings.baseHeight = static_cast<int>(ToLong(height));
}

// The reference points at the shared settings, so a later reset changes what its holder sees.
const UiFontSettings& GetFontSettings()
{
  LoadFontSettings();
  return settings;
}

void ResetFontSettings()
{
  settingsLoaded = false;
  settings = UiFontSettings{};
}

bool CreateCommonFont(CFont& font, int heightDelta, int weight)
{
  const UiFontSettings& s = GetFontSettings();
  return CreateFontWith(font, s.faceName, s.charset, heightDelta, weight);
}

// Ignores the configured face and charset, but the height still builds on the configured base
// height.
bool CreateTahomaFont(CFont& font, int heightDelta, int weight)
{
  return CreateFontWith(font, u"Tahoma", 0, heightDelta, weight);
}
