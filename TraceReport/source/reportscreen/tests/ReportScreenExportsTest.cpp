// The library through its 14 exports, loaded from the staged module as the
// desktop program loads it: caption libraries, previews and their pages,
// brief and full reports, logos, and the refusal of bad handles, pages and
// trace bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "ScreenTestSupport.h"
#include "win/error.h"

using screentest::Api;
using screentest::Canvas;
using screentest::ScreenApi;
using screentest::TraceBytes;

namespace {

// Named colours let the checks tell page from canvas: a fresh page is white, and most canvases
// start black.
const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);
constexpr int PlotResolution = 786432;

const std::string CaptionsEn = std::string("Z:") + CAPTIONS_EN;

// The simulated links the reports are made of, short ones first.
const char* const Links[] = {"short-1550-noisy", "close-events-1550", "short-1310-clean",
                             "break-1550",       "gainer-1310",       "saturated-connector-1550"};

// Owns the handles a test makes through Preview and List, and frees them at the end even when an
// assertion stops the test early. Each test runs with the English captions loaded for the process
// and a 96 dpi screen DC.
class ReportScreen : public ::testing::Test {
protected:
  void SetUp() override
  {
    api = Api();
    ASSERT_NE(api, nullptr) << "reportscreen module or one of its exports is missing";
    ASSERT_EQ(api->RwLoadResourceDll(CaptionsEn.c_str()), 1);
    screen = screentest::ScreenDc(96);
  }
  // Runs also after SetUp has failed, so api may be null here; the handle lists are empty in that
  // case and their loops make no call. The caption library must go, because it belongs to the
  // process and would otherwise still be loaded when the next test starts.
  void TearDown() override
  {
    for (void* preview : previews)
      api->RwFreeReportPreview(preview);
    for (void* list : lists)
      api->RwFreeTracesList(list);
    if (api)
      api->RwUnloadResourceDll();
    DeleteDC(screen);
    // The geometry cases ask for screens of 150 and 300 dpi; the metrics go back to 96 dpi for
    // whatever runs next.
    win::gdi::SetScreenMetrics(800, 600, 96);
  }

  void* Preview(HDC reference = nullptr, int landscape = 0)
  {
    // Without a reference of its own a test gets the fixture's screen DC, on which an A4 page is
    // 793 by 1123 pixels.
    void* preview = api->RwCreateTracePreview("Courier New", PlotResolution, landscape, reference ? reference : screen);
    EXPECT_NE(preview, nullptr);
    previews.push_back(preview);
    return preview;
  }

  // Takes the links in order and starts again after the last: List(3) holds the first three, and
  // an eighth trace would be Links[1] again. The handle is freed by TearDown unless the test takes
  // it out of lists.
  void* List(size_t traces)
  {
    void* list = api->RwCreateTracesList();
    EXPECT_NE(list, nullptr);
    lists.push_back(list);
    for (size_t i = 0; i < traces; ++i)
      EXPECT_EQ(Add(list, Links[i % std::size(Links)]), 1);
    return list;
  }

  int Add(void* list, const std::string& link)
  {
    // The bytes are held by reference, so TraceBytes must keep them at least until the call below
    // has returned.
    const std::vector<uint8_t>& bytes = TraceBytes(link);
    return api->RwAddTraceToTracesList(list, bytes.data(), static_cast<int>(bytes.size()), (link + ".sor").c_str());
  }

  // Pages of a report of the first n links.
  int Pages(bool full, size_t traces)
  {
    void* preview = Preview();
    void* list = List(traces);
    EXPECT_EQ(full ? api->RwGenerateFullReport(preview, list) : api->RwGenerateBriefReport(preview, list), 1);
    return api->RwGetPreviewPagesCount(preview);
  }

  // The page copied at scale 1 onto a black canvas of the page's size.
  std::unique_ptr<Canvas> Page(void* preview, int page, int width = 793, int height = 1123)
  {
    // The canvas has to match the page: a larger one would leave black pixels round it, which
    // CountOther(White, ...) would count as ink. The defaults fit a portrait page at 96 dpi; other
    // sizes must be passed in.
    auto canvas = std::make_unique<Canvas>(width, height, Black);
    EXPECT_EQ(api->RwCopyPageBitmap(preview, page, canvas->Dc(), 1.0), 1);
    return canvas;
  }

