// Fonts: LOGFONT to Qt fonts through one face-name table, text metrics and
// measurement by whole-pixel advances (no kerning, no ligatures), as GDI
// measures.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "font_impl.h"
#include "standin/FontFamily.h"
#include "win/codepage.h"
#include "win/error.h"

namespace win::gdi {

namespace {

// Face names of the originals and the installed fonts that stand in for
// them (the test machines install fonts-dejavu-core, fonts-liberation and
// fonts-wine).
struct FaceRow {
  const char16_t* face;
  const char* family;
};
const FaceRow kFaces[] = {
    {u"", "Liberation Sans"},
    {u"Tahoma", "Tahoma"},
    {u"Arial", "Liberation Sans"},
    {u"Helvetica", "Liberation Sans"},
    {u"MS Sans Serif", "MS Sans Serif"},
    {u"MS Shell Dlg", "MS Sans Serif"},
    {u"MS Shell Dlg 2", "Tahoma"},
    {u"Microsoft Sans Serif", "MS Sans Serif"},
    {u"Segoe UI", "Liberation Sans"},
    {u"System", "DejaVu Sans"},
    {u"Verdana", "DejaVu Sans"},
    {u"Arial Narrow", "Liberation Sans Narrow"},
    {u"Courier New", "Liberation Mono"},
    {u"Courier", "Liberation Mono"},
    {u"Lucida Console", "DejaVu Sans Mono"},
    {u"Consolas", "DejaVu Sans Mono"},
    {u"Terminal", "DejaVu Sans Mono"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Times", "Liberation Serif"},
    {u"MS Serif", "Liberation Serif"},
    {u"Georgia", "DejaVu Serif"},
};

// The dialogs and the 320x240 screens were laid out for these two faces;
// the free faces of the same metrics (with Cyrillic) sit in a folder that
// fontconfig does not list, so their files are added to the process's
// fonts. Without them the wider Arial-metric face stands in.
struct FileFace {
  const char* family;
  const char* files[2];
  const char* fallback;
};
const FileFace kFileFaces[] = {
    {"Tahoma", {"tahoma.ttf", "tahomabd.ttf"}, "Liberation Sans"},
    {"MS Sans Serif", {"ms_sans_serif.ttf", nullptr}, "Liberation Sans"},
};
constexpr const char* kFileFaceFolder = "/usr/share/wine/fonts";

// Which of the file faces could be had; the files are added once.
const std::vector<bool>& FileFacesPresent()
{
  static const std::vector<bool> present = [] {
    std::vector<bool> out;
    for (const FileFace& row : kFileFaces) {
      QString family = QString::fromUtf8(row.family);
      if (!QFontDatabase::hasFamily(family))
        for (const char* file : row.files)
          if (file)
            QFontDatabase::addApplicationFont(QString::fromUtf8(kFileFaceFolder) + u'/' + QString::fromUtf8(file));
      bool found = QFontDatabase::hasFamily(family);
      if (!found)
        fprintf(stderr, "gdi: face \"%s\" not installed (%s), \"%s\" stands in\n", row.family, kFileFaceFolder,
                row.fallback);
      out.push_back(found);
    }
    return out;
  }();
  return present;
}

const FileFace* FileFaceOf(const std::string& family)
{
  for (const FileFace& row : kFileFaces)
    if (family == row.family)
      return &row;
  return nullptr;
}

// A family of the table as it can be had on this machine.
std::string Installed(const char* family)
{
  const FileFace* row = FileFaceOf(family);
  if (!row)
    return family;
  return FileFacesPresent()[static_cast<size_t>(row - kFileFaces)] ? family : row->fallback;
}

constexpr int kDefaultCellHeight = 16;

QFont MakeFont(const char* family, int em, const LOGFONTW& lf)
{
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(em);
  int weight = lf.lfWeight <= 0 ? 400 : std::clamp(static_cast<int>(lf.lfWeight), 1, 1000);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// Ascent and descent as GDI gives them: the font's Windows ascent and
// descent (OS/2 table) scaled to the em, rounded. FreeType takes the
// typographic ones where a font asks for them, a line or two shorter.
struct Vertical {
  int ascent = 0;
  int descent = 0;
};

Vertical VerticalOf(const QFont& font)
{
  QFontMetrics m(font);
  Vertical v{m.ascent(), m.descent()};
  // A face of bitmaps has the metrics of its drawn size, whatever was asked.
  if (!QFontDatabase::isScalable(font.family()))
    return v;
  QRawFont raw = QRawFont::fromFont(font);
  QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  double upem = raw.isValid() ? raw.unitsPerEm() : 0;
  if (os2.size() < 78 || upem <= 0)
    return v;
  auto u16 = [&](int at) {
    return static_cast<unsigned>(static_cast<uint8_t>(os2[at]) << 8 | static_cast<uint8_t>(os2[at + 1]));
  };
  unsigned winAscent = u16(74), winDescent = u16(76);
  if (winAscent + winDescent == 0)
    return v;
  double em = font.pixelSize();
  v.ascent = static_cast<int>(std::lround(winAscent * em / upem));
  v.descent = static_cast<int>(std::lround(winDescent * em / upem));
  return v;
}

// A face of bitmaps serves the sizes it was drawn for: an em a line or two
// below its cell, or a cell height of about its own. Other sizes take the
// scalable face that stands in for it.
bool Serves(const std::string& family, const LOGFONTW& lf)
{
  if (QFontDatabase::isScalable(QString::fromStdString(family)))
    return true;
  QFontMetrics m(MakeFont(family.c_str(), lf.lfHeight < 0 ? -lf.lfHeight : std::max<int>(lf.lfHeight, 1), lf));
  int cell = m.ascent() + m.descent();
  if (lf.lfHeight < 0)
    return -lf.lfHeight >= cell - 3 && -lf.lfHeight <= cell - 1;
  return lf.lfHeight > 0 && std::abs(lf.lfHeight - cell) <= 1;
}

}  // namespace

std::string FamilyFor(std::u16string_view face)
{
  for (const FaceRow& row : kFaces)
    if (EqualNoCase(face, row.face))
      return Installed(row.family);
  QString name = QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size()));
  if (QFontDatabase::hasFamily(name))
    return name.toStdString();
  return kFaces[0].family;
}

std::shared_ptr<FontImpl> ImplOf(Font& font)
{
  // Fonts are realised once, whichever thread draws first.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (font.impl)
    return font.impl;
  EnsureQt();
  auto impl = std::make_shared<FontImpl>();
  const LOGFONTW& lf = font.lf;
  impl->lf = lf;
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n])
    ++n;
  impl->family = FamilyFor(std::u16string_view(lf.lfFaceName, n));
  if (!Serves(impl->family, lf))
    if (const FileFace* row = FileFaceOf(impl->family))
      impl->family = row->fallback;
  int em;
  if (lf.lfHeight < 0) {
    em = -lf.lfHeight;
  } else {
    // A positive height is the cell height: find the em size that fills it.
    int cell = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
    Vertical probe = VerticalOf(MakeFont(impl->family.c_str(), cell, lf));
    int probeCell = probe.ascent + probe.descent;
    em = probeCell > 0 ? static_cast<int>(std::lround(static_cast<double>(cell) * cell / probeCell)) : cell;
    for (int tries = 0; tries < 4 && em > 1; ++tries) {
      Vertical v = VerticalOf(MakeFont(impl->family.c_str(), em, lf));
      if (v.ascent + v.descent > cell)
        --em;
      else
        break;
    }
  }
  em = std::clamp(em, 1, 2000);
  impl->em = em;
  impl->font = MakeFont(impl->family.c_str(), em, lf);
  QFontMetrics m(impl->font);
  Vertical v = VerticalOf(impl->font);
  impl->ascent = v.ascent;
  impl->descent = v.descent;
  impl->externalLeading = std::max(0, m.leading());
  impl->maxCharWidth = m.maxWidth();
  // A face of bitmaps only reports its average unscaled: then the width of
  // an x stands for it.
  impl->aveCharWidth = m.averageCharWidth();
  if (impl->aveCharWidth <= 0 || impl->aveCharWidth > impl->maxCharWidth)
    impl->aveCharWidth = m.horizontalAdvance(QChar(u'x'));
  impl->fixedPitch = QFontInfo(impl->font).fixedPitch();
  impl->angle = lf.lfEscapement / 10.0;
  font.impl = impl;
  return impl;
}

