// The PDF back-end: pages, fonts, text, images, document information and the
// one-time serialisation, checked by reading the output back.
#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include <cstdlib>
#include <limits>
#include <sstream>

#include "PdfTestSupport.h"
#include "rengine/FastTable.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/RengineException.h"
#include "rengine/Reporter.h"
#include "rengine/SimpleTableModel.h"
#include "rengine/Text.h"
#include "rengine/VerticalLayout.h"

#undef DrawText

namespace rengine {
namespace {

using testing::DejaVuSans;
using testing::PdfText;
using testing::QpdfCheck;
using testing::TempFolder;

// Sets a path and leaves the name alone, so the font comes from the file. The kind is passed as a
// bare number so that tests can loop over 0, 1 and 2.
treport::FontParams FileFont(uint8_t kind, const char* path = DejaVuSans)
{
  treport::FontParams params;
  params.path = path;
  params.kind = kind;
  return params;
}

// Uses EXPECT and not ASSERT because a fatal gtest check cannot stand in a function that returns a
// value. After a failure the caller still gets whatever bytes there are.
std::vector<uint8_t> Serialized(PrinterPodofoBackend& backend)
{
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(backend.SerializeTo(bytes));
  return bytes;
}

// Splits at any run of whitespace, line breaks included, so it serves for a table row as well as
// for a whole content stream.
std::vector<std::string> Tokens(const std::string& line)
{
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;)
    tokens.push_back(t);
  return tokens;
}

// The tokens of the first output line whose first token ends with `first`.
std::vector<std::string> LineStartingWith(const std::string& output, const std::string& first)
{
  // Matching the end of the token lets "DejaVuSans" find a subset font too, whose name carries a
  // prefix such as "ABCDEF+DejaVuSans". No match gives an empty list, which the callers' size
  // checks catch.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto tokens = Tokens(line);
    // The length is compared first, because the subtraction below is unsigned and would wrap for a
    // token shorter than the one sought.
    if (!tokens.empty() && tokens[0].size() >= first.size() &&
        tokens[0].compare(tokens[0].size() - first.size(), first.size(), first) == 0)
      return tokens;
  }
  return {};
}

