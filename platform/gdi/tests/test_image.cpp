// Image files and the sample picture.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gdi_fixture.h"
#include "win/rsrc.h"

namespace {

std::filesystem::path TempDir()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "gdi_image_XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

std::vector<uint32_t> PixelsOf(HBITMAP b, int w, int h)
{
  std::vector<uint32_t> out(static_cast<size_t>(w * h));
  GetBitmapBits(b, w * h * 4, out.data());
  for (auto& p : out)
    p &= 0x00FFFFFFu;
  return out;
}

TEST(Images, BmpPngAndJpegRoundTrip)
{
  auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  Canvas c(17, 9);
  c.Gradient();
  HBITMAP b = static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP));
  std::vector<uint32_t> original = c.Pixels();
  for (auto [format, name] :
       {std::pair{win::gdi::ImageFormat::Bmp, "a.bmp"}, std::pair{win::gdi::ImageFormat::Png, "a.png"}}) {
    auto path = (dir / name).string();
    ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, path.c_str(), format));
    HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(PixelsOf(loaded, 17, 9), original) << name;
    DeleteObject(loaded);
  }
  auto jpeg = (dir / "a.jpg").string();
  ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, jpeg.c_str(), win::gdi::ImageFormat::Jpeg, 100));
  HBITMAP loaded = win::gdi::LoadImageFromHost(jpeg.c_str());
  ASSERT_NE(loaded, nullptr);
  BITMAP bm{};
  GetObject(loaded, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 17);
  EXPECT_EQ(bm.bmHeight, 9);
  DeleteObject(loaded);
  std::filesystem::remove_all(dir);
}

// A picture tall enough to be compressed in several bands, with runs of
// rows like the one above and rows of their own, read back pixel for pixel.
TEST(Images, LargePngKeepsEveryPixel)
{
  auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  constexpr int w = 301, h = 1100;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(dc, w, h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] =
          (y / 7) % 3 == 0 ? static_cast<uint32_t>((x * 2654435761u + (y / 7) * 40503u) & 0x00FFFFFFu) : 0x00FFFFFFu;
  SetBitmapBits(b, w * h * 4, pixels.data());
  const auto path = (dir / "large.png").string();
  ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, path.c_str(), win::gdi::ImageFormat::Png));
  HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PixelsOf(loaded, w, h), pixels);
  DeleteObject(loaded);
  DeleteObject(b);
  DeleteDC(dc);
  std::filesystem::remove_all(dir);
}

// Every cut of a valid file is refused or read, never read past its end.
TEST(Images, TruncatedFilesAreRefusedSafely)
{
  auto dir = TempDir();
  Canvas c(5, 3);
  c.Gradient();
  HBITMAP b = static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP));
  for (auto [format, name] :
       {std::pair{win::gdi::ImageFormat::Bmp, "t.bmp"}, std::pair{win::gdi::ImageFormat::Png, "t.png"},
        std::pair{win::gdi::ImageFormat::Jpeg, "t.jpg"}}) {
    auto path = (dir / name).string();
    ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, path.c_str(), format));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      HBITMAP h = win::gdi::LoadImageMemory(cut.data(), cut.size());
      if (h)
        DeleteObject(h);
    }
    if (format == win::gdi::ImageFormat::Bmp) {
      std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
      EXPECT_EQ(win::gdi::LoadImageMemory(cut.data(), cut.size()), nullptr) << "a BMP missing pixels";
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(Images, GifReadAndBadData)
{
  // A 1x1 GIF whose only colour is red.
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
                               0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1, 0, ';'};
  HBITMAP b = win::gdi::LoadImageMemory(gif, sizeof gif);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PixelsOf(b, 1, 1)[0], 0x00FF0000u);
  DeleteObject(b);
  const unsigned char junk[] = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(win::gdi::LoadImageMemory(junk, sizeof junk), nullptr);
  const unsigned char badJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'};
  EXPECT_EQ(win::gdi::LoadImageMemory(badJpeg, sizeof badJpeg), nullptr);
  EXPECT_EQ(win::gdi::LoadImageFromHost("/nonexistent/file.png"), nullptr);
}

