// Full and brief reports of synthetic traces made through the flat
// interface, read back: the embedded traces are the written traces byte for
// byte, the pages hold what the layouts put on them, and page images are
// left under build/artifacts/report (report-hostile-fonts for the run under
// the hostile fonts) for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReportTestTraces.h"
#include "reportgen/reportgen.h"

using reporttest::AddEvent;
using reporttest::SyntheticTrace;
using reporttest::WriteBytes;

namespace {

// Returns what the command prints on standard output, and an empty string when the pipe cannot be
// opened. The exit status is dropped and standard error is not captured, so a tool that is absent
// or fails shows up in the tests only as expected text that is not found.
std::string RunCommand(const std::string& command)
{
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    return out;
  }
  char buffer[4096];
  size_t n;
  // fread gives 0 only at the end of the output or on an error, and the chunk is appended by its
  // length because the buffer has no terminating zero.
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) {
    out.append(buffer, n);
  }
  pclose(p);
  return out;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Three noisy or clean links with the same four events, as complete trace files in memory. The
// events sit at 0, 30, 50 and 90 percent of the trace length, so they fall inside a link whatever
// its length. The names get ".sor" here, and the tests later look for exactly these names on the
// pages and among the embedded files.
std::vector<Input> Traces()
{
  const char* links[] = {"short-1550-noisy", "close-events-1550", "short-1310-clean"};
  std::vector<Input> inputs;
  for (const char* link : links) {
    auto trace = SyntheticTrace(link);
    // AddEvent takes kilometres, so the end time is turned into a distance before the shares of it
    // are taken.
    const double end = trace->TimeToDistance(trace->GetEndTime());
    AddEvent(*trace, 0.0, "1F9999", 400, -45000, 0);
    AddEvent(*trace, end * 0.3, "0F9999", 150, 0, 200);
    AddEvent(*trace, end * 0.5, "1F9999", 300, -48000, 200);
    AddEvent(*trace, end * 0.9, "1E9999", 900, -14000, 200);
    // Stored in thousandths of a dB: 2500 is the "Losses: 2.500 dB" that the brief report test
    // looks for.
    trace->KeyEvents->EEL = 2500;
    trace->KeyEvents->ORL = 32500;
    inputs.push_back(Input{std::string(link) + ".sor", WriteBytes(*trace)});
  }
  return inputs;
}