// The value of a "Key:   value" line of pdfinfo.
std::string InfoValue(const std::string& output, const std::string& key)
{
  // Returns "(none)" for a missing key and an empty string for a key without a value, so a test
  // can tell the two apart.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so a key inside
    // another line's value is not taken.
    if (line.rfind(key + ":", 0) == 0) {
      // The search starts after the key and its colon and skips the padding; npos means that
      // nothing but blanks follows.
      const size_t start = line.find_first_not_of(' ', key.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return "(none)";
}

// Every decoded content stream of the document, one after the other.
std::string ContentStreams(const std::vector<uint8_t>& pdf)
{
  // Reads the finished bytes back with PoDoFo itself. A page's contents may be one stream or an
  // array of references to several; both cases are brought into one list before decoding.
  PoDoFo::PdfMemDocument document;
  document.LoadFromBuffer(reinterpret_cast<const char*>(pdf.data()), static_cast<long>(pdf.size()));
  std::string all;
  for (int i = 0; i < document.GetPageCount(); ++i) {
    PoDoFo::PdfObject* contents = document.GetPage(i)->GetContents();
    std::vector<PoDoFo::PdfObject*> streams;
    if (contents->IsArray()) {
      for (auto& ref : contents->GetArray())
        streams.push_back(document.GetObjects().GetObject(ref.GetReference()));
    } else {
      streams.push_back(contents);
    }
    for (PoDoFo::PdfObject* stream : streams) {
      char* buffer = nullptr;
      PoDoFo::pdf_long length = 0;
      // Undoes the stream's filters and allocates the buffer for the result. The caller owns it
      // and has to release it with podofo_free, since it comes from the library's own allocator.
      stream->GetStream()->GetFilteredCopy(&buffer, &length);
      all.append(buffer, static_cast<size_t>(length));
      PoDoFo::podofo_free(buffer);
    }
  }
  return all;
}

// Orientation 1 gives a landscape page; the other values tried, 2 and -1 included, give portrait
// like 0. Pages added later take the same size as the first.
TEST(rengine_PdfBackend, PagesByOrientation)
{
  struct Case {
    int orientation;
    double width, height;
  } cases[] = {{0, 595.0, 842.0}, {1, 842.0, 595.0}, {2, 595.0, 842.0}, {-1, 595.0, 842.0}};
  for (const Case& c : cases) {
    PrinterPodofoBackend backend(FileFont(1), c.orientation);
    EXPECT_EQ(backend.GetPagesCount(), 1);
    EXPECT_EQ(backend.GetActivePage(), 0);
    // AddPage returns the index of the new page and makes it active. A new back-end already has
    // page 0, so the first call gives 1.
    EXPECT_EQ(backend.AddPage(), 1);
    EXPECT_EQ(backend.AddPage(), 2);
    EXPECT_EQ(backend.GetPagesCount(), 3);
    EXPECT_EQ(backend.GetActivePage(), 2);
    for (int page = 0; page < 3; ++page) {
      backend.SetActivePage(page);
      EXPECT_EQ(backend.GetActivePage(), page);
      EXPECT_DOUBLE_EQ(backend.GetPageSize().width, c.width) << c.orientation;
      EXPECT_DOUBLE_EQ(backend.GetPageSize().height, c.height) << c.orientation;
    }
  }
}

TEST(rengine_PdfBackend, FontsByNameOnlyAmongItsOwn)
{
  PrinterPodofoBackend backend(FileFont(1), 0);
  // Registered under the font's own name.
  EXPECT_EQ(backend.GetDefaultFontName(), "DejaVuSans");
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc("DejaVuSans", 8));
  // An unknown name is ignored as a whole: not even the size of 20 is taken over, and the font
  // stays at size 8.
  backend.SetFont(treport::FontDesc("NoSuchFont", 20));
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc("DejaVuSans", 8));
  // The empty name stands for the default font, so here the size does change.
  backend.SetFontByDesc(treport::FontDesc("", 10));
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc("DejaVuSans", 10));
}

TEST(rengine_PdfBackend, TextMetricsFollowTheFontSize)
{
  PrinterPodofoBackend backend(FileFont(1), 0);
  backend.SetFontByDesc(treport::FontDesc("", 10));
  const double line = backend.GetTextHeight("x", 500.0);
  EXPECT_GT(line, 10.0);
  // The line height comes from the font's own metrics, so the test allows a range of 10 to 14
  // points at size 10 and measures the rest against this value.
  EXPECT_LT(line, 14.0);
  // Empty text still counts as one line, so an empty string keeps its height in a layout.
  EXPECT_DOUBLE_EQ(backend.GetTextHeight("", 500.0), line);
  EXPECT_DOUBLE_EQ(backend.GetTextHeight("one\ntwo", 500.0), 2 * line);
  // With an unlimited width nothing wraps and four words stay on one line; at 40 points the same
  // words need more than two.
  EXPECT_DOUBLE_EQ(backend.GetTextHeight("one two three four", std::numeric_limits<double>::max()), line);
  EXPECT_GT(backend.GetTextHeight("one two three four", 40.0), 2 * line);
  const double width = backend.GetTextWidth("Затухание");
  EXPECT_GT(width, 20.0);
  backend.SetFontByDesc(treport::FontDesc("", 20));
  // Width grows in proportion to the font size, so going from 10 to 20 doubles it exactly. The
  // Cyrillic word also shows that text is measured by characters the font really has.
  EXPECT_DOUBLE_EQ(backend.GetTextWidth("Затухание"), 2 * width);
  EXPECT_DOUBLE_EQ(backend.GetTextWidth(""), 0.0);
}

