// Trace files inside a PDF report: attached by the back-end, listed,
// extracted and removed by the extractor, and seen by other PDF tools.
#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include "PdfTestSupport.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/RengineException.h"
#include "sor/TSorData.h"
#include "win/TempMachine.h"

#undef DrawText

namespace rengine {
namespace {

using testing::Bytes;
using testing::QpdfCheck;
using testing::TempFolder;
using testing::TraceBytes;

// A file to attach. The order of these in a list is the order of attaching, which the listing
// tests rely on.
struct Attachment {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Builds a report in memory with the given files attached. A failed serialization is recorded by
// an EXPECT, which does not stop the test, so the caller still gets whatever the vector holds.
std::vector<uint8_t> ReportWith(const std::vector<Attachment>& attachments)
{
  treport::FontParams font;
  font.path = testing::DejaVuSans;
  font.kind = treport::FontKindSubset;
  PrinterPodofoBackend backend(font, 0);
  for (const Attachment& a : attachments)
    backend.AttachFile(a.bytes.data(), a.bytes.size(), a.name);
  // The word drawn here lets a test look for the page's text after the attachments have been
  // changed.
  backend.DrawText(Rect{50, 700, 500, 800}, "report", Alignment{});
  std::vector<uint8_t> pdf;
  EXPECT_TRUE(backend.SerializeTo(pdf));
  return pdf;
}

// Names as pdfdetach lists them ("1: name" lines).
std::vector<std::string> DetachList(const std::filesystem::path& pdf)
{
  // The output is asked for in UTF-8 so that names outside ASCII compare equal to the literals in
  // the tests.
  const testing::CommandResult result = testing::Run({"pdfdetach", "-enc", "UTF-8", "-list", pdf.string()});
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> names;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    // The first match ends the number, so a later ": " inside a name stays part of the name.
    const size_t colon = line.find(": ");
    // A heading such as "2 embedded files" also starts with a digit but has no ": ", so it is
    // dropped, while "1: a.sor" gives "a.sor".
    if (colon != std::string::npos && colon > 0 && std::isdigit(static_cast<unsigned char>(line[0])))
      names.push_back(line.substr(colon + 2));
  }
  return names;
}

// Takes two traces through the whole round trip: out by the extractor, back into the trace reader,
// and out once more by tools that share no code with the extractor.
TEST(rengine_EmbeddedFiles, TracesComeBackByteForByte)
{
  const auto a = TraceBytes("first trace");
  const auto b = TraceBytes("second trace, a longer comment");
  // With equal traces a mix-up of the two files would go unnoticed.
  ASSERT_NE(a, b);
  const auto pdf = ReportWith({{"a.sor", a}, {"b.sor", b}});

  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(), (std::vector<std::string>{"a.sor", "b.sor"}));
  EXPECT_EQ(extractor.GetEmbeddedFile("b.sor"), b);
  EXPECT_EQ(extractor.GetEmbeddedFile("a.sor"), a);
  // Names are compared with their case.
  EXPECT_TRUE(extractor.GetEmbeddedFile("A.SOR").empty());

  // The extracted bytes are a trace again.
  const auto back = extractor.GetEmbeddedFile("b.sor");
  TSorFile stream("m");
  // The status is checked after the read, so it covers the loading and the parsing together.
  stream.LoadBuffer(static_cast<int32_t>(back.size()), back.data());
  TSorData trace;
  trace.Read(stream);
  EXPECT_EQ(stream.GetStatus(), SorStatusOk);
  EXPECT_STREQ(trace.GeneralParameters->CMT.c_str(), "second trace, a longer comment");

  TempFolder folder;
  const auto file = folder.Write("report.sor.pdf", pdf);
  std::string qpdfOutput;
  EXPECT_TRUE(QpdfCheck(file, &qpdfOutput)) << qpdfOutput;
  EXPECT_EQ(DetachList(file), (std::vector<std::string>{"a.sor", "b.sor"}));
  // pdfdetach counts files from 1, so 2 means b.sor, the entry at index 1.
  const testing::CommandResult saved =
      testing::Run({"pdfdetach", "-save", "2", "-o", (folder.Path() / "out.sor").string(), file.string()});
  EXPECT_EQ(saved.status, 0) << saved.output;
  std::ifstream in(folder.Path() / "out.sor", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), b);
}

