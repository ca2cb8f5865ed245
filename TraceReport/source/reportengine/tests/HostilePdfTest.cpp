// PDFs that are damaged or built to hurt: each gives an engine error (or a
// harmless result), never a crash and never a PDF library exception.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "PdfTestSupport.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/RengineException.h"

extern const char HOSTILE_PDF_DIR[];

namespace rengine {
namespace {

using testing::Bytes;
using testing::HandMadePdf;

std::string StreamObject(const std::string& dictExtra, const std::string& data)
{
  return "<< /Type /EmbeddedFile " + dictExtra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

std::vector<uint8_t> PdfWithEmbeddedStream(const std::string& streamObject)
{
  return HandMadePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(x.sor) 4 0 R] >> >> >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      streamObject,
      "<< /Type /Filespec /F (x.sor) /EF << /F 3 0 R >> >>",
  });
}

// Runs everything a reader of reports does with the bytes; only engine
// errors may come out.
void ReadEverything(const std::vector<uint8_t>& pdf)
{
  try {
    PdfFileExtractor extractor(pdf.data(), pdf.size());
    for (size_t i = 0; i < extractor.GetEmbeddedFilesNames().size(); ++i) {
      try {
        extractor.GetEmbeddedFileAt(i);
      } catch (const RengineException&) {}
    }
    try {
      extractor.RemoveEmbeddedFileAt(0);
      extractor.Serialize();
    } catch (const RengineException&) {}
  } catch (const RengineException& e) {
    EXPECT_EQ(e.GetMessage(), "Error during opening or parsing pdf file");
  }
}

std::vector<uint8_t> GoodReport()
{
  treport::FontParams font;
  font.path = testing::DejaVuSans;
  font.kind = treport::FontKindSubset;
  PrinterPodofoBackend backend(font, 0);
  const auto trace = testing::TraceBytes("hostile");
  backend.AttachFile(trace.data(), trace.size(), "a.sor");
  backend.DrawText(Rect{50, 700, 500, 800}, "report", Alignment{});
  std::vector<uint8_t> pdf;
  backend.SerializeTo(pdf);
  return pdf;
}

TEST(rengine_HostilePdf, BytesThatAreNoPdf)
{
  for (const std::string& text : {std::string("not a pdf at all"), std::string("%PDF-1.7\n"),
                                  std::string("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\n")}) {
    const auto bytes = Bytes(text);
    try {
      PdfFileExtractor extractor(bytes.data(), bytes.size());
      ADD_FAILURE() << "opened: " << text;
    } catch (const RengineException& e) {
      EXPECT_STREQ(e.what(), "RengineException");
      EXPECT_EQ(e.GetMessage(), "Error during opening or parsing pdf file");
    }
  }
}

TEST(rengine_HostilePdf, BrokenCrossReferences)
{
  const auto good = GoodReport();
  const std::string text(good.begin(), good.end());
  const size_t startxref = text.rfind("startxref");
  ASSERT_NE(startxref, std::string::npos);
  // The offset points into the middle of nowhere, past the end, or is no number.
  for (const char* offset : {"17", "99999999", "-5", "abc"}) {
    std::string damaged = text.substr(0, startxref) + "startxref\n" + std::string(offset) + "\n%%EOF\n";
    ReadEverything(Bytes(damaged));
  }
  // The table's entries are garbage.
  const size_t xref = text.rfind("xref\n0 ");
  ASSERT_NE(xref, std::string::npos);
  std::string garbled = text;
  for (size_t i = xref + 30; i < startxref - 20 && i < garbled.size(); i += 7)
    garbled[i] = '9';
  ReadEverything(Bytes(garbled));
  // Cut short.
  for (size_t keep : {good.size() / 2, good.size() - 40, size_t(64)})
    ReadEverything(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)));
}

TEST(rengine_HostilePdf, WrongFiltersAreEngineErrors)
{
  const std::string packed = testing::Deflate("payload");
  struct Case {
    const char* what;
    std::string object;
  } cases[] = {
      {"unknown filter", StreamObject("/Filter /NoSuchDecode", "payload")},
      {"not deflated", StreamObject("/Filter /FlateDecode", "this is not zlib data")},
      {"truncated deflate", StreamObject("/Filter /FlateDecode", packed.substr(0, packed.size() / 2))},
      {"filter of an image", StreamObject("/Filter /DCTDecode", "payload")},
  };
  for (const Case& c : cases) {
    const auto pdf = PdfWithEmbeddedStream(c.object);
    PdfFileExtractor extractor(pdf.data(), pdf.size());
    ASSERT_EQ(extractor.GetEmbeddedFilesNames(), std::vector<std::string>{"x.sor"}) << c.what;
    try {
      const auto bytes = extractor.GetEmbeddedFile("x.sor");
      // A decoder may stop quietly at damaged data; it must not invent it.
      EXPECT_NE(bytes, Bytes("payload")) << c.what;
    } catch (const RengineException& e) {
      EXPECT_FALSE(e.GetMessage().empty()) << c.what;
    }
  }
}