// A font only named is embedded all the same, as a subset: a report must
// read alike where the font is missing.
TEST(rengine_PdfBackend, EveryFontKindIsEmbedded)
{
  TempFolder folder;
  // Kind 1 embeds the whole font; kinds 0 and 2 embed a subset.
  struct Case {
    uint8_t kind;
    const char* embedded;
    const char* subset;
  } cases[] = {{0, "yes", "yes"}, {1, "yes", "no"}, {2, "yes", "yes"}};
  for (const Case& c : cases) {
    PrinterPodofoBackend backend(FileFont(c.kind), 0);
    backend.SetFontByDesc(treport::FontDesc("", 12));
    // Cyrillic and Latin in one string, so the embedded font and its way back to Unicode are
    // tested for both scripts.
    backend.DrawText(Rect{50, 700, 500, 800}, "Отражение dB", Alignment{});
    const auto pdf = folder.Write("kind" + std::to_string(c.kind) + ".pdf", Serialized(backend));
    EXPECT_TRUE(QpdfCheck(pdf)) << int(c.kind);
    const std::string fonts = testing::Run({"pdffonts", pdf.string()}).output;
    // name, "CID", "TrueType", encoding, emb, sub, uni, object, id
    const auto row = LineStartingWith(fonts, "DejaVuSans");
    // Nine tokens, because the type "CID TrueType" and the object ID split into two tokens each.
    // The indexes below rely on that.
    ASSERT_EQ(row.size(), 9u) << fonts;
    EXPECT_EQ(row[1] + " " + row[2], "CID TrueType") << fonts;
    EXPECT_EQ(row[3], "Identity-H") << fonts;
    EXPECT_EQ(row[4], c.embedded) << fonts;
    EXPECT_EQ(row[5], c.subset) << fonts;
    // This column tells whether the font has a map back to Unicode, which text extraction such as
    // the check below relies on.
    EXPECT_EQ(row[6], "yes") << fonts;
    EXPECT_NE(PdfText(pdf).find("Отражение dB"), std::string::npos) << int(c.kind);
  }
}

TEST(rengine_PdfBackend, AFontByNameIsEmbeddedAsASubset)
{
  TempFolder folder;
  // The last family is made up, and a back-end still has to come out with some usable font. That
  // is why the row is looked up by the name the back-end reports and not by the family asked for.
  for (const char* family : {"DejaVu Sans", "Courier New", "Arial", "No Such Family"}) {
    treport::FontParams params;
    params.name = family;
    PrinterPodofoBackend backend(params, 0);
    EXPECT_FALSE(backend.GetDefaultFontName().empty());
    backend.DrawText(Rect{50, 700, 500, 800}, "by name", Alignment{});
    const auto pdf = folder.Write("name.pdf", Serialized(backend));
    EXPECT_TRUE(QpdfCheck(pdf)) << family;
    EXPECT_NE(PdfText(pdf).find("by name"), std::string::npos) << family;
    const std::string fonts = testing::Run({"pdffonts", pdf.string()}).output;
    const auto row = LineStartingWith(fonts, backend.GetDefaultFontName());
    ASSERT_EQ(row.size(), 9u) << family << "\n" << fonts;
    EXPECT_EQ(row[1] + " " + row[2], "CID TrueType") << family;
    EXPECT_EQ(row[4] + " " + row[5], "yes yes") << family;
  }
}

TEST(rengine_PdfBackend, AFontThatCannotBeMadeIsAnEngineError)
{
  try {
    // The constructor itself throws, so a caller gets no half-made back-end. FAIL is reached only
    // if it does not.
    PrinterPodofoBackend backend(FileFont(1, "/no/such/font.ttf"), 0);
    FAIL() << "made a font from a missing file";
  } catch (const RengineException& e) {
    // what() is the fixed class name; the cause is in GetMessage.
    EXPECT_STREQ(e.what(), "RengineException");
    EXPECT_FALSE(e.GetMessage().empty());
  }
}

