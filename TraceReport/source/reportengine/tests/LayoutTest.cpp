// The layout engine against a recording back-end: positions, spacing, column
// widths, page breaks, headers and footers.
#include <gtest/gtest.h>

#include <memory>

#include "RecordingBackend.h"
#include "rengine/ColumnLayout.h"
#include "rengine/Image.h"
#include "rengine/ReportAssert.h"
#include "rengine/Reporter.h"
#include "rengine/Text.h"
#include "rengine/VerticalLayout.h"

#undef DrawText

namespace rengine {
namespace {

using testing::RecordingBackend;

// A printable that records where it was put and ends `height` lower,
// spilling onto further pages (by NextPage) as often as asked.
struct Probe : Printable {
  Probe(double h, int spill = 0) : height(h), spills(spill) {}

  // Stores the area and the active page before anything else, so a test sees what the layout
  // handed over and not what spilling led to. Each spill goes through the proxy and restarts y at
  // the top the context gives. With height 100 and one spill from page 0, the default context ends
  // it on page 1 at 842 - 10 - 30 - 100 = 702.
  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override
  {
    seen = area;
    seenPage = proxy.GetActivePage();
    double y = area.start.y;
    for (int i = 0; i < spills; ++i) {
      // NextPage goes to an existing page where there is one, so two spilling probes side by side
      // land on the same new page.
      proxy.NextPage();
      y = context.TopOfNewPage(proxy.GetPageSize().height);
    }
    // The end takes the page active now, so it has to be built after the loop. It is not compared
    // with the bottom limit, which lets a test choose the end freely.
    result = PrintResult{area.start, area.left, PagePosition{static_cast<unsigned>(proxy.GetActivePage()), y - height},
                         area.right};
  }

  double height;
  int spills;
  PrintArea seen;
  // Stays -1 until Print runs, so a probe that was not printed cannot pass for one printed on page
  // 0.
  int seenPage = -1;
};

// Uses one margin for all four sides. On a page 842 points high the defaults put the top of a new
// page at 842 - 10 - 30 = 802 and the bottom limit at 10 + 30 = 40; many expectations below rest
// on these two numbers.
PageContext Context(double header = 30.0, double footer = 30.0, double margin = 10.0)
{
  PageContext context;
  context.headerHeight = header;
  context.footerHeight = footer;
  context.margins = Margins{margin, margin, margin, margin};
  return context;
}

// The page decides first. Within a page y grows upwards, so the larger y comes earlier. Equal
// positions are not before each other, which keeps the order strict.
TEST(rengine_PagePosition, OrderDownTheDocument)
{
  struct Case {
    PagePosition a, b;
    bool aBeforeB;
  } cases[] = {
      {{1, 10.0}, {2, 100.0}, true},  {{1, 50.0}, {1, 10.0}, true},  {{1, 10.0}, {1, 50.0}, false},
      {{2, 100.0}, {1, 10.0}, false}, {{1, 10.0}, {1, 10.0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsBefore(c.a, c.b), c.aBeforeB) << c.a.page << "/" << c.a.y << " vs " << c.b.page << "/" << c.b.y;

  // Page 2 is the lower one although its y of 100 is the larger number: y counts only within one
  // page.
  EXPECT_EQ(Lower({2, 100.0}, {1, 10.0}).page, 2u);
  EXPECT_EQ(Lower({1, 10.0}, {1, 50.0}).y, 10.0);
}

TEST(rengine_Proxy, AsksTheBackendOnlyForChanges)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  // Page 0 is already active in a new back-end, so the proxy passes nothing on and the counter
  // stays 0.
  proxy.SetActivePage(0);
  EXPECT_EQ(backend.setActivePageCalls, 0);
  proxy.SetFontIfChanged(treport::FontDesc(RecordingBackend::DefaultFontName, 8));
  EXPECT_EQ(backend.setFontCalls, 0);
  // The empty name is the default font.
  proxy.SetFontIfChanged(treport::FontDesc("", 10));
  EXPECT_EQ(backend.setFontCalls, 1);
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc(RecordingBackend::DefaultFontName, 10));

  // NextPage makes a page only past the last one.
  EXPECT_EQ(proxy.NextPage(), 1);
  EXPECT_EQ(proxy.NextPage(), 2);
  proxy.SetActivePage(0);
  // From page 0 the next page is the existing page 1. The count of 3 below shows that nothing was
  // added.
  EXPECT_EQ(proxy.NextPage(), 1);
  EXPECT_EQ(backend.GetPagesCount(), 3);
}

TEST(rengine_VerticalLayout, SpacingFollowsEveryChild)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  VerticalLayout layout(8.0);
  layout.Add(std::make_unique<Text>("one\ntwo", 0, 0, 1));
  layout.Add(std::make_unique<Text>("three\nfour", 0, 0, 1));
  PrintResult result;
  layout.PrintAt(result, proxy, PrintArea{{0, 700.0}, 10.0, 585.0}, Context());
  EXPECT_EQ(result.end.page, 0u);
  // Both texts are two lines of 10 points, and the spacing is taken after the last child too: the
  // end is at 644, not 652.
  EXPECT_DOUBLE_EQ(result.end.y, 700.0 - 20.0 - 8.0 - 20.0 - 8.0);
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.y1, 672.0);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.y0, 652.0);
}