// Reads the dictionaries with PoDoFo instead of the extractor, so that a mistake made alike in
// writing and extracting cannot hide.
TEST(rengine_EmbeddedFiles, ObjectsAreTheFormatsOwn)
{
  const auto bytes = TraceBytes("x");
  const auto pdf = ReportWith({{"trace.sor", bytes}});
  PoDoFo::PdfMemDocument document;
  document.LoadFromBuffer(reinterpret_cast<const char*>(pdf.data()), static_cast<long>(pdf.size()));
  int specs = 0, streams = 0;
  for (PoDoFo::PdfObject* object : document.GetObjects()) {
    // Many objects of a PDF have no /Type, and the lookup below needs the key to be there.
    if (!object->IsDictionary() || !object->GetDictionary().HasKey("Type"))
      continue;
    const PoDoFo::PdfName type = object->GetDictionary().GetKey("Type")->GetName();
    if (type == PoDoFo::PdfName("Filespec")) {
      ++specs;
      const PoDoFo::PdfString f = object->GetDictionary().GetKey("F")->GetString();
      const PoDoFo::PdfString uf = object->GetDictionary().GetKey("UF")->GetString();
      // Both names are stored as Unicode strings, even one that is plain ASCII.
      EXPECT_TRUE(f.IsUnicode());
      EXPECT_TRUE(uf.IsUnicode());
      EXPECT_EQ(f.GetStringUtf8(), "trace.sor");
      EXPECT_EQ(uf.GetStringUtf8(), "trace.sor");
      // A PDF stream is always an indirect object, so /EF can only refer to it.
      EXPECT_TRUE(object->GetDictionary().GetKey("EF")->GetDictionary().GetKey("F")->IsReference());
    } else if (type == PoDoFo::PdfName("EmbeddedFile")) {
      ++streams;
      const PoDoFo::PdfDictionary& dict = object->GetDictionary();
      // /Size is the length of the file before compression; the stream's packed length differs
      // from it.
      EXPECT_EQ(dict.GetKey("Params")->GetDictionary().GetKey("Size")->GetNumber(),
                static_cast<PoDoFo::pdf_int64>(bytes.size()));
      EXPECT_EQ(dict.GetKey("Filter")->GetName(), PoDoFo::PdfName("FlateDecode"));
    }
  }
  // One attachment makes exactly one dictionary and one stream; a second Filespec would be listed
  // as a second file.
  EXPECT_EQ(specs, 1);
  EXPECT_EQ(streams, 1);
}

// The colon and each backslash become one slash apiece, so "C:\" turns into "C//", while the
// Cyrillic letters stay as they are. A lookup needs the stored name: the path as it was given
// finds nothing.
TEST(rengine_EmbeddedFiles, DriveColonsAndBackslashesBecomeSlashes)
{
  const auto bytes = TraceBytes("path");
  const auto pdf = ReportWith({{"C:\\Data\\Кабель 1.sor", bytes}});
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(), (std::vector<std::string>{"C//Data/Кабель 1.sor"}));
  EXPECT_TRUE(extractor.GetEmbeddedFile("C:\\Data\\Кабель 1.sor").empty());
  EXPECT_EQ(extractor.GetEmbeddedFile("C//Data/Кабель 1.sor"), bytes);
  TempFolder folder;
  EXPECT_EQ(DetachList(folder.Write("names.pdf", pdf)), (std::vector<std::string>{"C//Data/Кабель 1.sor"}));
}

// The files are attached as c, a, b on purpose. A PDF name tree needs its keys in order, because a
// reader may search it by comparing keys.
TEST(rengine_EmbeddedFiles, NameTreeKeysAreSorted)
{
  const auto pdf = ReportWith({{"c.sor", Bytes("c")}, {"a.sor", Bytes("a")}, {"b.sor", Bytes("b")}});
  // The listing is by object order; the tree that other readers use is sorted.
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(), (std::vector<std::string>{"c.sor", "a.sor", "b.sor"}));
  TempFolder folder;
  EXPECT_EQ(DetachList(folder.Write("sorted.pdf", pdf)), (std::vector<std::string>{"a.sor", "b.sor", "c.sor"}));
}

// With nothing embedded, lookups give no bytes and removals give false, and none of them throws.
// Index 0 is already out of range here.
TEST(rengine_EmbeddedFiles, APdfWithoutFiles)
{
  const auto pdf = ReportWith({});
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_TRUE(extractor.GetEmbeddedFilesNames().empty());
  EXPECT_TRUE(extractor.GetEmbeddedFile("a.sor").empty());
  EXPECT_TRUE(extractor.GetEmbeddedFileAt(0).empty());
  EXPECT_FALSE(extractor.RemoveEmbeddedFile("a.sor"));
  EXPECT_FALSE(extractor.RemoveEmbeddedFileAt(0));
}