// A picture with what the trace views draw, written where a person can
// open it: build/artifacts/gdi_sample.png.
TEST(Images, SamplePicture)
{
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts" : TempDir();
  std::filesystem::create_directories(dir);
  Canvas c(320, 200, 0x00FFFFFF);
  HDC dc = c.dc;
  // Grid in dotted grey, axes solid.
  HPEN grid = CreatePen(PS_DOT, 1, RGB(160, 160, 160));
  SelectObject(dc, grid);
  SetBkMode(dc, TRANSPARENT);
  for (int x = 40; x < 320; x += 40) {
    MoveToEx(dc, x, 10, nullptr);
    LineTo(dc, x, 170);
  }
  for (int y = 10; y < 170; y += 32) {
    MoveToEx(dc, 40, y, nullptr);
    LineTo(dc, 310, y);
  }
  HPEN axis = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  SelectObject(dc, axis);
  MoveToEx(dc, 40, 170, nullptr);
  LineTo(dc, 310, 170);
  MoveToEx(dc, 40, 170, nullptr);
  LineTo(dc, 40, 10);
  // A trace: falling slope with a reflective event.
  HPEN trace = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
  SelectObject(dc, trace);
  std::vector<POINT> points;
  for (int x = 41; x < 300; ++x) {
    int y = 30 + (x - 41) / 3 + ((x > 150 && x < 156) ? -30 : 0) + ((x * 7) % 5) - 2;
    points.push_back({x, y});
  }
  Polyline(dc, points.data(), static_cast<int>(points.size()));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
  SelectObject(dc, dash);
  MoveToEx(dc, 40, 90, nullptr);
  LineTo(dc, 310, 90);
  // Text: a title, an axis label and a rotated label.
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  std::copy_n(u"Tahoma", 6, lf.lfFaceName);
  HFONT title = CreateFontIndirect(&lf);
  SelectObject(dc, title);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 50, 175, u"Distance, km  0.000 1.250 2.500", 31);
  lf.lfWeight = FW_NORMAL;
  lf.lfEscapement = 900;
  HFONT rotated = CreateFontIndirect(&lf);
  SelectObject(dc, rotated);
  TextOut(dc, 8, 140, u"Level, dB", 9);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // An XOR marker, drawn twice at the first place (erased) and once at the second.
  HPEN marker = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  SelectObject(dc, marker);
  SetROP2(dc, R2_XORPEN);
  std::vector<uint32_t> before = c.Pixels();
  for (int i = 0; i < 2; ++i) {
    MoveToEx(dc, 100, 10, nullptr);
    LineTo(dc, 100, 170);
  }
  EXPECT_EQ(c.Pixels(), before);
  MoveToEx(dc, 153, 10, nullptr);
  LineTo(dc, 153, 170);
  SetROP2(dc, R2_COPYPEN);
  RECT focus{140, 20, 170, 50};
  DrawFocusRect(dc, &focus);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(grid), static_cast<HGDIOBJ>(axis), static_cast<HGDIOBJ>(trace), static_cast<HGDIOBJ>(dash),
        static_cast<HGDIOBJ>(marker), static_cast<HGDIOBJ>(title), static_cast<HGDIOBJ>(rotated)})
    DeleteObject(o);
  auto path = (dir / "gdi_sample.png").string();
  ASSERT_TRUE(win::gdi::SaveDCToHost(dc, path.c_str()));
  HBITMAP back = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(PixelsOf(back, 320, 200), [&] {
    auto p = c.Pixels();
    for (auto& v : p)
      v &= 0x00FFFFFFu;
    return p;
  }());
  DeleteObject(back);
}

}  // namespace

namespace {

TEST(Images, LoadBitmapFromTheProgramsResources)
{
  HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCE(1));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  const uint32_t expected[] = {0x00FFFFFF, 0x00000000, 0x003399CC, 0x00FF0000, 0x0000FF00, 0x000000FF};
  std::vector<uint32_t> got = PixelsOf(b, 3, 2);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(got[static_cast<size_t>(i)], expected[i]) << i;
  DeleteObject(b);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(2)), nullptr);
  HANDLE viaImage = LoadImage(nullptr, MAKEINTRESOURCE(1), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
  EXPECT_NE(viaImage, nullptr);
  DeleteObject(viaImage);
}

}  // namespace

namespace {

TEST(Printing, PagesOfAJobAreWrittenAsPng)
{
  auto dir = TempDir();
  win::gdi::SetPrintSpoolFolder(dir.string().c_str());
  DEVMODE mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_YRESOLUTION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmYResolution = 100;
  HDC printer = CreateDC(u"WINSPOOL", u"Simulated Printer", nullptr, &mode);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 1169);  // 297 mm at 100 dpi
  EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 827);
  EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), 297);
  EXPECT_EQ(StartPage(printer), SP_ERROR);  // no document yet
  DOCINFO info{sizeof(DOCINFO), u"Trace report", nullptr, nullptr, 0};
  int job = StartDoc(printer, &info);
  ASSERT_GT(job, 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(printer), 0);
    RECT r{10, 10, 110, 60};
    FillRect(printer, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(printer), 0);
  }
  ASSERT_GT(EndDoc(printer), 0);
  EXPECT_EQ(EndDoc(printer), SP_ERROR);
  DeleteDC(printer);
  win::gdi::SetPrintSpoolFolder(nullptr);
  for (int page = 1; page <= 2; ++page) {
    auto path = (dir / std::to_string(job) / ("page-" + std::to_string(page) + ".png")).string();
    HBITMAP b = win::gdi::LoadImageFromHost(path.c_str());
    ASSERT_NE(b, nullptr) << path;
    std::vector<uint32_t> px = PixelsOf(b, 1169, 827);
    EXPECT_EQ(px[20 * 1169 + 20], 0u);
    EXPECT_EQ(px[100 * 1169 + 200], 0x00FFFFFFu);
    DeleteObject(b);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