std::shared_ptr<FontImpl> FontOf(Dc& dc) { return ImplOf(*dc.state.font); }

QFont QtFontOf(const FontImpl& impl) { return impl.font; }

TEXTMETRICW MetricsOf(const FontImpl& impl)
{
  TEXTMETRICW tm{};
  tm.tmHeight = impl.ascent + impl.descent;
  tm.tmAscent = impl.ascent;
  tm.tmDescent = impl.descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - impl.em);
  tm.tmExternalLeading = impl.externalLeading;
  tm.tmAveCharWidth = impl.aveCharWidth;
  tm.tmMaxCharWidth = impl.maxCharWidth;
  tm.tmWeight = impl.lf.lfWeight <= 0 ? FW_NORMAL : impl.lf.lfWeight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = impl.lf.lfItalic;
  tm.tmUnderlined = impl.lf.lfUnderline;
  tm.tmStruckOut = impl.lf.lfStrikeOut;
  // The low bit set means a variable pitch; 4 marks a TrueType font.
  tm.tmPitchAndFamily = static_cast<BYTE>((impl.fixedPitch ? 0 : 1) | 4 | (impl.fixedPitch ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = impl.lf.lfCharSet;
  return tm;
}

std::vector<int> Advances(const FontImpl& impl, std::u16string_view text, int extra)
{
  std::vector<int> out(text.size(), 0);
  QFontMetrics m(impl.font);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {  // a surrogate pair
      char16_t pair[2] = {c, text[i + 1]};
      out[i] = m.horizontalAdvance(QString::fromUtf16(pair, 2)) + extra;
      ++i;
      continue;
    }
    out[i] = m.horizontalAdvance(QChar(c)) + extra;
  }
  return out;
}