TEST(rengine_PdfBackend, APreparedFontIsReusedAcrossDocuments)
{
  // Made outside the loop, so both back-ends work from the same prepared data and it outlives them
  // both.
  auto prepared = treport::MakeFontConstructionData();
  TempFolder folder;
  std::vector<std::string> widths;
  for (int i = 0; i < 2; ++i) {
    PrinterPodofoBackend backend(FileFont(1), *prepared, 0);
    backend.DrawText(Rect{50, 700, 500, 800}, "Суммарное затухание " + std::to_string(i), Alignment{});
    const auto bytes = Serialized(backend);
    const auto pdf = folder.Write("prepared" + std::to_string(i) + ".pdf", bytes);
    EXPECT_TRUE(QpdfCheck(pdf));
    EXPECT_NE(PdfText(pdf).find("Суммарное затухание " + std::to_string(i)), std::string::npos);

    // Looks through all objects for the font's "W" entry, the array of glyph widths. Comparing it
    // across the two documents shows that the second use of the prepared data gives the same
    // widths as the first.
    PoDoFo::PdfMemDocument document;
    document.LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    for (PoDoFo::PdfObject* object : document.GetObjects()) {
      if (object->IsDictionary() && object->GetDictionary().HasKey("W")) {
        std::string w;
        object->GetDictionary().GetKey("W")->ToString(w);
        widths.push_back(w);
      }
    }
  }
  // One width array per document, as each uses a single font; the comparison below needs both.
  ASSERT_EQ(widths.size(), 2u);
  // Guards against two equal but nearly empty arrays: kind 1 embeds the whole font, so the list of
  // widths is long.
  EXPECT_GT(widths[0].size(), 1000u);
  EXPECT_EQ(widths[0], widths[1]);
}

TEST(rengine_PdfBackend, DocumentIsWrittenOnce)
{
  PrinterPodofoBackend backend(FileFont(2), 0);
  backend.DrawText(Rect{50, 700, 500, 800}, "before", Alignment{});
  // Asking for the size already writes the document. From here on the bytes are fixed, and later
  // changes do not reach them.
  const size_t size = backend.GetSerializedSize();
  EXPECT_GT(size, 0u);
  // Drawing, adding a page and setting the title are accepted without an error, yet the size stays
  // the same.
  backend.DrawText(Rect{50, 600, 500, 700}, "after", Alignment{});
  backend.AddPage();
  backend.SetTitle("late");
  EXPECT_EQ(backend.GetSerializedSize(), size);

  const auto bytes = Serialized(backend);
  EXPECT_EQ(bytes.size(), size);
  std::ostringstream out;
  EXPECT_TRUE(backend.WriteTo(out));
  // Both ways out give the same stored bytes; writing the document again could change them, for
  // example in its dates or identifier.
  EXPECT_EQ(out.str(), std::string(bytes.begin(), bytes.end()));

  TempFolder folder;
  const auto pdf = folder.Write("once.pdf", bytes);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("after"), std::string::npos);
  EXPECT_EQ(testing::Run({"pdfinfo", pdf.string()}).output.find("late"), std::string::npos);
}

TEST(rengine_PdfBackend, DrawingReturnsToEarlierPages)
{
  PrinterPodofoBackend backend(FileFont(1), 0);
  backend.DrawText(Rect{50, 700, 500, 800}, "first page", Alignment{});
  backend.AddPage();
  backend.DrawText(Rect{50, 700, 500, 800}, "second page", Alignment{});
  // Page indexes count from 0 here, while PdfText counts from 1, so page 0 is read back as page 1
  // below.
  backend.SetActivePage(0);
  // Drawn after the second page was begun, so its text must still land in the first page's
  // content.
  backend.DrawText(Rect{50, 500, 500, 600}, "first again", Alignment{});
  backend.DrawLine(Point{10, 10}, Point{100, 100});
  TempFolder folder;
  const auto pdf = folder.Write("pages.pdf", Serialized(backend));
  EXPECT_TRUE(QpdfCheck(pdf));
  const std::string first = PdfText(pdf, 1);
  EXPECT_NE(first.find("first page"), std::string::npos);
  EXPECT_NE(first.find("first again"), std::string::npos);
  EXPECT_EQ(first.find("second page"), std::string::npos);
  EXPECT_NE(PdfText(pdf, 2).find("second page"), std::string::npos);
}