// Gives a test its own scratch folder and the English captions loaded for the whole process. A
// second load over a loaded library is refused with 0, so a test that wants other captions must
// unload first, and TearDown must unload again or the next SetUp would fail.
class RoundTrip : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/reportgen_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(LoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str()), 1);
  }
  void TearDown() override
  {
    UnloadResourceDll();
    std::filesystem::remove_all(dir);
  }

  // Runs the whole sequence from builder and list to PDF bytes, with the traces attached for
  // embedding. It returns a value, so it can only use EXPECT checks: a gtest ASSERT needs a void
  // function. After a failed step it therefore goes on, and the caller gets whatever bytes result.
  std::vector<uint8_t> Report(const std::vector<Input>& inputs, bool full)
  {
    TraceReporterHandle reporter = MakeTraceReporter(REPORT_FONT, 2, 786432, 0);
    TracesListHandle list = MakeTracesList();
    EXPECT_NE(reporter, nullptr);
    for (const Input& in : inputs) {
      // A new renderer is made for each trace, because the list takes it over and refuses one that
      // it already holds.
      EXPECT_EQ(AddTraceToTracesList(list, in.bytes.data(), static_cast<unsigned>(in.bytes.size()), in.name.c_str(), 1,
                                     MakeMfcTraceRenderer()),
                1);
    }
    EXPECT_EQ(full ? GenerateFullReport(reporter, list) : GenerateBriefReport(reporter, list), 1);
    // The size is asked for only after the report is generated, and serialization must fill
    // exactly that many bytes; a return of 0 means it was refused.
    std::vector<uint8_t> pdf(GetBufferSizeRequiredToSerialization(reporter));
    EXPECT_EQ(SerializeTraceReport(reporter, pdf.data(), static_cast<unsigned>(pdf.size())), pdf.size());
    FreeTracesList(list);
    FreeTraceReporter(reporter);
    return pdf;
  }

  // The poppler tools read files, so the bytes go to the scratch folder that TearDown removes. The
  // stream is a temporary: it is flushed and closed at the end of its statement, before the path
  // is handed to a tool.
  std::string Save(const std::vector<uint8_t>& pdf, const std::string& name)
  {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    return path;
  }

  // A run under another font configuration (the same tests run again beside
  // these) leaves its pages in a folder of its own, not over these.
  static std::string ImagesFolder()
  {
    std::string folder = ARTIFACTS_DIR;
    // An empty variable counts as unset. With FONTCONFIG_FILE=/x/odd-fonts/fonts.conf the parent
    // folder's name is used, which gives ARTIFACTS_DIR followed by "-odd-fonts".
    if (const char* fonts = std::getenv("FONTCONFIG_FILE"); fonts != nullptr && fonts[0] != '\0')
      folder += "-" + std::filesystem::path(fonts).parent_path().filename().string();
    return folder;
  }

  // Draws the pages at 100 dpi into a folder that outlives the test. pdftoppm adds the page number
  // to the prefix and pads it to the width of the last page number, so "-1.png" is the first page
  // only while a report has fewer than ten pages.
  void Images(const std::string& path, const std::string& prefix)
  {
    const std::string folder = ImagesFolder();
    std::filesystem::create_directories(folder);
    RunCommand("pdftoppm -r 100 -png '" + path + "' '" + folder + "/" + prefix + "'");
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + prefix + "-1.png"));
  }

  // Takes the PDF apart with the library's own reader and expects the files in the order in which
  // the traces were added. A failed ASSERT leaves only this function; the calling test carries on
  // with its other checks.
  void ExpectEmbeddedAsWritten(const std::vector<uint8_t>& pdf, const std::vector<Input>& inputs)
  {
    PdfDocumentHandle document = ParsePdfFile(pdf.data(), static_cast<unsigned>(pdf.size()));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(GetEmbeddedFilesNum(document), inputs.size());
    for (unsigned i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(std::string(GetEmbeddedFileName(document, i)), inputs[i].name);
      std::vector<uint8_t> content(GetEmbeddedFileSize(document, i));
      ASSERT_EQ(ExtractEmbeddedFile(document, i, content.data(), static_cast<unsigned>(content.size())),
                content.size());
      // Compared as a bare condition, so a mismatch reports the trace's name and not the contents
      // of two long vectors.
      EXPECT_TRUE(content == inputs[i].bytes) << inputs[i].name;
    }
    FreePdfDocument(document);
  }

  std::string dir;
};

TEST_F(RoundTrip, FullReportPutsEachTraceOnItsOwnPage)
{
  const std::vector<Input> inputs = Traces();
  const std::vector<uint8_t> pdf = Report(inputs, true);
  ExpectEmbeddedAsWritten(pdf, inputs);
  const std::string path = Save(pdf, "full.sor.pdf");
  // The run of blanks is pdfinfo's own column layout and has to match exactly.
  EXPECT_NE(RunCommand("pdfinfo '" + path + "'").find("Pages:           3"), std::string::npos);
  for (int page = 1; page <= 3; ++page) {
    const std::string text = RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                        " '" + path + "' -");
    // The first character on the page that is neither blank nor newline must begin the trace's
    // name, so the name heads the page and belongs to the right trace: page 1 goes with inputs[0].
    // If pdftotext gave nothing, both sides would be npos and equal, and the searches below would
    // fail instead.
    EXPECT_EQ(text.find(inputs[static_cast<size_t>(page - 1)].name), text.find_first_not_of(" \n")) << text;
    EXPECT_NE(text.find("Cumulative loss, dB"), std::string::npos);
    EXPECT_NE(text.find(">3.000"), std::string::npos);
    EXPECT_NE(text.find("X: ["), std::string::npos);
    EXPECT_NE(text.find("Group index:"), std::string::npos);
  }
  EXPECT_NE(RunCommand("pdffonts '" + path + "'").find("yes yes"), std::string::npos);  // embedded subset
  Images(path, "full");
}

