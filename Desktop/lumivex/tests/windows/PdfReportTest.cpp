// The PDF report of a trace window or a trace list, and its logo: which
// traces go in, the failures it reports, and the file it writes.
#include "Opentraces/TRefList.h"
#include "ReportsFixture.h"
#include "TBitmapToImageDataConverter.h"
#include "TPdfReport.h"
#include "standin/path.h"
#include "win/user/Screen.h"

#include <cstdlib>
#include <memory>

namespace {

// Whether pdffonts lists fonts and every one of them embedded.
bool AllFontsEmbedded(const std::string& pdf)
{
  // pdffonts prints two heading lines, so rows count from the third. The embedded flag is taken
  // from the right, as a font type such as "CID TrueType" holds a space and shifts the columns on
  // the left: after it come sub, uni and the two numbers of the object ID, hence NF-4. The path is
  // put in single quotes and must not contain one.
  const std::string command = "pdffonts '" + pdf + "' | awk 'NR > 2 { n++; if ($(NF-4) != \"yes\") bad++ } " +
                              "END { exit !(n > 0 && bad == 0) }'";
  // The status is that of awk, the last command in the pipe. If pdffonts fails and prints no rows,
  // n stays 0 and the result is false.
  return std::system(command.c_str()) == 0;
}

class PdfReport : public ReportsTest {
protected:
  void SetUp() override
  {
    ReportsTest::SetUp();
    logo_ = std::make_unique<TBitmapToImageDataConverter>(302);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the image
    // without checking it again.
    ASSERT_NE(logo_->GetImageData(), nullptr);
  }
  // A window's list: traces named and marked as copies as given; the
  // wavelengths tell them apart.
  struct Item {
    const char16_t* name;
    int nm;
    bool copy;
  };
  // The items go in by order, so an index into items is also an index into the list. A failed
  // assertion in here leaves only Fill; the calling test goes on.
  void Fill(TRefList& list, const std::vector<Item>& items, int current)
  {
    for (const Item& item : items) {
      auto* ref = new TRef(item.name);
      MakeTrace(*ref->Data, "short-1310-clean.link", item.nm);
      ref->IsCopy = item.copy ? 1 : 0;
      ASSERT_TRUE(list.Add(ref));
    }
    list.CurrentIndex = current;
  }
  std::string Expected(TRefList& list, int index) { return SorBytes(*list.Items(index)->Data); }
  // Gives the message of a vcl::Exception, or an empty string when nothing was thrown. An
  // exception of another type passes through and fails the test.
  static std::string Thrown(const std::function<void()>& call)
  {
    try {
      call();
    } catch (const vcl::Exception& e) {
      return e.Message.ToUtf8();
    }
    return "";
  }

  // Owns the image whose raw pointer the tests hand to Generate, so it has to outlive those calls.
  std::unique_ptr<TBitmapToImageDataConverter> logo_;
};

}  // namespace