  const ScreenApi* api = nullptr;
  HDC screen = nullptr;
  std::vector<void*> previews;
  std::vector<void*> lists;
};

// Uses no fixture, since ReportScreen::SetUp would already have loaded a library. It expects to
// start with none loaded, so tests that run before it have to unload theirs.
TEST(ReportScreenCaptions, TheProcessLibraryLoadsOnceAndUnloads)
{
  const ScreenApi* api = Api();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 0);
  EXPECT_EQ(api->RwUnloadResourceDll(), 0);
  // A null path and a missing file are both refused, and the state stays "not loaded" rather than
  // half changed.
  EXPECT_EQ(api->RwLoadResourceDll(nullptr), 0);
  EXPECT_EQ(api->RwLoadResourceDll("Z:/no/such/captions.so"), 0);
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 0);
  EXPECT_EQ(api->RwLoadResourceDll(CaptionsEn.c_str()), 1);
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 1);
  // A second library is not taken; the first stays.
  EXPECT_EQ(api->RwLoadResourceDll((std::string("Z:") + CAPTIONS_RU).c_str()), 0);
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 1);
  EXPECT_NE(api->RwUnloadResourceDll(), 0);
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 0);
  // Unloading twice is harmless: the second call finds nothing and gives 0, like the one at the
  // start.
  EXPECT_EQ(api->RwUnloadResourceDll(), 0);
}

struct GeometryCase {
  const char* reference;
  int dpi;
  int landscape;
  int width;
  int height;
};

// Adds the table of resolutions to the fixture, so its cases get the same set-up and clean-up as
// the plain tests.
class ReportScreenGeometry : public ReportScreen, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ReportScreenGeometry, ANewPreviewHasOneWhiteA4PageAtTheReferenceResolution)
{
  const GeometryCase& c = GetParam();
  HDC reference =
      std::string(c.reference) == "screen" ? screentest::ScreenDc(c.dpi) : screentest::PrinterDc(c.dpi, false);
  void* preview = Preview(reference, c.landscape);
  // The DC goes while the preview is still in use, so the page count and the copy below have to
  // work without it.
  DeleteDC(reference);
  EXPECT_EQ(api->RwGetPreviewPagesCount(preview), 1);
  // Forty spare pixels each way: a page that came out too large would show as white beyond the
  // expected edge instead of being cut off by the canvas.
  Canvas canvas(c.width + 40, c.height + 40, Black);
  ASSERT_EQ(api->RwCopyPageBitmap(preview, 0, canvas.Dc(), 1.0), 1);
  const RECT white = canvas.BoundsOf(White);
  EXPECT_EQ(white.left, 0);
  EXPECT_EQ(white.top, 0);
  EXPECT_EQ(white.right, c.width);
  EXPECT_EQ(white.bottom, c.height);
  // The bounds alone would also fit a white frame with something inside it; this shows that the
  // rectangle is white throughout.
  EXPECT_EQ(canvas.CountOther(White, white), 0);
}

// The sizes are 595 by 842 points times dpi / 72, rounded to the nearest pixel. At 96 dpi that is
// 793.3 and 1122.7, so 793 by 1123; at 150 dpi 1239.6 and 1754.2, so 1240 by 1754. Landscape swaps
// the two, and screen and printer references must agree.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, ReportScreenGeometry,
    ::testing::Values(GeometryCase{"screen", 96, 0, 793, 1123}, GeometryCase{"screen", 96, 1, 1123, 793},
                      GeometryCase{"screen", 150, 0, 1240, 1754}, GeometryCase{"screen", 300, 0, 2479, 3508},
                      GeometryCase{"printer", 300, 0, 2479, 3508}, GeometryCase{"printer", 150, 1, 1754, 1240}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, and must differ within the
      // suite.
      return std::string(info.param.reference) + std::to_string(info.param.dpi) +
             (info.param.landscape ? "_landscape" : "_portrait");
    });

