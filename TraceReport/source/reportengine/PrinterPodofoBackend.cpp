/*
 * Draws a report into a PDF held in memory by means of PoDoFo. Init sets up the output device,
 * document and painter, creates the first page and then the font; after that the drawing calls go
 * to the painter's active page in the current font. The objects live in Impl and depend on each
 * other, so the order of creation and release matters. Finish closes the pages and writes the
 * document once into the buffer, from which WriteTo and SerializeTo copy. Calls to the library
 * mostly run inside TranslateLibraryErrors, so its errors leave as RengineException.
 */
#include "rengine/PrinterPodofoBackend.h"

#include <podofo/podofo.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "EmbeddedFilesTree.h"
#include "FontConstructionDataImpl.h"
#include "FontFileResolver.h"
#include "PodofoSupport.h"
#include "rengine/ReportAssert.h"

namespace rengine {

using namespace PoDoFo;
using impl::FontConstructionDataImpl;
using impl::PdfStringFromUtf8;
using impl::ResolveFontFile;
using impl::TranslateLibraryErrors;
using impl::WhyFontFileUnusable;

namespace {

constexpr double PageLineWidth = 0.2;
constexpr double DefaultFontSize = 8.0;
// The family of a back-end made with neither a file nor a name.
constexpr const char* DefaultFontFamily = "DejaVu Sans";
// Wider than any page: a rectangle this wide means "do not wrap".
constexpr double UnlimitedWidth = 1.0e6;

// Indexed by Alignment::horizontal: 0 is left, 1 centre, 2 right. Reordering the entries changes
// the meaning of stored alignments, and so it does in the vertical table.
const EPdfAlignment HorizontalAlignments[] = {
    ePdfAlignment_Left,
    ePdfAlignment_Center,
    ePdfAlignment_Right,
};
const EPdfVerticalAlignment VerticalAlignments[] = {
    ePdfVerticalAlignment_Top,
    ePdfVerticalAlignment_Center,
    ePdfVerticalAlignment_Bottom,
};

// An index outside the table falls back to its first entry: with three entries, both -1 and 3 give
// table[0], which is left or top.
template <class T, size_t N>
T Pick(const T (&table)[N], int index)
{
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : table[0];
}

bool IsValueInMap(const std::map<std::string, PdfFont*>& fonts, const PdfFont* font)
{
  return std::any_of(fonts.begin(), fonts.end(), [font](const auto& entry) { return entry.second == font; });
}

// Turns a path into one with forward slashes and no colon: "C:\logs\a.trc" becomes
// "C//logs/a.trc".
std::string EmbeddedFileName(std::string name)
{
  std::replace(name.begin(), name.end(), ':', '/');
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

struct PrinterPodofoBackend::Impl {
  // Releases the objects against their order of dependence: the painter uses the document, and the
  // document's fonts use the encodings. Members are destroyed after this body, so encodings is
  // still alive when the document goes. When Init throws, the back-end's own destructor does not
  // run, and this one does the clean-up alone.
  ~Impl()
  {
    // The painter must not be left on a page it has not finished.
    if (painter) {
      try {
        painter->FinishPage();
      } catch (...) {}
    }
    fonts.clear();
    painter.reset();
    document.reset();
    device.reset();
  }

  // The fonts' encodings: kept here, not by the library, which frees an
  // encoding on some of its failure paths and not on others.
  std::vector<std::unique_ptr<PdfIdentityEncoding>> encodings;
  // The device writes here; the bytes count as output only once Finish has succeeded.
  PdfRefCountedBuffer buffer;
  std::unique_ptr<PdfOutputDevice> device;
  std::unique_ptr<PdfMemDocument> document;
  std::unique_ptr<PdfPainter> painter;
  // The font pointers here and in the map do not own; the fonts belong to the document and end
  // with it.
  PdfFont* defaultFont = nullptr;
  PdfFont* currFont = nullptr;
  // Keyed by the name the font's metrics report, which can differ from the family or file asked
  // for.
  std::map<std::string, PdfFont*> fonts;
  bool finished = false;
  bool finishedOk = false;
  // Length of the written document; stays 0 when writing failed.
  size_t serializedSize = 0;
  int orientation = 0;
  // The record of a back-end made without a prepared font.
  std::unique_ptr<treport::FontConstructionData> ownFontData;

  // Pages are always taken from the document by index: the page object that
  // creating a page hands back does not outlive the next page creation.
  void CreatePage();
  void UsePage(PdfPage* page);
  PdfFont* CreateFont(const treport::FontParams& params, FontConstructionDataImpl& data);
  PdfString TextOf(const char* text) const { return PdfStringFromUtf8(text ? text : ""); }
};

// Adds an A4 page at the end of the document and makes it the active one, finishing the page the
// painter was on. Orientation 1 gives landscape, any other value portrait.
void PrinterPodofoBackend::Impl::CreatePage()
{
  if (painter->GetPage())
    painter->FinishPage();
  document->CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4, orientation == 1));
  PdfPage* newPage = document->GetPage(document->GetPageCount() - 1);
  RENGINE_ASSERT(newPage && "PoDoFo backend can't create pdf page");
  UsePage(newPage);
}

// Line width and font are written into a page's own content, so they are set anew for each page
// the painter moves to. currFont is still null when Init creates the first page, before there is a
// font.
void PrinterPodofoBackend::Impl::UsePage(PdfPage* page)
{
  painter->SetPage(page);
  painter->SetStrokeWidth(PageLineWidth);
  if (currFont)
    painter->SetFont(currFont);
}

// Settles on a font file first, then takes one of two ways: a subset font is returned at once and
// leaves data alone, while a fully embedded font either takes its widths and character map from
// data or fills data with those the library computed. The result may be null, which Init turns
// into an exception.
PdfFont* PrinterPodofoBackend::Impl::CreateFont(const treport::FontParams& params, FontConstructionDataImpl& data)
{
  // A file named by the caller is used only when it is a TrueType font;
  // a family is looked up among the project's fonts.
  std::string file = params.path;
  if (file.empty()) {
    // With neither path nor name, the default family is looked up; an empty result means no usable
    // file was found.
    file = ResolveFontFile(params.name.empty() ? DefaultFontFamily : params.name);
    if (file.empty())
      throw RengineException("no TrueType font for \"" + params.name + "\"");
  } else if (const std::string why = WhyFontFileUnusable(file); !why.empty()) {
    throw RengineException("font file " + file + ": " + why);
  }
  // Every font is embedded, so that a report reads alike on any reader; a
  // font asked for by name only is embedded as a subset.
  const bool subset = params.kind != treport::FontKindEmbedded;
  if (subset) {
    // The subset's widths and character map cover only the glyphs used;
    // they are made when the document is written.
    encodings.push_back(std::make_unique<PdfIdentityEncoding>(0, 0xFFFF, false));
    return document->CreateFontSubset(params.name.c_str(), false, false, false, encodings.back().get(), file.c_str());
  }
  // A prepared font needs no computed widths or map: a minimal code range
  // keeps the library from computing them, and the record supplies them.
  const bool reuse = !data.IsEmpty();
  // The last argument turns off the library's own deletion of the encoding, as the vector owns it.
  // It is stored before the font is made, so it outlives a font creation that throws.
  encodings.push_back(std::make_unique<PdfIdentityEncoding>(0, reuse ? 1 : 0xFFFF, false));
  PdfFont* font = document->CreateFont(params.name.c_str(), false, false, false, encodings.back().get(),
                                       PdfFontCache::eFontCreationFlags_None, true, file.c_str());
  if (!font)
    return nullptr;

  // The widths sit in the descendant font's "W" array and the character map in the "ToUnicode"
  // stream, both reached through references from the top font dictionary.
  PdfDictionary& type0 = font->GetObject()->GetDictionary();
  PdfObject* descendants = type0.GetKey("DescendantFonts");
  PdfObject* toUnicode = type0.GetKey("ToUnicode");
  // When the font is not built this way, it is returned as the library made it, and the record is
  // neither applied nor filled.
  if (!descendants || !descendants->IsArray() || descendants->GetArray().empty() || !toUnicode ||
      !toUnicode->IsReference())
    return font;
  PdfObject* cidFont = document->GetObjects().GetObject(descendants->GetArray()[0].GetReference());
  PdfObject* cmap = document->GetObjects().GetObject(toUnicode->GetReference());
  if (!cidFont || !cmap)
    return font;

  if (reuse) {
    // Replaces what the library wrote for the minimal code range with the full widths, and the
    // next line does the same for the character map.
    cidFont->GetDictionary().AddKey("W", data.widths);
    cmap->GetStream()->Set(data.characterMap.data(), static_cast<pdf_long>(data.characterMap.size()));
  } else {
    if (PdfObject* widths = cidFont->GetDictionary().GetKey("W"); widths && widths->IsArray())
      data.widths = widths->GetArray();
    char* bytes = nullptr;
    pdf_long length = 0;
    // The library allocates the unfiltered copy and leaves it to the caller, hence podofo_free
    // below.
    cmap->GetStream()->GetFilteredCopy(&bytes, &length);
    data.characterMap.assign(bytes, static_cast<size_t>(length));
    podofo_free(bytes);
    // Set last, once the character map has been taken over into the record.
    data.prepared = true;
  }
  return font;
}

// Uses a private, new record, so nothing prepared here is shared with other back-ends.
PrinterPodofoBackend::PrinterPodofoBackend(const treport::FontParams& defaultFontParams, int orientation)
    : _impl(std::make_unique<Impl>())
{
  _impl->ownFontData = treport::MakeFontConstructionData();
  Init(defaultFontParams, *_impl->ownFontData, orientation);
}

// The record belongs to the caller: a fully embedded font fills it when it is empty and reuses it
// otherwise, which spares later back-ends the computation. A font file must be named, as the
// record describes one particular font.
PrinterPodofoBackend::PrinterPodofoBackend(const treport::FontParams& defaultFontParams,
                                           treport::FontConstructionData& fontConstructionData, int orientation)
    : _impl(std::make_unique<Impl>())
{
  RENGINE_ASSERT(defaultFontParams.path.length() > 0);
  Init(defaultFontParams, fontConstructionData, orientation);
}

// The order counts: CreatePage needs both document and painter, and the document must exist before
// a font can be made in it.
void PrinterPodofoBackend::Init(const treport::FontParams& defaultFontParams,
                                treport::FontConstructionData& fontConstructionData, int orientation)
{
  impl::QuietLibrary();
  Impl& impl = *_impl;
  impl.orientation = orientation;
  TranslateLibraryErrors([&] {
    impl.device = std::make_unique<PdfOutputDevice>(&impl.buffer);
    impl.document = std::make_unique<PdfMemDocument>();
    impl.painter = std::make_unique<PdfPainter>();
    impl.CreatePage();

    // Only records of the engine's own implementation carry the widths and map that CreateFont
    // works with.
    auto* fontConstrDataImpl = dynamic_cast<FontConstructionDataImpl*>(&fontConstructionData);
    RENGINE_ASSERT(fontConstrDataImpl);

    PdfFont* font = impl.CreateFont(defaultFontParams, *fontConstrDataImpl);
    if (!font)
      throw RengineException("PoDoFo can't create font");
    RENGINE_ASSERT(font->GetFontMetrics());
    // GetCurrentFont and GetDefaultFontName report this same name, so what they return can be
    // passed back to SetFont and is found.
    PdfFont*& entry = impl.fonts[font->GetFontMetrics()->GetFontname()];
    entry = font;
    RENGINE_ASSERT(font);

    impl.defaultFont = font;
    impl.currFont = font;
    font->SetFontSize(static_cast<float>(DefaultFontSize));
    impl.painter->SetFont(font);
  });
}

// Writes the document if nobody has asked for it yet, while Impl is still whole; Impl's destructor
// then releases the library's objects.
PrinterPodofoBackend::~PrinterPodofoBackend()
{
  // A failure to finish is of no use to anyone here.
  try {
    Finish();
  } catch (...) {}
}

void PrinterPodofoBackend::DrawLine(const Point& from, const Point& to)
{
  TranslateLibraryErrors([&] { _impl->painter->DrawLine(from.x, from.y, to.x, to.y); });
}

// Wraps the text to the rectangle's width and aligns it within the rectangle. The closing false
// turns clipping off, so text larger than the rectangle still shows.
void PrinterPodofoBackend::DrawText(const Rect& rect, const std::string& text, const Alignment& alignment)
{
  TranslateLibraryErrors([&] {
    const PdfString string = PdfStringFromUtf8(text);
    double width = rect.x1 - rect.x0;
    // Unwrapped lines: place them as if the rectangle were as wide as the
    // widest of them, so no coordinate leaves the page's number range.
    if (width > UnlimitedWidth) {
      // For example, a width of 2000000 with a widest line of 140 becomes 140, so centred and
      // right-aligned lines are placed within 140 units of x0.
      double widest = 0.0;
      for (const PdfString& line : _impl->painter->GetMultiLineTextAsLines(width, string))
        widest = std::max(widest, _impl->currFont->GetFontMetrics()->StringWidth(line));
      width = widest;
    }
    _impl->painter->DrawMultiLineText(rect.x0, rect.y0, width, rect.y1 - rect.y0, string,
                                      Pick(HorizontalAlignments, alignment.horizontal),
                                      Pick(VerticalAlignments, alignment.vertical), false);
  });
}

// Takes packed RGB pixels: 24 bits per pixel are three components of the 8 bits passed to
// SetImageData.
void PrinterPodofoBackend::DrawImage(const Rect& rect, const treport::ImageData& image)
{
  RENGINE_ASSERT(image.GetBitsPerPixel() == 24 && "Unsupported image format");
  TranslateLibraryErrors([&] {
    PdfImage pdfImage(_impl->document.get());
    pdfImage.SetImageColorSpace(ePdfColorSpace_DeviceRGB);
    const std::vector<uint8_t>& pixels = image.GetData();
    PdfMemoryInputStream stream(reinterpret_cast<const char*>(pixels.data()), static_cast<pdf_long>(pixels.size()));
    pdfImage.SetImageData(image.GetWidth(), image.GetHeight(), 8, &stream);
    // The scale is relative to one unit per pixel: 200 pixels across a rectangle 100 wide give
    // 0.5. The two axes are scaled apart, so the image fills the rectangle even if that distorts
    // it.
    const double scaleX = (rect.x1 - rect.x0) / image.GetWidth();
    const double scaleY = (rect.y1 - rect.y0) / image.GetHeight();
    _impl->painter->DrawImage(rect.x0, rect.y0, &pdfImage, scaleX, scaleY);
  });
}

// The size is cut to a whole number, which loses nothing here, because Init and SetFont set whole
// sizes.
treport::FontDesc PrinterPodofoBackend::GetCurrentFont()
{
  RENGINE_ASSERT(_impl->currFont);
  const PdfFontMetrics* metrics = _impl->currFont->GetFontMetrics();
  RENGINE_ASSERT(metrics);
  return treport::FontDesc(metrics->GetFontname(), static_cast<int>(_impl->currFont->GetFontSize()));
}

// Height of the text once wrapped to width, in the current font: three lines at a line spacing of
// 10 give 30. Empty text counts as one line, so an empty cell still takes up height.
double PrinterPodofoBackend::GetTextHeight(const char* text, double width)
{
  RENGINE_ASSERT(text);
  RENGINE_ASSERT(width >= 0.0);
  return TranslateLibraryErrors([&] {
    const size_t linesNum = *text ? _impl->painter->GetMultiLineTextAsLines(width, PdfStringFromUtf8(text)).size() : 1;
    RENGINE_ASSERT(linesNum > 0);
    return static_cast<double>(linesNum) * _impl->currFont->GetFontMetrics()->GetLineSpacing();
  });
}

// Measures the text without wrapping; a null pointer is measured as an empty string.
double PrinterPodofoBackend::GetTextWidth(const char* text)
{
  RENGINE_ASSERT(_impl->currFont);
  const PdfFontMetrics* metrics = _impl->currFont->GetFontMetrics();
  RENGINE_ASSERT(metrics);
  return TranslateLibraryErrors([&] { return metrics->StringWidth(_impl->TextOf(text)); });
}

// Size of the active page, so it follows the orientation the page was created with.
PageSize PrinterPodofoBackend::GetPageSize()
{
  return TranslateLibraryErrors([&] {
    PdfPage* page = _impl->document->GetPage(GetActivePage());
    const PdfRect size = page->GetPageSize();
    return PageSize{size.GetWidth(), size.GetHeight()};
  });
}

// The new page becomes active at once. Indexes start at 0, so the third page returns 2.
int PrinterPodofoBackend::AddPage()
{
  TranslateLibraryErrors([&] { _impl->CreatePage(); });
  return GetPagesCount() - 1;
}

int PrinterPodofoBackend::GetPagesCount()
{
  const int pagesNum = _impl->document->GetPageCount();
  RENGINE_ASSERT(pagesNum >= 0);
  return pagesNum;
}

// The painter knows its page but not its number, so the document's pages are searched for the same
// object; the cost grows with the page count.
int PrinterPodofoBackend::GetActivePage()
{
  const PdfCanvas* activePage = _impl->painter->GetPage();
  RENGINE_ASSERT(activePage);
  return TranslateLibraryErrors([&] {
    const int count = _impl->document->GetPageCount();
    for (int i = 0; i < count; ++i) {
      // Both sides must be PdfCanvas pointers, since a page's canvas part may lie at another
      // address than the page itself.
      if (static_cast<const PdfCanvas*>(_impl->document->GetPage(i)) == activePage)
        return i;
    }
    RENGINE_ASSERT(false && "Active page not in document");
    return -1;
  });
}

void PrinterPodofoBackend::SetActivePage(int index)
{
  TranslateLibraryErrors([&] {
    // An index out of range becomes null and is caught by the assertion, before the painter is
    // touched.
    PdfPage* page = index >= 0 && index < _impl->document->GetPageCount() ? _impl->document->GetPage(index) : nullptr;
    RENGINE_ASSERT(page);
    _impl->UsePage(page);
  });
}

// Saved graphics state belongs to one page's content, so SaveState and its RestoreState must come
// in pairs on the same page.
void PrinterPodofoBackend::SaveState()
{
  TranslateLibraryErrors([&] { _impl->painter->Save(); });
}

void PrinterPodofoBackend::RestoreState()
{
  TranslateLibraryErrors([&] { _impl->painter->Restore(); });
}

// A name that is not in the map is ignored, and the current font and size both stay. Since Init
// registers a single font, this in effect changes the size of that font; the size must be above
// zero.
void PrinterPodofoBackend::SetFont(const treport::FontDesc& desc)
{
  auto it = _impl->fonts.find(desc.name);
  if (it == _impl->fonts.end())
    return;
  PdfFont* font = it->second;
  const int fontSize = desc.size;
  RENGINE_ASSERT(font);
  RENGINE_ASSERT(fontSize > 0);
  RENGINE_ASSERT(IsValueInMap(_impl->fonts, font));
  TranslateLibraryErrors([&] {
    _impl->currFont = font;
    // The size is stored in the font object, which defaultFont may share, and must be set before
    // the painter takes the font, as the painter writes both to the page.
    font->SetFontSize(static_cast<float>(fontSize));
    _impl->painter->SetFont(font);
  });
}

// The name is a key of the fonts map, so SetFontByDesc can put it in for an empty name and SetFont
// will find it.
std::string PrinterPodofoBackend::GetDefaultFontName()
{
  RENGINE_ASSERT(_impl->defaultFont);
  const PdfFontMetrics* metrics = _impl->defaultFont->GetFontMetrics();
  RENGINE_ASSERT(metrics);
  return metrics->GetFontname();
}

// Builds the two objects PDF needs for an attachment, a compressed stream with the bytes and a
// file specification pointing to it, then enters the specification in the document's tree of
// embedded files under the cleaned name. Attach before the first call that finishes the document,
// or the file will not be in the output.
void PrinterPodofoBackend::AttachFile(const uint8_t* data, size_t size, const std::string& name)
{
  TranslateLibraryErrors([&] {
    PdfVecObjects& objects = _impl->document->GetObjects();
    const PdfString fileName = PdfStringFromUtf8(EmbeddedFileName(name));

    PdfObject* stream = objects.CreateObject("EmbeddedFile");
    PdfDictionary params;
    // The size before compression, which readers show for the attachment.
    params.AddKey("Size", PdfObject(static_cast<pdf_int64>(size)));
    stream->GetDictionary().AddKey("Params", params);
    TVecFilters filters;
    filters.push_back(ePdfFilter_FlateDecode);
    static const char empty = 0;
    // An empty file may come with a null data pointer, so the stream is given a valid address with
    // length 0 instead.
    stream->GetStream()->Set(size ? reinterpret_cast<const char*>(data) : &empty, static_cast<pdf_long>(size), filters);

    PdfObject* spec = objects.CreateObject("Filespec");
    spec->GetDictionary().AddKey("F", fileName);
    spec->GetDictionary().AddKey("UF", fileName);
    PdfDictionary embedded;
    embedded.AddKey("F", stream->Reference());
    spec->GetDictionary().AddKey("EF", embedded);

    impl::InsertEmbeddedFile(*_impl->document, fileName, spec->Reference());
  });
}

namespace {

// Shared by the five setters below; the member pointer selects the field of the document's
// information dictionary.
void SetInfo(PdfMemDocument& document, void (PdfInfo::*setter)(const PdfString&), const std::string& text)
{
  TranslateLibraryErrors([&] { (document.GetInfo()->*setter)(PdfStringFromUtf8(text)); });
}

}  // namespace

void PrinterPodofoBackend::SetAuthor(const std::string& text) { SetInfo(*_impl->document, &PdfInfo::SetAuthor, text); }
void PrinterPodofoBackend::SetCreator(const std::string& text)
{
  SetInfo(*_impl->document, &PdfInfo::SetCreator, text);
}
void PrinterPodofoBackend::SetTitle(const std::string& text) { SetInfo(*_impl->document, &PdfInfo::SetTitle, text); }
void PrinterPodofoBackend::SetSubject(const std::string& text)
{
  SetInfo(*_impl->document, &PdfInfo::SetSubject, text);
}
void PrinterPodofoBackend::SetKeywords(const std::string& text)
{
  SetInfo(*_impl->document, &PdfInfo::SetKeywords, text);
}

// Finishes each page, writes the document into the buffer and records its length. Failures of the
// library or the standard library are reported as false, not thrown.
bool PrinterPodofoBackend::Finish()
{
  Impl& impl = *_impl;
  // The document is written once; the outcome of that one attempt stands.
  if (impl.finished)
    return impl.finishedOk;
  // Set before the attempt, so a failed write is not tried again on a buffer that may hold part of
  // a document.
  impl.finished = true;
  int activePage = 0;
  try {
    // The loop below moves the painter through the pages, so the active one is remembered and
    // restored at the end.
    activePage = GetActivePage();
    const int count = impl.document->GetPageCount();
    for (int i = 0; i < count; ++i) {
      impl.painter->SetPage(impl.document->GetPage(i));
      // Finishing closes the page's content stream, which must be done for each page before Write.
      impl.painter->FinishPage();
    }
    impl.document->Write(impl.device.get());
    impl.serializedSize = impl.device->GetLength();
    impl.finishedOk = true;
  } catch (const PdfError&) {
    impl.finishedOk = false;
  } catch (const std::exception&) {
    impl.finishedOk = false;
  }
  if (!impl.finishedOk)
    impl.serializedSize = 0;
  // Drawing may go on; it reaches only the document in memory.
  try {
    impl.UsePage(impl.document->GetPage(activePage));
  } catch (...) {}
  return impl.finishedOk;
}

// Asking for the size finishes the document, so later drawing and attachments do not reach the
// output. A failed write gives 0.
size_t PrinterPodofoBackend::GetSerializedSize() { return Finish() ? _impl->serializedSize : 0; }

// False means either that the document could not be written or that the stream reports an error;
// in the second case part of the bytes may already be out.
bool PrinterPodofoBackend::WriteTo(std::ostream& out)
{
  if (!Finish())
    return false;
  out.write(_impl->buffer.GetBuffer(), static_cast<std::streamsize>(_impl->serializedSize));
  return static_cast<bool>(out);
}

// Replaces the content of out; when finishing failed, out is left as it was.
bool PrinterPodofoBackend::SerializeTo(std::vector<uint8_t>& out)
{
  if (!Finish())
    return false;
  out.resize(_impl->serializedSize);
  if (_impl->serializedSize)
    std::memcpy(out.data(), _impl->buffer.GetBuffer(), _impl->serializedSize);
  return true;
}

}  // namespace rengine