TEST(rengine_PdfBackend, ImagesAreScaledToTheirRectangle)
{
  PrinterPodofoBackend backend(FileFont(1), 0);
  std::vector<uint8_t> pixels(100 * 50 * 3);
  for (size_t i = 0; i < pixels.size(); i += 3)
    pixels[i] = 0xFF;  // red
  // The rectangle is 200 x 200 points but the image is 100 x 50 pixels, so the picture is
  // stretched and its proportions are not kept.
  backend.DrawImage(Rect{10, 20, 210, 220}, treport::ImageData(pixels, 100, 50, 24));
  const auto bytes = Serialized(backend);
  const std::string content = ContentStreams(bytes);
  const auto tokens = Tokens(content);
  bool found = false;
  // The "cm" operator follows its six operands, so the search starts at index 6 and tokens[i - 6]
  // stays in range.
  for (size_t i = 6; i < tokens.size(); ++i) {
    if (tokens[i] != "cm")
      continue;
    // The matrix of the image: width 200, no skew, height 200, then the lower left corner at 10,
    // 20.
    const double expected[6] = {200, 0, 0, 200, 10, 20};
    bool same = true;
    // The operands are compared as numbers, so "200" and "200.000" both match.
    for (int k = 0; k < 6; ++k)
      same = same && std::strtod(tokens[i - 6 + k].c_str(), nullptr) == expected[k];
    found = found || same;
  }
  EXPECT_TRUE(found) << content;
  TempFolder folder;
  const auto pdf = folder.Write("image.pdf", bytes);
  EXPECT_TRUE(QpdfCheck(pdf));
  const std::string list = testing::Run({"pdfimages", "-list", pdf.string()}).output;
  // page, num, type, width, height, color, comp, bpc, ...
  const auto row = LineStartingWith(list, "1");
  ASSERT_GE(row.size(), 8u) << list;
  // Skips the page and image number and takes the next six columns, from type to bits per
  // component. The check for at least 8 tokens keeps this range inside the row.
  EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.begin() + 8),
            (std::vector<std::string>{"image", "100", "50", "rgb", "3", "8"}))
      << list;
}

TEST(rengine_PdfBackend, DocumentInformationIsUnicode)
{
  PrinterPodofoBackend backend(FileFont(1), 1);
  backend.SetAuthor("Оператор");
  backend.SetCreator("lumivex");
  backend.SetTitle("Отчёт");
  backend.SetSubject("Трасса");
  backend.SetKeywords("sor, отчёт");
  TempFolder folder;
  const auto pdf = folder.Write("info.pdf", Serialized(backend));
  // The output encoding is named because pdfinfo would otherwise follow the locale, and the
  // Cyrillic values might not compare equal.
  const std::string info = testing::Run({"pdfinfo", "-enc", "UTF-8", pdf.string()}).output;
  EXPECT_EQ(InfoValue(info, "Author"), "Оператор") << info;
  EXPECT_EQ(InfoValue(info, "Creator"), "lumivex") << info;
  EXPECT_EQ(InfoValue(info, "Title"), "Отчёт") << info;
  EXPECT_EQ(InfoValue(info, "Subject"), "Трасса") << info;
  EXPECT_EQ(InfoValue(info, "Keywords"), "sor, отчёт") << info;
  // Nine characters cover "842 x 595" and leave out the unit that follows. The width comes first
  // as the larger number because of orientation 1.
  EXPECT_EQ(InfoValue(info, "Page size").substr(0, 9), "842 x 595") << info;
}