TEST_F(ReportScreen, PagesAreCopiedAtAScaleTruncatedTowardZero)
{
  void* preview = Preview();
  ASSERT_EQ(api->RwGenerateFullReport(preview, List(1)), 1);
  // Kept as the standard for the repeat copy at the end, after the scaled copies have been made.
  const auto full = Page(preview, 0);
  // Each side is the page's 793 or 1123 pixels times the scale, with the fraction cut off: at 0.5,
  // 396.5 and 561.5 give 396 and 561; at 0.3, 237.9 and 336.9 give 237 and 336. Rounding to
  // nearest would fail both cases.
  struct {
    double scale;
    int width;
    int height;
  } const cases[] = {{0.5, 396, 561}, {0.3, 237, 336}, {2.0, 1586, 2246}};
  for (const auto& c : cases) {
    // Magenta marks the pixels the copy did not touch, as neither the white page nor its black
    // text would be told from a canvas of its own colour. The canvas is larger than the page at
    // scale 2, 1586 by 2246.
    Canvas canvas(1600, 2300, RGB(255, 0, 255));
    ASSERT_EQ(api->RwCopyPageBitmap(preview, 0, canvas.Dc(), c.scale), 1);
    const RECT drawn = canvas.BoundsOfOther(RGB(255, 0, 255));
    EXPECT_EQ(drawn.right, c.width) << c.scale;
    EXPECT_EQ(drawn.bottom, c.height) << c.scale;
  }
  // Scale 1 is the page pixel for pixel: a second copy is the same.
  EXPECT_EQ(Page(preview, 0)->Pixels(), full->Pixels());
  // Two blank pages would compare equal as well, so the page must also have ink.
  EXPECT_GT(full->CountOther(White, RECT{0, 0, 793, 1123}), 1000);
}

TEST_F(ReportScreen, AnEmptyListGivesOnePageWithHeaderAndFooterOnly)
{
  void* preview = Preview();
  ASSERT_EQ(api->RwGenerateBriefReport(preview, List(0)), 1);
  EXPECT_EQ(api->RwGetPreviewPagesCount(preview), 1);
  const auto page = Page(preview, 0);
  // The header's rule lies in the top 40 points, the footer's in the bottom 30.
  EXPECT_GT(page->CountOther(White, RECT{0, 0, 793, 53}), 500);
  // 30 points are 40 pixels at 96 dpi, and 1123 - 40 = 1083. The header's 40 points are 53.3
  // pixels, hence row 53 above. The empty area checked next keeps a few rows clear of both bands.
  EXPECT_GT(page->CountOther(White, RECT{0, 1083, 793, 1123}), 500);
  EXPECT_EQ(page->CountOther(White, RECT{0, 60, 793, 1070}), 0);
}

// The page count is given as a range because the height of the text decides how many brief traces
// share a page. Six brief traces may take 2 or 3 pages; where least equals most, the count is
// exact.
struct CountCase {
  bool full;
  size_t traces;
  int least;
  int most;
};

class ReportScreenPageCounts : public ReportScreen, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ReportScreenPageCounts, BriefReportsShareTheirPagesAndFullReportsGiveEachTraceItsOwn)
{
  const CountCase& c = GetParam();
  // Each case makes a new preview, because a preview takes only one report.
  const int pages = Pages(c.full, c.traces);
  EXPECT_GE(pages, c.least);
  EXPECT_LE(pages, c.most);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportScreenPageCounts,
                         ::testing::Values(CountCase{false, 1, 1, 1}, CountCase{false, 2, 1, 1},
                                           CountCase{false, 6, 2, 3}, CountCase{true, 1, 1, 1},
                                           CountCase{true, 2, 2, 2}, CountCase{true, 6, 6, 6}),
                         [](const auto& info) {
                           return std::string(info.param.full ? "full" : "brief") + std::to_string(info.param.traces);
                         });