// The same three traces now have to fit on one page. "Lmax=" must be there, while "X: [", the
// start of the plot information that the full report prints, must not.
TEST_F(RoundTrip, BriefReportPutsSeveralTracesOnAPage)
{
  const std::vector<Input> inputs = Traces();
  const std::vector<uint8_t> pdf = Report(inputs, false);
  ExpectEmbeddedAsWritten(pdf, inputs);
  const std::string path = Save(pdf, "brief.sor.pdf");
  EXPECT_NE(RunCommand("pdfinfo '" + path + "'").find("Pages:           1"), std::string::npos);
  const std::string text = RunCommand("pdftotext -layout '" + path + "' -");
  for (const Input& in : inputs) {
    EXPECT_NE(text.find(in.name), std::string::npos);
  }
  EXPECT_NE(text.find("Lmax="), std::string::npos);
  EXPECT_NE(text.find("Losses: 2.500 dB"), std::string::npos);
  EXPECT_EQ(text.find("X: ["), std::string::npos);
  Images(path, "brief");
}

// Covers what the other tests leave out: captions in a second language, a landscape page, a file
// name outside ASCII, and a trace that is drawn but not embedded because its attach argument is 0.
TEST_F(RoundTrip, RussianCaptionsAndAPdfWithoutTheTraces)
{
  // SetUp has loaded the English captions, and a load on top of them would return 0.
  UnloadResourceDll();
  ASSERT_EQ(LoadResourceDll((std::string("Z:") + CAPTIONS_RU).c_str()), 1);
  const std::vector<Input> inputs = Traces();
  // The last argument is 1 here and 0 in the other tests; it turns the page, so pdfinfo gives the
  // long side of A4 first, 842 x 595 points.
  TraceReporterHandle reporter = MakeTraceReporter(REPORT_FONT, 1, 300000, 1);
  TracesListHandle list = MakeTracesList();
  ASSERT_EQ(AddTraceToTracesList(list, inputs[0].bytes.data(), static_cast<unsigned>(inputs[0].bytes.size()),
                                 "трасса.sor", 0, MakeMfcTraceRenderer()),
            1);
  ASSERT_EQ(GenerateFullReport(reporter, list), 1);
  std::vector<uint8_t> pdf(GetBufferSizeRequiredToSerialization(reporter));
  ASSERT_EQ(SerializeTraceReport(reporter, pdf.data(), static_cast<unsigned>(pdf.size())), pdf.size());
  FreeTracesList(list);
  FreeTraceReporter(reporter);
  PdfDocumentHandle document = ParsePdfFile(pdf.data(), static_cast<unsigned>(pdf.size()));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(GetEmbeddedFilesNum(document), 0u);
  FreePdfDocument(document);
  const std::string path = Save(pdf, "ru.pdf");
  EXPECT_NE(RunCommand("pdfinfo '" + path + "'").find("842 x 595"), std::string::npos);  // landscape
  const std::string text = RunCommand("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text.find("трасса.sor"), std::string::npos);
  EXPECT_NE(text.find("Суммарное затухание, dB"), std::string::npos);
  Images(path, "ru-landscape");
}

// A refused trace still hands its renderer over (the sanitized build sees
// one that is left behind); the one the list already holds is not taken twice.
// The tools refuse such a trace; the library, which only parses, still lays
// out a report of zero spacing and group index 0 (every distance infinite)
// without an overflow in the formatting.
TEST_F(RoundTrip, InfiniteDistancesStillGiveAReport)
{
  const std::string path = std::string(HOSTILE_TRACES_DIR) + "/sor2pdf-ubsan-TLenUnit-FormatRounded.sor";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  // Braces still pick the constructor from a range here, because stream iterators cannot be
  // converted to uint8_t elements.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<uint8_t> pdf = Report({Input{"infinite.sor", bytes}}, true);
  // Only a rough lower bound. The real checks are those in Report, which require that generation
  // returns 1 and that serialization fills the whole buffer.
  EXPECT_GT(pdf.size(), 1000u);
}

// The four refusals come from null bytes, a null name, a null list and bytes that do not parse.
// Each call gets a renderer made just for it, and the test frees none of them.
TEST_F(RoundTrip, ARefusedTraceTakesItsRendererAlong)
{
  const std::vector<Input> inputs = Traces();
  const Input& in = inputs[0];
  const unsigned length = static_cast<unsigned>(in.bytes.size());
  TracesListHandle list = MakeTracesList();
  EXPECT_EQ(AddTraceToTracesList(list, nullptr, 0, "empty", 1, MakeMfcTraceRenderer()), 0);
  EXPECT_EQ(AddTraceToTracesList(list, in.bytes.data(), length, nullptr, 1, MakeMfcTraceRenderer()), 0);
  EXPECT_EQ(AddTraceToTracesList(nullptr, in.bytes.data(), length, "a", 1, MakeMfcTraceRenderer()), 0);
  const unsigned char damaged[4] = {1, 2, 3, 4};
  EXPECT_EQ(AddTraceToTracesList(list, damaged, sizeof damaged, "damaged", 1, MakeMfcTraceRenderer()), 0);
  TraceRendererHandle kept = MakeMfcTraceRenderer();
  ASSERT_EQ(AddTraceToTracesList(list, in.bytes.data(), length, "a", 1, kept), 1);
  // Bytes and name are good, so the 0 can only come from the renderer being held already.
  // Destroying it at this point would leave the first entry "a" with a dead renderer.
  EXPECT_EQ(AddTraceToTracesList(list, in.bytes.data(), length, "again", 1, kept), 0);
  FreeTracesList(list);
}

// Three failures inside the library must reach the caller as 0 or null, with a single line on
// standard error that ends in the kind of failure. The texts are compared whole, so a change of
// wording or a second line breaks the test.
TEST_F(RoundTrip, FailuresLeaveTheBoundaryLine)
{
  UnloadResourceDll();
  const std::vector<Input> inputs = Traces();
  const Input& in = inputs[0];
  TraceReporterHandle reporter = MakeTraceReporter(REPORT_FONT, 2, 20000, 0);
  TracesListHandle list = MakeTracesList();
  ASSERT_EQ(AddTraceToTracesList(list, in.bytes.data(), static_cast<unsigned>(in.bytes.size()), "a", 1, nullptr), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GenerateBriefReport(reporter, list), 0);
  // gtest allows one capture of standard error at a time, so each must be collected before the
  // next begins.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "C++ exception caught in reportgen library: ResourceException\n");
  FreeTracesList(list);
  FreeTraceReporter(reporter);
  const unsigned char pixels[3] = {1, 2, 3};
  ::testing::internal::CaptureStderr();
  // Stored pixels cannot be drawn as a bidirectional plot. The renderer is handed over with the
  // call and the test does not free it.
  EXPECT_EQ(RenderBidir(MakeExternalDataTraceRendererWithoutMetrics(pixels, 1, 1), in.bytes.data(),
                        static_cast<unsigned>(in.bytes.size()), in.bytes.data(), static_cast<unsigned>(in.bytes.size()),
                        10, 10),
            nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "C++ exception caught in reportgen library: not implemented\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ParsePdfFile(in.bytes.data(), static_cast<unsigned>(in.bytes.size())), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "C++ exception caught in reportgen library: std::exception\n");
  ASSERT_EQ(LoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str()), 1);
}

}  // namespace