// Part of a file is no file: a deflated stream that stops before its end,
// or data of another size than the one the file declares, is refused rather
// than handed out as the trace.
TEST(rengine_HostilePdf, AnEmbeddedFileCutShortIsRefused)
{
  const std::string payload(5000, 'p');
  const std::string packed = testing::Deflate(payload + "tail of the trace");
  for (size_t keep : {packed.size() - 1, packed.size() - 4, packed.size() / 2, size_t(3)}) {
    const auto pdf = PdfWithEmbeddedStream(StreamObject("/Filter /FlateDecode", packed.substr(0, keep)));
    PdfFileExtractor extractor(pdf.data(), pdf.size());
    EXPECT_THROW(extractor.GetEmbeddedFile("x.sor"), RengineException) << keep << " of " << packed.size();
  }
  const struct {
    const char* params;
    bool whole;
  } sizes[] = {
      {"/Params << /Size 7 >>", true},
      {"/Params << /Size 99 >>", false},
      {"/Params << /Size 6 >>", false},
      {"", true},
  };
  for (const auto& s : sizes) {
    const auto pdf = PdfWithEmbeddedStream(StreamObject(s.params, "payload"));
    PdfFileExtractor extractor(pdf.data(), pdf.size());
    if (s.whole)
      EXPECT_EQ(extractor.GetEmbeddedFile("x.sor"), Bytes("payload")) << s.params;
    else
      EXPECT_THROW(extractor.GetEmbeddedFile("x.sor"), RengineException) << s.params;
  }
  // Whole and declared: it comes out.
  const auto pdf = PdfWithEmbeddedStream(StreamObject("/Filter /FlateDecode /Params << /Size 5017 >>", packed));
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFile("x.sor"), Bytes(payload + "tail of the trace"));
}

TEST(rengine_HostilePdf, DecompressionBombIsRefused)
{
  // 160 MiB of zeros in about 160 KiB.
  const std::string bomb = testing::Deflate(std::string(size_t(160) << 20, '\0'), 1);
  ASSERT_LT(bomb.size(), size_t(1) << 20);
  const auto pdf = PdfWithEmbeddedStream(StreamObject("/Filter /FlateDecode", bomb));
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  try {
    extractor.GetEmbeddedFile("x.sor");
    FAIL() << "decoded the bomb";
  } catch (const RengineException& e) {
    EXPECT_NE(e.GetMessage().find("larger than"), std::string::npos) << e.GetMessage();
  }
  // The document stays usable.
  EXPECT_TRUE(extractor.RemoveEmbeddedFile("x.sor"));
  EXPECT_FALSE(extractor.Serialize().empty());
}