TEST_F(ReportScreen, EachTraceOfAFullReportStartsItsOwnPage)
{
  void* preview = Preview();
  ASSERT_EQ(api->RwGenerateFullReport(preview, List(3)), 1);
  ASSERT_EQ(api->RwGetPreviewPagesCount(preview), 3);
  // Every page has the trace's name, plot and tables below its header.
  for (int i = 0; i < 3; ++i) {
    const auto page = Page(preview, i);
    // The header ends near row 53, so ink between rows 55 and 80 is no longer the header's. The
    // plot is looked for below that, in the left part of the page. The thresholds only tell drawn
    // from blank; they are not exact ink counts.
    EXPECT_GT(page->CountOther(White, RECT{0, 55, 793, 80}), 50) << "name on page " << i;
    EXPECT_GT(page->CountOther(White, RECT{0, 80, 460, 280}), 2000) << "plot on page " << i;
  }
}

TEST_F(ReportScreen, BytesThatAreNoTraceLeaveTheListAsItWas)
{
  void* list = List(0);
  ASSERT_EQ(Add(list, Links[0]), 1);
  std::vector<uint8_t> bytes = TraceBytes(Links[1]);
  // Compares four bytes, the closing zero of "Map" included. It confirms that the file starts with
  // its map, on which the offsets patched below rely.
  ASSERT_EQ(std::memcmp(bytes.data(), "Map", 4), 0);

  // Four ways to be no trace: bytes that are noise from the start, a file cut off after 40 bytes,
  // one cut in half, and a whole file with one bad count.
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(std::vector<uint8_t>(500, 0xA5));
  bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  // A negative block count in the map makes the reader throw.
  std::vector<uint8_t> negativeCount = bytes;
  // Bytes 10 and 11 hold the count; both at 0xFF make it -1 as a signed 16-bit number. The rest of
  // the file stays good, so only the count can be the cause of the refusal.
  negativeCount[10] = 0xFF;
  negativeCount[11] = 0xFF;
  bad.push_back(negativeCount);
  for (size_t i = 0; i < bad.size(); ++i) {
    // Cleared for each case, so that an error left by the previous case cannot pass for this
    // one's.
    SetLastError(0);
    EXPECT_EQ(api->RwAddTraceToTracesList(list, bad[i].data(), static_cast<int>(bad[i].size()), "bad.sor"), 0)
        << "case " << i;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT)) << "case " << i;
  }
  // These arguments are refused before any trace can be added: a length of zero or below, no
  // bytes, and no name. TracesList::Add itself would take a null name as an empty one; the export
  // does not.
  EXPECT_EQ(api->RwAddTraceToTracesList(list, bytes.data(), 0, "x.sor"), 0);
  EXPECT_EQ(api->RwAddTraceToTracesList(list, bytes.data(), -5, "x.sor"), 0);
  EXPECT_EQ(api->RwAddTraceToTracesList(list, nullptr, 10, "x.sor"), 0);
  EXPECT_EQ(api->RwAddTraceToTracesList(list, bytes.data(), static_cast<int>(bytes.size()), nullptr), 0);
  ASSERT_EQ(Add(list, Links[1]), 1);

  // The list holds exactly the two good traces.
  void* preview = Preview();
  ASSERT_EQ(api->RwGenerateFullReport(preview, list), 1);
  // A full report gives each trace its own page, so the page count shows how many traces the list
  // really holds. A bad one that had slipped in would make it three or more.
  EXPECT_EQ(api->RwGetPreviewPagesCount(preview), 2);
}