// In the first two cases the current trace is the copy at index 1; what differs is the number of
// own traces. With one, only the current trace is reported, even though it is a copy; with two,
// the own ones at 0 and 2 are, and the copy is left out.
TEST_F(PdfReport, WindowReportsHoldTheOwnTracesOrOnlyTheCurrentOne)
{
  struct Case {
    const char* what;
    std::vector<Item> items;
    int current;
    std::vector<int> reported;  // indexes into the window's list
  };
  const std::vector<Case> cases = {
      {"an own trace and its copy, the copy current",
       {{u"C:\\Data\\a_1310.sor", 1310, false}, {u"C:\\Data\\a_copy.sor", 1550, true}},
       1,
       {1}},
      {"two own traces and a copy",
       {{u"C:\\Data\\x_1310.sor", 1310, false},
        {u"C:\\Data\\x_copy.sor", 1625, true},
        {u"C:\\Data\\x_1550.sor", 1550, false}},
       1,
       {0, 2}},
      {"one own trace", {{u"C:\\Data\\single.sor", 1310, false}}, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRefList list;
    Fill(list, c.items, c.current);
    {
      // The report is destroyed at the end of this block, before the file is read back.
      TPdfReport report(Captions(), Font());
      report.Generate(&list, logo_->GetImageData(), 1, true);
      report.SaveToFile("C:\\Lumivex\\share\\window.pdf");
    }
    const auto embedded = EmbeddedTraces(u"C:\\Lumivex\\share\\window.pdf");
    EXPECT_TRUE(AllFontsEmbedded(win::ToHostPath(u"C:\\Lumivex\\share\\window.pdf").string()));
    // Fatal, because the loop below indexes embedded by the expected count.
    ASSERT_EQ(embedded.size(), c.reported.size());
    for (size_t i = 0; i < c.reported.size(); ++i) {
      const TRef* ref = list.Items(c.reported[i]);
      // The attachment carries the bare file name: C:\Data\a_copy.sor is expected as a_copy.sor.
      EXPECT_EQ(embedded[i].first, vcl::AnsiString(vcl::ExtractFileName(ref->FileName)).str());
      EXPECT_TRUE(embedded[i].second == Expected(list, c.reported[i])) << "trace " << i << " not byte-equal";
    }
  }
}

// The third trace is valid but is expected to be missing, since it comes after the refused one;
// Generate itself must not throw.
TEST_F(PdfReport, ListReportsKeepTheTracesBeforeARefusedOneAndReplaceEarlierReports)
{
  TSorData first;
  TSorData third;
  MakeTrace(first, "short-1310-clean.link", 1310);
  MakeTrace(third, "short-1310-clean.link", 1550);
  TPdfReport report(Captions(), Font());
  // The second entry has no trace: the library refuses it and the adding
  // stops there.
  report.Generate(TRwTraceDataList{{&first, "first.sor", ""}, {nullptr, "none.sor", ""}, {&third, "third.sor", ""}},
                  logo_->GetImageData(), 0, false);
  report.SaveToFile("C:\\Lumivex\\share\\list.pdf");
  auto embedded = EmbeddedTraces(u"C:\\Lumivex\\share\\list.pdf");
  ASSERT_EQ(embedded.size(), 1u);
  EXPECT_EQ(embedded[0].first, "first.sor");
  EXPECT_TRUE(embedded[0].second == SorBytes(first));

  // The same report object is used again. One attachment afterwards, not two, shows that Generate
  // starts afresh and that saving replaces the file on disk.
  report.Generate(TRwTraceDataList{{&third, "third.sor", ""}}, logo_->GetImageData(), 0, true);
  report.SaveToFile("C:\\Lumivex\\share\\list.pdf");
  embedded = EmbeddedTraces(u"C:\\Lumivex\\share\\list.pdf");
  ASSERT_EQ(embedded.size(), 1u);
  EXPECT_EQ(embedded[0].first, "third.sor");
  EXPECT_TRUE(embedded[0].second == SorBytes(third));
}

TEST_F(PdfReport, FailuresCarryTheirTexts)
{
  TSorData trace;
  MakeTrace(trace);
  const TRwTraceDataList one{{&trace, "t.sor", ""}};
  {
    TPdfReport report(Captions(), Font());
    // The first report is still alive here, and a second one fails with the same text as a library
    // that can't be found.
    EXPECT_EQ(Thrown([&] { TPdfReport second(Captions(), Font()); }), "Could not load report resource library");
    EXPECT_EQ(Thrown([&] { report.Generate(TRwTraceDataList{}, logo_->GetImageData(), 1, true); }),
              "No data to attach.");
    EXPECT_EQ(Thrown([&] { report.Generate(one, nullptr, 1, true); }), "Can't load header image.");
    // A window without traces asks for a report of none.
    TRefList empty;
    // An empty window list is accepted, unlike the empty TRwTraceDataList above, which throws.
    EXPECT_EQ(Thrown([&] { report.Generate(&empty, logo_->GetImageData(), 1, true); }), "");
    report.SaveToFile("C:\\Lumivex\\share\\empty.pdf");
    EXPECT_TRUE(EmbeddedTraces(u"C:\\Lumivex\\share\\empty.pdf").empty());
  }
  {
    // Needs its own block: the report above must be gone before another can be constructed. The
    // logo is valid this time, yet an empty font name ends in the header image text too.
    TPdfReport noFont(Captions(), "");
    EXPECT_EQ(Thrown([&] { noFont.Generate(one, logo_->GetImageData(), 1, true); }), "Can't load header image.");
  }
  EXPECT_EQ(Thrown([] { TPdfReport missing("Z:/nonexistent/captions.so", Font()); }),
            "Could not load report resource library");
  // The library went with the last report: a new one loads it again.
  EXPECT_EQ(Thrown([] { TPdfReport again(Captions(), Font()); }), "");
}

TEST_F(PdfReport, SavingWritesTheWholeFileOrReportsAndKeepsTheOldOne)
{
  TSorData trace;
  MakeTrace(trace);
  TPdfReport report(Captions(), Font());
  // Nothing built yet: nothing written, nothing reported.
  EXPECT_EQ(Thrown([&] { report.SaveToFile("C:\\Lumivex\\share\\early.pdf"); }), "");
  EXPECT_FALSE(Exists("share/early.pdf"));

  report.Generate(TRwTraceDataList{{&trace, "t.sor", ""}}, logo_->GetImageData(), 1, true);
  // The folder doesn't exist, and the failed save must not create it.
  EXPECT_EQ(Thrown([&] { report.SaveToFile("C:\\Lumivex\\missing\\r.pdf"); }), "Report write error");
  EXPECT_FALSE(Exists("missing"));
  EXPECT_EQ(Thrown([&] { report.SaveToFile(""); }), "Report write error");

  // A device that takes no byte fails the write itself.
  EXPECT_EQ(Thrown([&] { report.SaveToFile("Z:\\dev\\full"); }), "Report write error");

  Write("share/old.pdf", "old contents");
  report.SaveToFile("C:\\Lumivex\\share\\old.pdf");
  EXPECT_EQ(Read("share/old.pdf").substr(0, 5), "%PDF-");
  // Lists the whole share folder, so the comparison below holds only while old.pdf is the one file
  // this test leaves there.
  const std::vector<std::string> left = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Host("share")))
      names.push_back(entry.path().filename().string());
    return names;
  }();
  EXPECT_EQ(left, std::vector<std::string>{"old.pdf"}) << "no temporary file stays";
}