TEST(rengine_PdfBackend, AReportLaidOutOnSeveralPages)
{
  PrinterPodofoBackend backend(FileFont(2), 0);
  auto model = std::make_unique<SimpleTableModel>();
  model->SetHeader({TableCell("Расстояние, km"), TableCell("Затухание, dB")});
  // 150 rows do not fit on one A4 page, so the table has to continue on further pages.
  for (int i = 0; i < 150; ++i)
    model->AddRow({TableCell(std::to_string(i * 0.5)), TableCell("row " + std::to_string(i))});
  auto contents = std::make_unique<VerticalLayout>(8.0);
  contents->Add(std::make_unique<Text>("Trace one", 0, 0, 0));
  // The model moves into the table and the table into the layout, so the reporter ends up owning
  // the whole tree.
  contents->Add(std::make_unique<FastTable>(std::move(model)));
  Reporter reporter(Margins{10.0, 10.0, 10.0, 10.0});
  reporter.SetContents(std::move(contents));
  // A text breaks pages by the leaf rule, so it can stand in a header band
  // (which starts at the top edge) but not in a footer band.
  reporter.SetHeader(std::make_unique<Text>("running header", 1, 0, 2), 30.0);
  reporter.SetFirstPageHeader(std::make_unique<Text>("first header", 1, 0, 2), 30.0);
  reporter.Print(backend);
  EXPECT_GE(backend.GetPagesCount(), 2);

  TempFolder folder;
  const auto pdf = folder.Write("report.pdf", Serialized(backend));
  EXPECT_TRUE(QpdfCheck(pdf));
  // PdfText counts pages from 1, so the page count is also the number of the last page. The final
  // row, 149, must be there, together with the later pages' header.
  const std::string last = PdfText(pdf, backend.GetPagesCount());
  EXPECT_NE(last.find("row 149"), std::string::npos) << last;
  EXPECT_NE(last.find("running header"), std::string::npos);
  const std::string first = PdfText(pdf, 1);
  EXPECT_NE(first.find("first header"), std::string::npos);
  // The table's column titles stand on the first page, below the first page's own header.
  EXPECT_NE(first.find("Расстояние, km"), std::string::npos);
}

using rengine_PdfBackendDeathTest = ::testing::Test;

// These cases are mistakes of the calling code, so they end the process with code 1 instead of
// throwing an engine error that could be caught.
TEST_F(rengine_PdfBackendDeathTest, ProgrammingErrorsAreAssertions)
{
  // 2 x 2 pixels at 8 bits need 4 bytes, so ImageData accepts the buffer and the refusal comes
  // from DrawImage, which does not take this format.
  EXPECT_EXIT(
      {
        PrinterPodofoBackend backend(FileFont(1), 0);
        backend.DrawImage(Rect{0, 0, 10, 10}, treport::ImageData(std::vector<uint8_t>(4), 2, 2, 8));
      },
      ::testing::ExitedWithCode(1), "Unsupported image format");
  // A new back-end has page 0 alone, so index 1 is the first one past the end. The pattern expects
  // the failed expression to end in "page", followed by the line that names the file.
  EXPECT_EXIT(
      {
        PrinterPodofoBackend backend(FileFont(1), 0);
        backend.SetActivePage(1);
      },
      ::testing::ExitedWithCode(1), "page\nFile");
  // Prepared font data works with fonts from a file, so this constructor insists on a path; a
  // family name alone is refused even where that font is installed.
  EXPECT_EXIT(
      {
        auto prepared = treport::MakeFontConstructionData();
        treport::FontParams byName;
        byName.name = "DejaVu Sans";
        PrinterPodofoBackend backend(byName, *prepared, 0);
      },
      ::testing::ExitedWithCode(1), "defaultFontParams.path.length\\(\\) > 0");
}

}  // namespace
}  // namespace rengine