TEST(rengine_ColumnLayout, StretchesShareTheBandLessOneSpacingPerColumn)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  ColumnLayout layout(10.0);
  auto first = std::make_unique<Probe>(5.0);
  auto second = std::make_unique<Probe>(5.0);
  // Add takes ownership, so the raw pointers are fetched before the moves. They stay valid only
  // while the layout lives.
  Probe* a = first.get();
  Probe* b = second.get();
  layout.Add(std::move(first), 1);
  layout.Add(std::move(second), 3);
  PrintResult result;
  // The band from 40 to 540 is 500 wide. Two columns cost two spacings of 10, which leaves 480 for
  // 1 + 3 = 4 shares of 120. The second column starts at 40 + 120 + 10 = 170 and is 3 * 120 = 360
  // wide.
  layout.PrintAt(result, proxy, PrintArea{{0, 700.0}, 40.0, 540.0}, Context());
  EXPECT_DOUBLE_EQ(a->seen.left, 40.0);
  EXPECT_DOUBLE_EQ(a->seen.right - a->seen.left, 120.0);
  EXPECT_DOUBLE_EQ(b->seen.left, 170.0);
  EXPECT_DOUBLE_EQ(b->seen.right - b->seen.left, 360.0);
  // The band's last 10 points stay empty.
  EXPECT_DOUBLE_EQ(b->seen.right, 530.0);
}

TEST(rengine_ColumnLayout, ColumnsStartTogetherAndEndAtTheLowest)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  ColumnLayout layout(4.0);
  auto spilling = std::make_unique<Probe>(100.0, 1);
  auto shortOne = std::make_unique<Probe>(10.0);
  auto alsoSpilling = std::make_unique<Probe>(50.0, 1);
  Probe* second = shortOne.get();
  Probe* third = alsoSpilling.get();
  layout.Add(std::move(spilling), 1);
  layout.Add(std::move(shortOne), 1);
  layout.Add(std::move(alsoSpilling), 1);
  PrintResult result;
  // The probes end on page 1 at 702, on page 0 at 690 and on page 1 at 752. The first one is the
  // lowest: the page counts before y, and on page 1 702 lies below 752.
  layout.PrintAt(result, proxy, PrintArea{{0, 700.0}, 10.0, 585.0}, Context());
  // The later columns start on the first page; the third reuses page 2.
  EXPECT_EQ(second->seenPage, 0);
  // The first column spilled and left page 1 active, so the layout has to go back to the start
  // page before it prints this one.
  EXPECT_EQ(third->seenPage, 0);
  EXPECT_EQ(backend.GetPagesCount(), 2);
  EXPECT_EQ(result.end.page, 1u);
  EXPECT_DOUBLE_EQ(result.end.y, 842.0 - 10.0 - 30.0 - 100.0);
}