std::vector<uint8_t> HostileFile(const char* name)
{
  std::ifstream in(std::string(HOSTILE_PDF_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(rengine_HostilePdf, RefusedBombsLeaveNothingBehind)
{
  // About 1 GB of zeros deflated into one stream: refused at the per-file
  // cap, with every decoder released (a leak shows under the sanitizers).
  const auto bomb = HostileFile("pdf2sor-podofo-leak-bomb-1g.pdf");
  ASSERT_FALSE(bomb.empty());
  PdfFileExtractor extractor(bomb.data(), bomb.size());
  ASSERT_EQ(extractor.GetEmbeddedFilesNames().size(), 1u);
  for (int round = 0; round < 3; ++round) {
    try {
      extractor.GetEmbeddedFileAt(0);
      FAIL() << "decoded the bomb";
    } catch (const RengineException& e) {
      EXPECT_NE(e.GetMessage().find("larger than"), std::string::npos) << e.GetMessage();
    }
  }
}

TEST(rengine_HostilePdf, FilesSharingOneStreamShareOneBudget)
{
  // 40 files name one stream that inflates to just under the per-file cap.
  const auto pdf = HostileFile("pdf2sor-5GB-from-133KB.pdf");
  ASSERT_FALSE(pdf.empty());
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  const size_t count = extractor.GetEmbeddedFilesNames().size();
  ASSERT_EQ(count, 40u);
  size_t total = 0;
  size_t decoded = 0;
  std::string refusal;
  for (size_t i = 0; i < count && refusal.empty(); ++i) {
    try {
      total += extractor.GetEmbeddedFileAt(i).size();
      ++decoded;
    } catch (const RengineException& e) {
      refusal = e.GetMessage();
    }
  }
  EXPECT_LE(total, size_t(256) << 20);
  EXPECT_LT(decoded, 3u);
  EXPECT_NE(refusal.find("in total"), std::string::npos) << refusal;
}

TEST(rengine_HostilePdf, ReferenceLoops)
{
  // A stream whose length is itself, and a name tree whose kid is itself.
  const auto pdf = HandMadePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 5 0 R >> >>",
      "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
      "<< /Type /EmbeddedFile /Length 3 0 R >>\nstream\nabc\nendstream",
      "<< /Type /Filespec /F (loop.sor) /EF << /F 3 0 R >> >>",
      "<< /Kids [5 0 R 6 0 R] >>",
      "<< /Kids [5 0 R] /Names [(loop.sor) 4 0 R] >>",
  });
  ReadEverything(pdf);
}

void ExpectRefused(const std::vector<uint8_t>& pdf, const char* what)
{
  try {
    PdfFileExtractor extractor(pdf.data(), pdf.size());
    ADD_FAILURE() << "opened " << what;
  } catch (const RengineException& e) {
    EXPECT_EQ(e.GetMessage(), "Error during opening or parsing pdf file") << what;
  }
}

std::string Nested(const char* open, const char* close, int depth)
{
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += open;
  text += "1";
  for (int i = 0; i < depth; ++i)
    text += close;
  return text;
}

std::string ObjectStream(const std::string& objects, bool deflate)
{
  const std::string header = "4 0 ";
  const std::string body = header + objects;
  const std::string data = deflate ? testing::Deflate(body, 1) : body;
  return "<< /Type /ObjStm /N 1 /First " + std::to_string(header.size()) + (deflate ? " /Filter /FlateDecode" : "") +
         " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST(rengine_HostilePdf, DeepNestingIsRefusedBeforeParsing)
{
  // The parser recurses once per level: 100000 dictionaries overflow its stack.
  for (const auto& [what, deep] :
       {std::pair{"dictionaries", Nested("<< /A ", " >>", 100000)}, std::pair{"arrays", Nested("[", "]", 100000)},
        std::pair{"mixed", Nested("<< /A [", "] >>", 50000)}}) {
    ExpectRefused(
        HandMadePdf({"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + " >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
        what);
  }
  // The same inside an object stream, plain or deflated.
  for (bool deflate : {false, true}) {
    ExpectRefused(HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                               ObjectStream(Nested("<< /A ", " >>", 100000), deflate)}),
                  deflate ? "deflated object stream" : "object stream");
  }
  // Ordinary depth, names and strings that look like brackets, and stream
  // data full of them are fine.
  const std::string data = std::string(5000, '<') + "stream" + std::string(5000, '[');
  const auto fine = HandMadePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(x.sor) 4 0 R] >> >> /Deep " +
          Nested("<< /A [", "] >>", 20) + " /S (<<<<[[[[ \\\\) /stream /N >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /Type /EmbeddedFile /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
      "<< /Type /Filespec /F (x.sor) /EF << /F 3 0 R >> >>",
  });
  PdfFileExtractor extractor(fine.data(), fine.size());
  EXPECT_EQ(extractor.GetEmbeddedFile("x.sor"), Bytes(data));
}

TEST(rengine_HostilePdf, InflatingObjectStreamsIsBounded)
{
  // 100 MiB of blanks in an object stream: refused before the library inflates it.
  const std::string objects = "<< /A 1 >>" + std::string(size_t(100) << 20, ' ');
  ExpectRefused(HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                             ObjectStream(objects, true)}),
                "object stream bomb");
}

TEST(rengine_HostilePdf, MutatedReports)
{
  const auto good = GoodReport();
  // Overwrites a few bytes at spread positions, deterministically.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> damaged = good;
    for (int k = 0; k < 4; ++k)
      damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
    ReadEverything(damaged);
  }
}

}  // namespace
}  // namespace rengine