// The logo comes from the resource's own pixels whatever the display's depth.
TEST_F(PdfReport, LogoIsTheResourcesPixelsAtEveryDisplayDepth)
{
  const int before = win::user::GetScreenDepth();
  for (int depth : {16, 24, 32}) {
    SCOPED_TRACE(depth);
    win::user::SetScreenDepth(depth);
    TBitmapToImageDataConverter converter(302);
    const treport::ImageData* image = converter.GetImageData();
    ASSERT_NE(image, nullptr);
    // Asking again returns the same pointer, not a newly converted image.
    EXPECT_EQ(converter.GetImageData(), image);
    EXPECT_EQ(image->GetWidth(), 516u);
    EXPECT_EQ(image->GetHeight(), 32u);
    // Three bytes a pixel with no fourth channel: 516 * 3 = 1548 bytes a row, times 32 rows is
    // 49536.
    ASSERT_EQ(image->GetData().size(), 49536u);
    // Top-left and bottom-right pixels of the picture, red, green, blue.
    const std::vector<uint8_t>& px = image->GetData();
    // Windows bitmaps usually keep blue first and the bottom row first, so checking both ends of
    // the buffer catches a conversion that leaves either order unchanged.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 3), (std::vector<uint8_t>{16, 40, 110}));
    EXPECT_EQ(std::vector<uint8_t>(px.end() - 3, px.end()), (std::vector<uint8_t>{39, 139, 189}));
    TSorData trace;
    MakeTrace(trace);
    // Declared after the converter, so it is destroyed before the image it was given.
    TPdfReport report(Captions(), Font());
    EXPECT_EQ(Thrown([&] { report.Generate(TRwTraceDataList{{&trace, "t.sor", ""}}, image, 1, true); }), "");
  }
  win::user::SetScreenDepth(before);
  // An id without a usable picture yields a null image and no exception.
  EXPECT_EQ(TBitmapToImageDataConverter(303).GetImageData(), nullptr);
  // Only the low 16 bits of the id count.
  EXPECT_NE(TBitmapToImageDataConverter(0x10000 + 302).GetImageData(), nullptr);
}