TEST(rengine_Text, MovesWholeToTheNextPage)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  const PageContext context = Context();
  Text text("a\nb", 0, 0, 1);
  PrintResult result;
  // 15 points above the bottom limit (10 + 30) for a 20-point text.
  text.PrintAt(result, proxy, PrintArea{{0, 55.0}, 10.0, 585.0}, context);
  ASSERT_EQ(backend.texts.size(), 1u);
  EXPECT_EQ(backend.texts[0].page, 1);
  // A moved text starts at the top of the new page, 802, whatever its old y was. All 20 points are
  // drawn there, so it ends at 782.
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1, 842.0 - 10.0 - 30.0);
  EXPECT_EQ(result.end.page, 1u);
  EXPECT_DOUBLE_EQ(result.end.y, 802.0 - 20.0);
}

TEST(rengine_Text, UsesItsStyleAndBand)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  PageContext context = Context();
  // The numbers are horizontal alignment 1, vertical alignment 2 and stylesheet index 0, whose
  // default font size is 16.
  Text text("title", 1, 2, 0);
  PrintResult result;
  text.PrintAt(result, proxy, PrintArea{{0, 700.0}, 10.0, 585.0}, context);
  ASSERT_EQ(backend.texts.size(), 1u);
  EXPECT_EQ(backend.texts[0].font.size, 16);
  EXPECT_EQ(backend.texts[0].alignment.horizontal, 1);
  EXPECT_EQ(backend.texts[0].alignment.vertical, 2);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.x0, 10.0);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.x1, 585.0);
}

TEST(rengine_Image, FillsTheBandWidthAndMovesWhole)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  const PageContext context = Context();
  // 200 x 50 pixels at 24 bits take 30000 bytes; ImageData ends the process if the buffer does not
  // match the dimensions. Both images below share this one object.
  auto logo = std::make_shared<treport::ImageData>(std::vector<uint8_t>(200 * 50 * 3), 200, 50, 24);
  Image image(logo);
  PrintResult result;
  image.PrintAt(result, proxy, PrintArea{{0, 802.0}, 10.0, 585.0}, context);
  ASSERT_EQ(backend.images.size(), 1u);
  // The band is 585 - 10 = 575 wide, and the height keeps the proportions of the pixels: 575 * 50
  // / 200 = 143.75.
  EXPECT_DOUBLE_EQ(backend.images[0].rect.x1 - backend.images[0].rect.x0, 575.0);
  EXPECT_DOUBLE_EQ(backend.images[0].rect.y1 - backend.images[0].rect.y0, 143.75);
  EXPECT_EQ(backend.images[0].page, 0);

  // 100 points left above the bottom limit: to the top of the next page, unshrunk.
  Image again(logo);
  again.PrintAt(result, proxy, PrintArea{{0, 140.0}, 10.0, 585.0}, context);
  ASSERT_EQ(backend.images.size(), 2u);
  EXPECT_EQ(backend.images[1].page, 1);
  EXPECT_DOUBLE_EQ(backend.images[1].rect.y1, 802.0);
  EXPECT_DOUBLE_EQ(backend.images[1].rect.y0, 802.0 - 143.75);
  EXPECT_DOUBLE_EQ(result.end.y, 802.0 - 143.75);
}

TEST(rengine_Layout, ElementTallerThanAPageRunsPastTheBottomAndPushesTheNext)
{
  RecordingBackend backend;
  BackendProxy proxy(backend);
  const PageContext context = Context();
  std::string tall;
  for (int i = 0; i < 100; ++i)
    tall += "x\n";
  tall += "x";  // 101 lines, 1010 points
  VerticalLayout layout(8.0);
  layout.Add(std::make_unique<Text>("first", 0, 0, 1));
  layout.Add(std::make_unique<Text>(tall, 0, 0, 1));
  layout.Add(std::make_unique<Text>("after", 0, 0, 1));
  PrintResult result;
  layout.PrintAt(result, proxy, PrintArea{{0, 802.0}, 10.0, 585.0}, context);
  ASSERT_EQ(backend.texts.size(), 3u);
  // The first text leaves the position at 802 - 10 - 8 = 784 on page 0. The tall one does not fit
  // below that and moves to a fresh page, although it is too tall for that page as well.
  EXPECT_EQ(backend.texts[1].page, 1);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.y1, 802.0);
  // A page offers 802 - 40 = 762 points, but the text is not split: it runs down to 802 - 1010 =
  // -208.
  EXPECT_LT(backend.texts[1].rect.y0, context.BottomLimit());
  // The tall text ended below the limit of page 1, so no room is left there and the next child
  // opens page 2.
  EXPECT_EQ(backend.texts[2].page, 2);
  EXPECT_DOUBLE_EQ(backend.texts[2].rect.y1, 802.0);
}