int TextWidth(const FontImpl& impl, std::u16string_view text)
{
  int width = 0;
  for (int a : Advances(impl, text, 0))
    width += a;
  return width;
}

std::u16string WideOf(LPCWSTR text, int count)
{
  if (!text)
    return {};
  if (count < 0)
    return std::u16string(text);
  return std::u16string(text, static_cast<size_t>(count));
}

std::string RealisedFamily(HFONT handle)
{
  auto font = Find<Font>(handle, Kind::Font);
  if (!font)
    return {};
  return ImplOf(*font)->font.family().toStdString();
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf)
{
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  font->lf = *lplf;
  font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(font));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW lf{};
  std::memcpy(&lf, lplf, offsetof(LOGFONTA, lfFaceName));
  size_t n = strnlen(lplf->lfFaceName, LF_FACESIZE);
  std::u16string face = win::MultiByteToWide(CP_ACP, std::string_view(lplf->lfFaceName, n));
  for (size_t i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName)
{
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}

HFONT WINAPI CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, HDC hdc)
{
  int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
  if (dpi <= 0)
    dpi = 96;
  LOGFONTW lf{};
  // Tenths of a point to pixels: -(pt/10 * dpi / 72), an em height.
  lf.lfHeight = -MulDiv(nPointSize, dpi, 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  for (int i = 0; lpszFaceName && lpszFaceName[i] && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = lpszFaceName[i];
  return CreateFontIndirectW(&lf);
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return 0;
  const WCHAR* face = dc->state.font->lf.lfFaceName;
  int n = 0;
  while (n < LF_FACESIZE && face[n])
    ++n;
  if (!lpName)
    return n + 1;
  if (c <= 0)
    return 0;
  int copy = std::min(n, c - 1);
  std::copy_n(face, copy, lpName);
  lpName[copy] = 0;
  return copy;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm)
{
  auto dc = FindDc(hdc);
  if (!dc || !lptm)
    return FALSE;
  *lptm = MetricsOf(*FontOf(*dc));
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
  auto dc = FindDc(hdc);
  if (!dc || !psizl || c < 0 || (c > 0 && !lpString))
    return FALSE;
  auto impl = FontOf(*dc);
  std::u16string_view text(lpString ? lpString : u"", static_cast<size_t>(c));
  int width = 0;
  for (int a : Advances(*impl, text, dc->state.charExtra))
    width += a;
  psizl->cx = width;
  psizl->cy = impl->ascent + impl->descent;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl)
{
  if (c < 0 || (c > 0 && !lpString))
    return FALSE;
  std::u16string wide =
      win::MultiByteToWide(CP_ACP, std::string_view(lpString ? lpString : "", static_cast<size_t>(c)));
  return GetTextExtentPoint32W(hdc, wide.c_str(), static_cast<int>(wide.size()), psizl);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                  LPSIZE lpSize)
{
  auto dc = FindDc(hdc);
  if (!dc || !lpSize || cchString < 0 || (cchString > 0 && !lpszString))
    return FALSE;
  auto impl = FontOf(*dc);
  std::vector<int> adv = Advances(
      *impl, std::u16string_view(lpszString ? lpszString : u"", static_cast<size_t>(cchString)), dc->state.charExtra);
  int total = 0, fit = 0;
  for (size_t i = 0; i < adv.size(); ++i) {
    total += adv[i];
    if (lpnDx)
      lpnDx[i] = total;
    if (nMaxExtent < 0 || total <= nMaxExtent)
      fit = static_cast<int>(i) + 1;
  }
  if (lpnFit)
    *lpnFit = fit;
  lpSize->cx = total;
  lpSize->cy = impl->ascent + impl->descent;
  return TRUE;
}

}  // extern "C"
