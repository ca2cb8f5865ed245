// The trace plot's bitmap size and placement, the page header with its logo
// and the footer, on a back-end that records what it draws.
#include <gtest/gtest.h>

#include "RecordingBackend.h"
#include "ReportTestTraces.h"
#include "rengine/BackendProxy.h"
#include "sor/TLenUnit.h"
#include "tracerender/ExternalDataTraceRenderer.h"
#include "tracerender/NullTraceRenderer.h"
#include "tracereport/Header.h"
#include "tracereport/TracePlot.h"

using namespace treport;

namespace {

// Margins of 10 and bands of 30, which agree with the edges and heights the tests below pass in
// themselves.
rengine::PageContext Context()
{
  rengine::PageContext context;
  context.margins = rengine::Margins{10, 10, 10, 10};
  context.headerHeight = 30;
  context.footerHeight = 30;
  return context;
}

TEST(TracePlotSize, PixelsFollowResolutionAndAspect)
{
  // The width is the root of area times aspect, cut to an integer: 786432 * 2.25 gives 1330.2, so
  // 1330, and 1330 / 2.25 gives 591. In the second case 1429.9 becomes 1429, which shows that
  // nothing is rounded up.
  EXPECT_EQ(TracePlot::BitmapSize(786432, 2.25, 347.5), std::make_pair(1330, 591));
  EXPECT_EQ(TracePlot::BitmapSize(786432, 2.6, 300.0), std::make_pair(1429, 549));
}

TEST(TracePlotPrint, ImageFillsTheBandAndARendererWithoutMetricsGivesNoInformation)
{
  rengine::testing::RecordingBackend backend;
  backend.AddPage();
  rengine::BackendProxy proxy(backend);
  auto trace = reporttest::SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  ExternalDataTraceRenderer renderer(ImageData(std::vector<uint8_t>(200 * 100 * 3, 7), 200, 100, 24));
  TracePlot plot(renderer, PlottingParameters{786432, 2.25, true, false}, *trace, units);
  rengine::PrintResult result;
  // The band runs from x 10 to 357.5, so it is 347.5 wide. The image's own 2:1 ratio sets the
  // height, 173.75, and not the 2.25 of the parameters; printing therefore ends at 800 - 173.75 =
  // 626.25.
  plot.PrintAt(result, proxy, rengine::PrintArea{{0, 800}, 10, 357.5}, Context());
  ASSERT_EQ(backend.images.size(), 1u);
  EXPECT_DOUBLE_EQ(backend.images[0].rect.x1 - backend.images[0].rect.x0, 347.5);
  EXPECT_DOUBLE_EQ(backend.images[0].rect.y1 - backend.images[0].rect.y0, 347.5 / 2);
  EXPECT_TRUE(backend.texts.empty());
  EXPECT_DOUBLE_EQ(result.end.y, 800 - 347.5 / 2);
}

TEST(HeaderPrint, LogoAtTheRightMarginAboveTheRule)
{
  rengine::testing::RecordingBackend backend;
  backend.AddPage();
  rengine::BackendProxy proxy(backend);
  const ImageData logo(std::vector<uint8_t>(200 * 50 * 3, 9), 200, 50, 24);
  Header header("", 30.0, true, logo);
  rengine::PrintResult result;
  header.PrintAt(result, proxy, rengine::PrintArea{{0, 842}, 10, 585}, Context());
  ASSERT_EQ(backend.images.size(), 1u);
  const rengine::Rect& r = backend.images[0].rect;
  // The logo is 3 less than the header's 30 high, and 27 * 200 / 50 gives a width of 108. It ends
  // at the right edge 585 and hangs from the top 842, while the rule lies at 842 - 30 = 812.
  EXPECT_DOUBLE_EQ(r.x1 - r.x0, 108.0);
  EXPECT_DOUBLE_EQ(r.y1 - r.y0, 27.0);
  EXPECT_DOUBLE_EQ(r.x1, 585.0);
  EXPECT_DOUBLE_EQ(r.y1, 842.0);
  ASSERT_EQ(backend.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(backend.lines[0].from.y, 812.0);
  EXPECT_DOUBLE_EQ(result.end.y, 812.0);
  // Set, but empty: text and rule only.
  rengine::testing::RecordingBackend plain;
  plain.AddPage();
  rengine::BackendProxy plainProxy(plain);
  Header(std::string("text"), 30.0, true, ImageData())
      .PrintAt(result, plainProxy, rengine::PrintArea{{0, 842}, 10, 585}, Context());
  EXPECT_TRUE(plain.images.empty());
  EXPECT_EQ(plain.lines.size(), 1u);
  ASSERT_EQ(plain.texts.size(), 1u);
  // The text box also ends 3 above the rule: 812 + 3 = 815.
  EXPECT_DOUBLE_EQ(plain.texts[0].rect.y0, 815.0);
}

TEST(FooterPrint, RuleThenTextBelowIt)
{
  rengine::testing::RecordingBackend backend;
  backend.AddPage();
  rengine::BackendProxy proxy(backend);
  Footer footer("page", 30.0);
  rengine::PrintResult result;
  footer.PrintAt(result, proxy, rengine::PrintArea{{0, 40}, 10, 585}, Context());
  ASSERT_EQ(backend.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(backend.lines[0].from.y, 40.0);
  ASSERT_EQ(backend.texts.size(), 1u);
  // The footer hangs from y 40: the rule is drawn there, and the text takes the rest of the
  // height, from 40 - 30 = 10 up to 39, one below the rule.
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y0, 10.0);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1, 39.0);
}

}  // namespace