// The reporter's placement of contents, headers and footers.
struct ReporterFixture : ::testing::Test {
  // Reports an end equal to its start, so it takes up no height; the tests look at where and in
  // which order it was printed.
  struct Recorder : Printable {
    // Inside the initialisers both names mean the parameters: the reference binds to the caller's
    // vector, and the string is moved out of the by-value parameter.
    Recorder(std::vector<std::pair<std::string, PrintArea>>& log, std::string name) : log(log), name(std::move(name)) {}
    void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext&) override
    {
      // The page comes from the proxy, so "header@1" says that page 1 was active when the slot was
      // printed.
      log.emplace_back(name + "@" + std::to_string(proxy.GetActivePage()), area);
      result = PrintResult{area.start, area.left, area.start, area.right};
    }
    std::vector<std::pair<std::string, PrintArea>>& log;
    std::string name;
  };

  // The first page's heights of 99 differ from the 30 and 25 of the later pages, so a position
  // worked out from the wrong height shows up as a wrong number.
  void Fill(Reporter& reporter)
  {
    reporter.SetHeader(std::make_unique<Recorder>(log, "header"), 30.0);
    reporter.SetFooter(std::make_unique<Recorder>(log, "footer"), 25.0);
    reporter.SetFirstPageHeader(std::make_unique<Recorder>(log, "firstHeader"), 99.0);
    reporter.SetFirstPageFooter(std::make_unique<Recorder>(log, "firstFooter"), 99.0);
  }

  std::vector<std::pair<std::string, PrintArea>> log;
};

TEST_F(ReporterFixture, OnePageGetsOnlyTheFirstPageHeaderAndFooter)
{
  RecordingBackend backend;
  Reporter reporter(Margins{10.0, 12.0, 14.0, 16.0});
  Fill(reporter);
  auto contents = std::make_unique<Probe>(100.0);
  Probe* probe = contents.get();
  reporter.SetContents(std::move(contents));
  // The contents' top uses the later pages' header height of 30 and not the first header's 99: 842
  // - 30 - 16 = 796.
  reporter.Print(backend);

  // Contents below the header band and the top margin, between the side margins.
  EXPECT_DOUBLE_EQ(probe->seen.start.y, 842.0 - 30.0 - 16.0);
  EXPECT_DOUBLE_EQ(probe->seen.left, 10.0);
  EXPECT_DOUBLE_EQ(probe->seen.right, 595.0 - 14.0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].first, "firstHeader@0");
  // The header starts at the very top edge of the page; the top margin of 16 is not taken off.
  EXPECT_DOUBLE_EQ(log[0].second.start.y, 842.0);
  EXPECT_EQ(log[1].first, "firstFooter@0");
  // Placed by the later pages' footer height, not the first page's own.
  EXPECT_DOUBLE_EQ(log[1].second.start.y, 25.0);
  EXPECT_DOUBLE_EQ(log[1].second.left, 10.0);
  EXPECT_DOUBLE_EQ(log[1].second.right, 581.0);
}

TEST_F(ReporterFixture, LaterPagesGetTheirOwnSlotsAfterTheContents)
{
  RecordingBackend backend;
  Reporter reporter(Margins{10.0, 10.0, 10.0, 10.0});
  Fill(reporter);
  reporter.SetContents(std::make_unique<Probe>(100.0, 2));
  reporter.Print(backend);

  std::vector<std::string> order;
  for (const auto& entry : log)
    order.push_back(entry.first);
  // The first page's pair is printed once and not mixed with the others; from page 1 on, each page
  // gets its header and then its footer.
  EXPECT_EQ(order, (std::vector<std::string>{"firstHeader@0", "firstFooter@0", "header@1", "footer@1", "header@2",
                                             "footer@2"}));
  EXPECT_EQ(backend.GetPagesCount(), 3);
}