// The bytes alone cannot tell an empty file from a missing one, so the list is checked first: it
// holds both names.
TEST(rengine_EmbeddedFiles, AnEmptyFileGivesNoBytes)
{
  const auto pdf = ReportWith({{"empty.sor", {}}, {"full.sor", Bytes("full")}});
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFilesNames().size(), 2u);
  EXPECT_TRUE(extractor.GetEmbeddedFile("empty.sor").empty());
  EXPECT_EQ(extractor.GetEmbeddedFile("full.sor"), Bytes("full"));
}

// Checks a removal in three places: in the extractor that made it, in a second extractor opened on
// the serialized result, and in the file as other readers see it.
TEST(rengine_EmbeddedFiles, RemovingTakesSpecStreamAndTreeEntry)
{
  const auto a = TraceBytes("a");
  const auto b = TraceBytes("b");
  const auto pdf = ReportWith({{"a.sor", a}, {"b.sor", b}});
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_TRUE(extractor.RemoveEmbeddedFile("a.sor"));
  // The name is gone after the first removal, so the second finds nothing and reports false.
  EXPECT_FALSE(extractor.RemoveEmbeddedFile("a.sor"));
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(), (std::vector<std::string>{"b.sor"}));
  const auto changed = extractor.Serialize();

  // Opening the written bytes again shows that the removal was saved and did not only change the
  // first extractor's view.
  PdfFileExtractor again(changed.data(), changed.size());
  EXPECT_EQ(again.GetEmbeddedFilesNames(), (std::vector<std::string>{"b.sor"}));
  EXPECT_EQ(again.GetEmbeddedFile("b.sor"), b);

  TempFolder folder;
  // A tree entry left without its dictionary would show up here, as pdfdetach goes by the name
  // tree and the extractor does not.
  const auto file = folder.Write("removed.pdf", changed);
  std::string qpdfOutput;
  EXPECT_TRUE(QpdfCheck(file, &qpdfOutput)) << qpdfOutput;
  EXPECT_EQ(DetachList(file), (std::vector<std::string>{"b.sor"}));
  // No stream of the removed file is left behind.
  PoDoFo::PdfMemDocument document;
  document.LoadFromBuffer(reinterpret_cast<const char*>(changed.data()), static_cast<long>(changed.size()));
  int streams = 0;
  for (PoDoFo::PdfObject* object : document.GetObjects()) {
    if (object->IsDictionary() && object->GetDictionary().HasKey("Type") &&
        object->GetDictionary().GetKey("Type")->GetName() == PoDoFo::PdfName("EmbeddedFile"))
      ++streams;
  }
  // The one stream left is that of b.sor.
  EXPECT_EQ(streams, 1);
  // The page itself must survive the removal.
  EXPECT_NE(testing::PdfText(file).find("report"), std::string::npos);
}

// Names need not be unique. The index tells files of one name apart, in the order of attaching,
// and a lookup by name gives the first of them.
TEST(rengine_EmbeddedFiles, FilesOfOneNameEachKeepTheirOwnBytes)
{
  const auto first = TraceBytes("first of two");
  // The contents differ so that the checks can tell which of the two files came back.
  const auto second = TraceBytes("second of two");
  const auto pdf = ReportWith({{"same.sor", first}, {"same.sor", second}});
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(), (std::vector<std::string>{"same.sor", "same.sor"}));
  EXPECT_EQ(extractor.GetEmbeddedFileAt(0), first);
  EXPECT_EQ(extractor.GetEmbeddedFileAt(1), second);
  EXPECT_EQ(extractor.GetEmbeddedFile("same.sor"), first);
  TempFolder folder;
  EXPECT_EQ(DetachList(folder.Write("same.pdf", pdf)), (std::vector<std::string>{"same.sor", "same.sor"}));

  // Removing the second leaves the first, in the document and in the tree.
  EXPECT_TRUE(extractor.RemoveEmbeddedFileAt(1));
  // Removal by index must not fall back on the name, or the first file could go instead of the
  // second.
  const auto changed = extractor.Serialize();
  PdfFileExtractor again(changed.data(), changed.size());
  EXPECT_EQ(again.GetEmbeddedFilesNames(), (std::vector<std::string>{"same.sor"}));
  EXPECT_EQ(again.GetEmbeddedFileAt(0), first);
  EXPECT_EQ(DetachList(folder.Write("same-removed.pdf", changed)), (std::vector<std::string>{"same.sor"}));
}