TEST_F(ReportScreen, BadHandlesAndPageNumbersAreRefusedWithAReason)
{
  void* preview = Preview();
  void* list = List(1);
  // The address of a local variable is readable memory but no handle the library gave out, so it
  // has to be told from a real one without relying on a crash.
  int stranger = 0;
  void* foreign = &stranger;
  Canvas canvas(50, 50, Black);

  struct Call {
    const char* what;
    int result;
    DWORD error;
  };
  // The export runs while the lambda's arguments are evaluated, so GetLastError in the body reads
  // the error that call left. Nothing that could change the last error may come between the two.
  auto call = [](const char* what, int result) { return Call{what, result, GetLastError()}; };
  // The elements of a braced list are evaluated in order, so each entry pairs a result with its
  // own error. Lists and previews are swapped on purpose: a live handle of the wrong kind must be
  // refused like a foreign pointer. The last entry has a good preview and page, which leaves the
  // DC as the only bad argument.
  const Call calls[] = {
      call("count of NULL", api->RwGetPreviewPagesCount(nullptr)),
      call("count of a foreign pointer", api->RwGetPreviewPagesCount(foreign)),
      call("count of a list", api->RwGetPreviewPagesCount(list)),
      call("copy of NULL", api->RwCopyPageBitmap(nullptr, 0, canvas.Dc(), 1.0)),
      call("copy from a list", api->RwCopyPageBitmap(list, 0, canvas.Dc(), 1.0)),
      call("generate with NULL preview", api->RwGenerateBriefReport(nullptr, list)),
      call("generate with NULL list", api->RwGenerateBriefReport(preview, nullptr)),
      call("generate with a preview as list", api->RwGenerateFullReport(preview, preview)),
      call("generate with a list as preview", api->RwGenerateFullReport(list, list)),
      call("logo on a foreign pointer",
           api->RwSetLogoImageData(foreign, reinterpret_cast<unsigned char*>(&stranger), 1, 1)),
      call("captions of a list", api->RwLoadReportPreviewSpecificResourceDll(list, CaptionsEn.c_str())),
      call("trace into a preview", api->RwAddTraceToTracesList(preview, TraceBytes(Links[0]).data(), 100, "x")),
      call("copy to a non-DC", api->RwCopyPageBitmap(preview, 0, reinterpret_cast<HDC>(foreign), 1.0)),
  };
  for (const Call& c : calls) {
    EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
  }

  // The handles are good here, so the error must name the parameter instead. The preview has one
  // page, which makes index 1 the first one past the end; a scale of 1.0e10 would make the copy
  // 7.93e12 pixels wide, far beyond an int.
  const Call pages[] = {
      call("page -1", api->RwCopyPageBitmap(preview, -1, canvas.Dc(), 1.0)),
      call("page 1 of 1", api->RwCopyPageBitmap(preview, 1, canvas.Dc(), 1.0)),
      call("page INT_MAX", api->RwCopyPageBitmap(preview, std::numeric_limits<int>::max(), canvas.Dc(), 1.0)),
      call("NaN scale", api->RwCopyPageBitmap(preview, 0, canvas.Dc(), std::nan(""))),
      call("huge scale", api->RwCopyPageBitmap(preview, 0, canvas.Dc(), 1.0e10)),
  };
  for (const Call& c : pages) {
    EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  // No refused call may have drawn part of a page before it gave up.
  EXPECT_EQ(canvas.CountOther(Black, RECT{0, 0, 50, 50}), 0);

  // Freeing NULL, a foreign pointer or a freed handle does nothing.
  api->RwFreeReportPreview(nullptr);
  api->RwFreeTracesList(nullptr);
  api->RwFreeReportPreview(foreign);
  api->RwFreeReportPreview(list);
  api->RwFreeTracesList(preview);
  // Made directly and not through Preview(), so that TearDown does not free it as well.
  void* freed = api->RwCreateTracePreview("Courier New", PlotResolution, 0, screen);
  ASSERT_NE(freed, nullptr);
  api->RwFreeReportPreview(freed);
  api->RwFreeReportPreview(freed);
  // Sets the error to 0 so that the code read below must come from the count of the freed handle.
  SetLastError(0);
  EXPECT_EQ(api->RwGetPreviewPagesCount(freed), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The real handles still work.
  EXPECT_EQ(api->RwGenerateBriefReport(preview, list), 1);
  EXPECT_EQ(api->RwGetPreviewPagesCount(preview), 1);
}

TEST_F(ReportScreen, CreationIsRefusedForBadArguments)
{
  // A handle that was a DC once and is not null, so the refusal has to come from more than a null
  // check.
  HDC gone = screentest::ScreenDc(96);
  DeleteDC(gone);
  // Each row has a single bad argument. The resolution and the face give "invalid parameter", the
  // DC gives "invalid handle", and a caller can tell from the code which kind to correct.
  struct {
    const char* what;
    const char* font;
    int resolution;
    HDC dc;
    DWORD error;
  } const cases[] = {
      {"resolution 0", "Courier New", 0, screen, ERROR_INVALID_PARAMETER},
      {"negative resolution", "Courier New", -786432, screen, ERROR_INVALID_PARAMETER},
      {"no face", nullptr, PlotResolution, screen, ERROR_INVALID_PARAMETER},
      {"no DC", "Courier New", PlotResolution, nullptr, ERROR_INVALID_HANDLE},
      {"deleted DC", "Courier New", PlotResolution, gone, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    void* preview = api->RwCreateTracePreview(c.font, c.resolution, 0, c.dc);
    EXPECT_EQ(preview, nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // Normally frees NULL, which does nothing; should a creation succeed against expectation, its
    // preview does not leak.
    api->RwFreeReportPreview(preview);
  }
}

TEST_F(ReportScreen, APreviewMakesOneReport)
{
  void* preview = Preview();
  void* list = List(1);
  ASSERT_EQ(api->RwGenerateFullReport(preview, list), 1);
  // The pixels are taken before the refused second report, so a page that was cleared or drawn
  // over would show.
  const auto before = Page(preview, 0);
  SetLastError(0);
  EXPECT_EQ(api->RwGenerateBriefReport(preview, list), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(api->RwGetPreviewPagesCount(preview), 1);
  EXPECT_EQ(Page(preview, 0)->Pixels(), before->Pixels());
  // The list may be freed first: the pages keep nothing of it.
  api->RwFreeTracesList(list);
  // The handle is already freed, so it must not be left for TearDown to free again.
  lists.clear();
  EXPECT_EQ(Page(preview, 0)->Pixels(), before->Pixels());
}

// A logo of one colour that appears nowhere else on the page.
std::vector<unsigned char> Logo(int width, int height)
{
  // Widened before multiplying, so the product is computed as size_t. A 60 by 20 logo takes 3600
  // bytes, in rows without padding, red first.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = 0x20;
    pixels[i + 1] = 0xC0;
    pixels[i + 2] = 0x40;
  }
  return pixels;
}

TEST_F(ReportScreen, ALogoSetBeforeGenerationIsInEveryHeaderAndOneSetAfterChangesNothing)
{
  const COLORREF green = RGB(0x20, 0xC0, 0x40);
  const std::vector<unsigned char> logo = Logo(60, 20);
  void* withLogo = Preview();
  // Null pixels and sides of zero or below are refused, and the preview stays usable: the good
  // logo set next is taken.
  EXPECT_EQ(api->RwSetLogoImageData(withLogo, nullptr, 60, 20), 0);
  EXPECT_EQ(api->RwSetLogoImageData(withLogo, logo.data(), 0, 20), 0);
  EXPECT_EQ(api->RwSetLogoImageData(withLogo, logo.data(), 60, -1), 0);
  ASSERT_EQ(api->RwSetLogoImageData(withLogo, logo.data(), 60, 20), 1);
  ASSERT_EQ(api->RwGenerateFullReport(withLogo, List(2)), 1);
  ASSERT_EQ(api->RwGetPreviewPagesCount(withLogo), 2);
  for (int i = 0; i < 2; ++i) {
    const auto page = Page(withLogo, i);
    // An exact colour match works because a picture of one colour keeps that colour when it is
    // stretched. The bounds are empty, with right at 0, when the colour is not on the page.
    const RECT logoArea = page->BoundsOf(green);
    EXPECT_GT(logoArea.right - logoArea.left, 10) << "page " << i;
    EXPECT_LT(logoArea.bottom, 60) << "page " << i;     // in the header band
    EXPECT_GT(logoArea.left, 793 / 2) << "page " << i;  // at the right margin
  }

  void* later = Preview();
  ASSERT_EQ(api->RwGenerateFullReport(later, List(1)), 1);
  const auto before = Page(later, 0);
  EXPECT_EQ(before->BoundsOf(green).right, 0);
  // The call succeeds, since the logo is stored for the layout; the header already drawn does not
  // change.
  ASSERT_EQ(api->RwSetLogoImageData(later, logo.data(), 60, 20), 1);
  EXPECT_EQ(Page(later, 0)->Pixels(), before->Pixels());
}

TEST_F(ReportScreen, CaptionsComeFromThePreviewsOwnLibraryWhenItHasOne)
{
  // Takes away the library SetUp loaded, so captions can only come from a preview's own.
  ASSERT_NE(api->RwUnloadResourceDll(), 0);
  // Without any caption library the tables cannot be made: the generation
  // fails and the page drawn so far stays.
  void* without = Preview();
  EXPECT_EQ(api->RwGenerateBriefReport(without, List(1)), 0);
  EXPECT_GE(api->RwGetPreviewPagesCount(without), 1);

  void* own = Preview();
  EXPECT_EQ(api->RwLoadReportPreviewSpecificResourceDll(own, nullptr), 0);
  // Failed loads leave the preview free to load a good library afterwards.
  EXPECT_EQ(api->RwLoadReportPreviewSpecificResourceDll(own, "Z:/no/such/captions.so"), 0);
  EXPECT_EQ(api->RwLoadReportPreviewSpecificResourceDll(own, CaptionsEn.c_str()), 1);
  EXPECT_EQ(api->RwGenerateBriefReport(own, List(1)), 1);
  // A preview's own library does not count as loaded for the process.
  EXPECT_EQ(api->RwIsResourceDllLoaded(), 0);
  // Puts back the process library, so the fixture ends as SetUp left it.
  ASSERT_EQ(api->RwLoadResourceDll(CaptionsEn.c_str()), 1);
}

bool IsPng(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // The stream is tested too: a file shorter than eight bytes sets its fail state and is no PNG.
  return in && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The folder of the pictures: a run under another font configuration (the
// same tests run again beside these) writes its own, not over these while
// they are read back.
std::filesystem::path PicturesFolder()
{
  std::string name = "reportscreen";
  // An empty variable counts as unset. With FONTCONFIG_FILE=/tmp/other/fonts.conf the folder
  // becomes "reportscreen-other", after the directory that holds the file.
  if (const char* fonts = std::getenv("FONTCONFIG_FILE"); fonts != nullptr && fonts[0] != '\0')
    name += "-" + std::filesystem::path(fonts).parent_path().filename().string();
  return std::filesystem::path(ARTIFACTS_DIR) / name;
}

TEST_F(ReportScreen, PagesAreWrittenAsPicturesToLookAt)
{
  const std::filesystem::path folder = PicturesFolder();
  std::filesystem::create_directories(folder);
  const std::vector<unsigned char> logo = Logo(60, 20);
  struct {
    const char* name;
    bool full;
    size_t traces;
  } const reports[] = {{"full", true, 2}, {"brief", false, 6}};
  for (const auto& r : reports) {
    void* preview = Preview();
    ASSERT_EQ(api->RwSetLogoImageData(preview, logo.data(), 60, 20), 1);
    void* list = List(r.traces);
    ASSERT_EQ(r.full ? api->RwGenerateFullReport(preview, list) : api->RwGenerateBriefReport(preview, list), 1);
    for (int i = 0; i < api->RwGetPreviewPagesCount(preview); ++i) {
      const auto page = Page(preview, i);
      // Indices count from 0, file names from 1: the two pages of the full report are
      // full-page-1.png and full-page-2.png. A later run in the same folder writes over them.
      const std::filesystem::path path = folder / (std::string(r.name) + "-page-" + std::to_string(i + 1) + ".png");
      ASSERT_TRUE(win::gdi::SaveBitmapToHost(page->Bitmap(), path.string().c_str(), win::gdi::ImageFormat::Png));
      EXPECT_TRUE(IsPng(path)) << path;
    }
  }
}

}  // namespace