TEST_F(ReporterFixture, StylesheetReachesThePrintables)
{
  RecordingBackend backend;
  Reporter reporter(Margins{10.0, 10.0, 10.0, 10.0});
  // The fonts take the indexes 0, 1 and 2 in this order. The text below uses index 1, which has
  // size 12 by default, so a size of 10 proves that this sheet was used.
  reporter.SetStylesheet(
      treport::Stylesheet(treport::FontDesc("", 12), treport::FontDesc("", 10), treport::FontDesc("", 8)));
  reporter.SetContents(std::make_unique<Text>("x", 0, 0, 1));
  reporter.Print(backend);
  ASSERT_EQ(backend.texts.size(), 1u);
  EXPECT_EQ(backend.texts[0].font.size, 10);
}

TEST(rengine_Stylesheet, DefaultsAndReplacement)
{
  treport::Stylesheet sheet;
  EXPECT_EQ(sheet.GetFont(0), treport::FontDesc("", 16));
  EXPECT_EQ(sheet.GetFont(1), treport::FontDesc("", 12));
  EXPECT_EQ(sheet.GetFont(2), treport::FontDesc("", 8));
  sheet.SetFont(1, treport::FontDesc("", 10));
  EXPECT_EQ(sheet.GetFont(1).size, 10);
  EXPECT_EQ(treport::FontDesc(), treport::FontDesc("", 12));
}

TEST(rengine_ImageData, SizeFromDimensions)
{
  const uint8_t pixels[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  // No byte count is passed. The size follows from the dimensions, 3 * 2 * 24 / 8 = 18, so the
  // pointer must have that many bytes behind it.
  treport::ImageData copied(pixels, 3, 2, 24);
  EXPECT_EQ(copied.GetData().size(), 18u);
  EXPECT_EQ(copied.GetData()[17], 18);
  // Whole bytes: 3 x 1 pixels at 1 bit take one byte.
  treport::ImageData bits(pixels, 3, 1, 1);
  EXPECT_EQ(bits.GetData().size(), 1u);
}

using rengine_AssertDeathTest = ::testing::Test;

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run. The
// text is a regular expression matched against the child's error output, which is why parentheses
// are escaped.
TEST_F(rengine_AssertDeathTest, FailedChecksEndTheProcessWithTheirText)
{
  EXPECT_EXIT(ReportAssert("height > 0.0", "Layout.cpp", 7), ::testing::ExitedWithCode(1),
              "height > 0.0\nFile: Layout.cpp\nLine:7\nApplication will be closed");
  // 3 x 2 pixels at 24 bits need 18 bytes, so 17 is one too few.
  EXPECT_EXIT(treport::ImageData(std::vector<uint8_t>(17), 3, 2, 24), ::testing::ExitedWithCode(1), "Wrong data");
  EXPECT_EXIT(treport::Stylesheet().GetFont(3), ::testing::ExitedWithCode(1), "it != _fonts.end\\(\\)");
  // A column layout may be built empty, since columns are added later; the check for at least one
  // column comes when it is printed.
  EXPECT_EXIT(
      {
        RecordingBackend backend;
        BackendProxy proxy(backend);
        ColumnLayout empty(1.0);
        PrintResult result;
        empty.PrintAt(result, proxy, PrintArea{{0, 700.0}, 10.0, 585.0}, Context());
      },
      ::testing::ExitedWithCode(1), "_printables.GetPrintablesNum\\(\\) > 0");
  // The stretch is checked as the column is added, before any widths are shared out.
  EXPECT_EXIT(ColumnLayout(1.0).Add(std::make_unique<Probe>(1.0), 0), ::testing::ExitedWithCode(1), "stretch > 0");
}

}  // namespace
}  // namespace rengine