// Objects written by hand reach cases that the back-end's own reports do not contain. The
// references fit a numbering from 1 in list order: 1 is the catalog, 2 the page tree and 3 the
// only embedded stream. The catalog has no name tree, so whatever is found is found by /Type.
TEST(rengine_EmbeddedFiles, FilespecsAreFoundByTypeNotByTree)
{
  const std::string data = "trace bytes";
  const std::string packed = testing::Deflate(data);
  // /Length has to be the packed size, since it counts the bytes between stream and endstream.
  const std::string stream = "<< /Type /EmbeddedFile /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                             " >>\nstream\n" + packed + "\nendstream";
  const auto pdf = testing::HandMadePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      stream,
      // Only /UF under /EF: still found.
      "<< /Type /Filespec /F (uf-only.sor) /EF << /UF 3 0 R >> >>",
      // No /Type: not a Filespec dictionary.
      "<< /F (untyped.sor) /EF << /F 3 0 R >> >>",
      // A /Type that is no name.
      "<< /Type (Filespec) /F (string-type.sor) /EF << /F 3 0 R >> >>",
      // No name at all: not listed.
      "<< /Type /Filespec /EF << /F 3 0 R >> >>",
      // /UF wins over /F; /DOS sorts before /F and is taken.
      "<< /Type /Filespec /F (f-name) /UF (uf-name) /EF << /F 99 0 R /DOS 3 0 R >> >>",
      // /EF that refers to something else than an embedded file.
      "<< /Type /Filespec /F (wrong-target.sor) /EF << /F 2 0 R >> >>",
      // A direct /EF entry instead of a reference.
      "<< /Type /Filespec /F (direct.sor) /EF << /F 5 >> >>",
  });
  PdfFileExtractor extractor(pdf.data(), pdf.size());
  // Four of the seven file dictionaries are listed. It takes a /Type that is the name Filespec and
  // a file name; whether the target can be read does not matter, so wrong-target.sor and
  // direct.sor are listed although they give no bytes.
  EXPECT_EQ(extractor.GetEmbeddedFilesNames(),
            (std::vector<std::string>{"uf-only.sor", "uf-name", "wrong-target.sor", "direct.sor"}));
  EXPECT_EQ(extractor.GetEmbeddedFile("uf-only.sor"), Bytes(data));
  // Object 99 does not exist, so these bytes can only have come through /DOS.
  EXPECT_EQ(extractor.GetEmbeddedFile("uf-name"), Bytes(data));
  // A dictionary with both names answers to /UF alone.
  EXPECT_TRUE(extractor.GetEmbeddedFile("f-name").empty());
  EXPECT_TRUE(extractor.GetEmbeddedFile("wrong-target.sor").empty());
  EXPECT_TRUE(extractor.GetEmbeddedFile("direct.sor").empty());
  EXPECT_TRUE(extractor.GetEmbeddedFile("untyped.sor").empty());
}

// Covers the constructor that takes a path. What the temporary machine stores under C/Reports is
// opened as C:\Reports.
TEST(rengine_EmbeddedFiles, ReadFromAFile)
{
  win::testing::TempMachine machine;
  const auto bytes = TraceBytes("on disk");
  const auto pdf = ReportWith({{"disk.sor", bytes}});
  machine.Write("C/Reports/r.sor.pdf", std::string(pdf.begin(), pdf.end()));
  machine.Write("C/Reports/empty.pdf", "");

  PdfFileExtractor extractor(std::string("C:\\Reports\\r.sor.pdf"));
  EXPECT_EQ(extractor.GetEmbeddedFile("disk.sor"), bytes);
  // An empty file and a missing one must fail with the same message.
  for (const char* path : {"C:\\Reports\\empty.pdf", "C:\\Reports\\missing.pdf"}) {
    try {
      // The braces matter: with parentheses this would declare a function and construct nothing.
      PdfFileExtractor failing{std::string(path)};
      // Reached only if the constructor did not throw. The failure is not fatal, so the other path
      // is still tried.
      ADD_FAILURE() << path;
    } catch (const RengineException& e) {
      EXPECT_EQ(e.GetMessage(), "Can't read pdf file") << path;
    }
  }
}

}  // namespace
}  // namespace rengine
