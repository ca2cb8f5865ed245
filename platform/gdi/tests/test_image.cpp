// Image files and the sample picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "gdi_fixture.h"
#include "standin/PngBandWriter.h"
#include "win/error.h"
#include "win/rsrc.h"

namespace {

// Saves pictures through win::gdi, loads them again and compares the pixels, with tests for cut or
// broken files, program resources and print jobs alongside. Most tests work in a fresh folder from
// TempDir, whose path is empty if none could be made, and remove it at the end. PixelsOf brings a
// loaded bitmap into the form the expected vectors have, and ImageDataIsWhole checks a PNG's data
// apart from the image reader. For PngBandWriter the order is Open, then Append until the
// announced height is reached, then Close; only then is the file read.
std::filesystem::path TempDir()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "gdi_image_XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

std::vector<uint32_t> PixelsOf(HBITMAP b, int w, int h)
{
  // The size comes from the caller and isn't checked against the bitmap, so tests that don't know
  // it for certain compare bmWidth and bmHeight themselves.
  std::vector<uint32_t> out(static_cast<size_t>(w * h));
  GetBitmapBits(b, w * h * 4, out.data());
  // The top byte holds no colour and may differ after loading, so it is cleared. Expected pixels
  // must have it clear too.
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
  // Only the two lossless formats are compared pixel by pixel.
  for (auto [format, name] :
       {std::pair{win::gdi::ImageFormat::Bmp, "a.bmp"}, std::pair{win::gdi::ImageFormat::Png, "a.png"}}) {
    auto path = (dir / name).string();
    ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, path.c_str(), format));
    HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(PixelsOf(loaded, 17, 9), original) << name;
    DeleteObject(loaded);
  }
  // JPEG changes pixel values even at quality 100, so only the size is checked after loading.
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

// The image data of an RGB PNG file inflates, checksum and all, to
// exactly its rows (the image reader does not check the checksum).
bool ImageDataIsWhole(const std::string& path, int w, int h)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<unsigned char> stream;
  // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, its data and a
  // 4-byte CRC, so 12 bytes are the least that can still be one.
  for (size_t at = 8; at + 12 <= png.size();) {
    // Chunk lengths are stored with the high byte first.
    const size_t size =
        (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
    // A chunk that claims more than the file holds makes the file incomplete. This must be known
    // before its data is copied.
    if (at + 12 + size > png.size())
      return false;
    // The image data may be split over several IDAT chunks, which form one zlib stream only when
    // joined in file order.
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
      stream.insert(stream.end(), png.begin() + static_cast<long>(at + 8),
                    png.begin() + static_cast<long>(at + 8 + size));
    at += 12 + size;
  }
  // A row is one filter byte plus three bytes a pixel. For 301 by 1100 that is 904 * 1100 = 994400
  // bytes.
  const size_t rows = static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w));
  // The spare byte lets a stream that is one byte too long be told from an exact one: length then
  // comes out as rows + 1. Longer streams fail for lack of room.
  std::vector<unsigned char> raw(rows + 1);
  uLongf length = raw.size();
  // Z_OK needs the stream to reach its end with a matching checksum, so data that is cut short
  // fails here as well.
  return uncompress(raw.data(), &length, stream.data(), stream.size()) == Z_OK && length == rows;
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
  // y / 7 stays the same for seven rows, so those rows are identical. Rows 0 to 6 are coloured, 7
  // to 20 white, and 21 to 27 coloured again from another start value. The unsigned factor makes
  // the product wrap instead of overflowing.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] =
          (y / 7) % 3 == 0 ? static_cast<uint32_t>((x * 2654435761u + (y / 7) * 40503u) & 0x00FFFFFFu) : 0x00FFFFFFu;
  SetBitmapBits(b, w * h * 4, pixels.data());
  const auto path = (dir / "large.png").string();
  ASSERT_TRUE(win::gdi::SaveBitmapToHost(b, path.c_str(), win::gdi::ImageFormat::Png));
  EXPECT_TRUE(ImageDataIsWhole(path, w, h));
  HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PixelsOf(loaded, w, h), pixels);
  DeleteObject(loaded);
  DeleteObject(b);
  DeleteDC(dc);
  std::filesystem::remove_all(dir);
}

// The picture of LargePngKeepsEveryPixel's kind: runs of white rows and
// rows of their own, seven rows each.
std::vector<uint32_t> RunsOfRows(int w, int h)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] =
          (y / 7) % 3 == 0 ? static_cast<uint32_t>((x * 2654435761u + (y / 7) * 40503u) & 0x00FFFFFFu) : 0x00FFFFFFu;
  return pixels;
}

// A 32-bpp DIB section of rows top-down or bottom-up in memory.
HBITMAP BandBitmap(int w, int h, bool bottomUp, uint32_t*& bits)
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // The sign of the height chooses the row order in memory: positive puts the bottom row first.
  info.bmiHeader.biHeight = bottomUp ? h : -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  // The pixels belong to the bitmap, so the caller may use this pointer only until it deletes the
  // handle.
  bits = static_cast<uint32_t*>(p);
  return b;
}

// A picture written a band at a time reads back pixel for pixel, whatever
// the band's height (bands cut through runs of like rows and through rows
// of their own; the last one may be short) and the band bitmap's row order.
TEST(Images, PngWrittenInBandsKeepsEveryPixel)
{
  auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  constexpr int w = 301, h = 1100;
  const std::vector<uint32_t> picture = RunsOfRows(w, h);
  struct Case {
    int bandRows;
    bool bottomUp;
  };
  // 7 matches the length of the runs and the others cut through them. 10 divides 1100 evenly,
  // while 256 leaves a last band of 76 rows, 300 one of 200 and 1024 one of 76. The last case
  // passes the whole picture as a single band. The band height is also part of the file name, so
  // no case reads another's file.
  for (const Case c : {Case{1, false}, Case{7, false}, Case{10, true}, Case{256, false}, Case{300, true},
                       Case{1024, false}, Case{h, false}}) {
    uint32_t* bits = nullptr;
    HBITMAP band = BandBitmap(w, c.bandRows, c.bottomUp, bits);
    ASSERT_NE(band, nullptr);
    const auto path = (dir / ("bands-" + std::to_string(c.bandRows) + ".png")).string();
    win::gdi::PngBandWriter png;
    // The full height is announced here, before any row arrives, and the bands below must add up
    // to exactly that.
    ASSERT_TRUE(png.Open(path.c_str(), w, h));
    for (int top = 0; top < h; top += c.bandRows) {
      // Keeps the last band from running past the picture: with 300 rows a band, top = 900 leaves
      // 200.
      const int rows = std::min(c.bandRows, h - top);
      // What the rows below the band's last one hold must not matter.
      std::fill(bits, bits + static_cast<size_t>(w) * c.bandRows, 0x00123456u);
      for (int y = 0; y < rows; ++y) {
        // The top row of a bottom-up bitmap is the last in memory. For the short band of 200 rows
        // in a 300-row bitmap, rows 0 to 199 go to memory rows 299 down to 100, and the filler
        // stays in 99 to 0.
        const int at = c.bottomUp ? c.bandRows - 1 - y : y;
        std::copy_n(picture.data() + static_cast<size_t>(top + y) * w, w, bits + static_cast<size_t>(at) * w);
      }
      ASSERT_TRUE(png.Append(band, rows)) << c.bandRows << " rows from row " << top;
    }
    ASSERT_TRUE(png.Close()) << c.bandRows;
    EXPECT_TRUE(ImageDataIsWhole(path, w, h)) << c.bandRows;
    HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
    ASSERT_NE(loaded, nullptr) << c.bandRows;
    EXPECT_EQ(PixelsOf(loaded, w, h), picture) << c.bandRows << " rows a band";
    DeleteObject(loaded);
    DeleteObject(band);
  }
  // Code that steps through a picture by this height would never advance if it were 0.
  EXPECT_GE(win::gdi::PngBandWriter::BandRows(), 1);
  std::filesystem::remove_all(dir);
}

// Runs of rows like the one above of every length around the ones the
// encoder keeps ready (4, 16, 64 and sums of them), one ending the
// picture, read back pixel for pixel from a whole picture and from one
// written in bands that cut through the runs.
TEST(Images, PngKeepsEveryPixelOfLongRunsOfLikeRows)
{
  auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  constexpr int w = 97;
  std::vector<uint32_t> picture;
  // Adds one row whose pixels depend on the seed. Seeds go up by one with each run, so a new row
  // doesn't simply continue the run before it.
  auto rowOfItsOwn = [&](uint32_t seed) {
    for (int x = 0; x < w; ++x)
      picture.push_back(static_cast<uint32_t>((x * 2654435761u + seed * 40503u) & 0x00FFFFFFu));
  };
  auto likeTheRowAbove = [&](int rows) {
    for (int r = 0; r < rows; ++r)
      picture.insert(picture.end(), picture.end() - w, picture.end());
  };
  uint32_t seed = 1;
  // 20 is 16 + 4, 84 is 64 + 16 + 4, and 85 is one more. The 0 puts two differing rows next to
  // each other, and the final 1000 runs to the last row. The 18 rows of their own and 1577 repeats
  // make h = 1595.
  for (int run : {1, 2, 3, 4, 5, 15, 16, 17, 20, 63, 64, 65, 84, 85, 130, 0, 3, 1000})
    rowOfItsOwn(seed++), likeTheRowAbove(run);
  const int h = static_cast<int>(picture.size() / w);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP whole = CreateCompatibleBitmap(dc, w, h);
  SetBitmapBits(whole, w * h * 4, picture.data());
  const auto path = (dir / "runs.png").string();
  ASSERT_TRUE(win::gdi::SaveBitmapToHost(whole, path.c_str(), win::gdi::ImageFormat::Png));
  EXPECT_TRUE(ImageDataIsWhole(path, w, h)) << "whole";
  HBITMAP loaded = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PixelsOf(loaded, w, h), picture) << "whole";
  DeleteObject(loaded);

  // Runs of 63 rows and more can't fit into a band of 50, so they continue across at least one
  // border. The last band has 45 rows.
  constexpr int bandRows = 50;
  uint32_t* bits = nullptr;
  HBITMAP band = BandBitmap(w, bandRows, false, bits);
  win::gdi::PngBandWriter png;
  // Reuses the path of the first file, so the checks after Close see only what the band writer put
  // there.
  ASSERT_TRUE(png.Open(path.c_str(), w, h));
  for (int top = 0; top < h; top += bandRows) {
    const int rows = std::min(bandRows, h - top);
    std::copy_n(picture.data() + static_cast<size_t>(top) * w, static_cast<size_t>(rows) * w, bits);
    ASSERT_TRUE(png.Append(band, rows));
  }
  ASSERT_TRUE(png.Close());
  EXPECT_TRUE(ImageDataIsWhole(path, w, h)) << "in bands";
  loaded = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PixelsOf(loaded, w, h), picture) << "in bands";
  DeleteObject(loaded);
  DeleteObject(band);
  DeleteObject(whole);
  DeleteDC(dc);
  std::filesystem::remove_all(dir);
}

// Bands that do not fit are refused with the reason, and a picture that
// does not get all its rows leaves no file.
TEST(Images, PngWrittenInBandsRefusesWhatDoesNotFit)
{
  auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  uint32_t* bits = nullptr;
  // Only the sizes of these bitmaps count. Both calls set bits, which ends up pointing at the
  // narrow one and isn't read.
  HBITMAP band = BandBitmap(40, 10, false, bits);
  HBITMAP narrow = BandBitmap(39, 10, false, bits);
  const auto path = (dir / "p.png").string();
  {
    win::gdi::PngBandWriter png;
    // Without Open the writer has no picture size to measure a band against, so it must refuse.
    EXPECT_FALSE(png.Append(band, 5)) << "before Open";
    EXPECT_FALSE(png.Open(path.c_str(), 0, 25));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The folder "no" doesn't exist, and the writer reports that instead of creating it.
    EXPECT_FALSE(png.Open((dir / "no" / "p.png").string().c_str(), 40, 25));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The same writer is used after two failed calls, so a failed Open must leave it able to start
    // afresh.
    ASSERT_TRUE(png.Open(path.c_str(), 40, 25));
    struct Refusal {
      const char* what;
      HBITMAP bitmap;
      int rows;
      DWORD error;
    };
    for (const Refusal r : {Refusal{"another width", narrow, 5, ERROR_INVALID_PARAMETER},
                            Refusal{"more rows than the bitmap", band, 11, ERROR_INVALID_PARAMETER},
                            Refusal{"no rows", band, 0, ERROR_INVALID_PARAMETER},
                            Refusal{"no bitmap", nullptr, 5, ERROR_INVALID_HANDLE}}) {
      // Clears the error of the previous call, so the value compared below must have been set by
      // this Append.
      SetLastError(0);
      EXPECT_FALSE(png.Append(r.bitmap, r.rows)) << r.what;
      EXPECT_EQ(GetLastError(), r.error) << r.what;
    }
    // The refusals above must not have counted any rows: 10 and 10 still fit into 25 and leave 5,
    // which is why 6 is one too many.
    EXPECT_TRUE(png.Append(band, 10));
    EXPECT_TRUE(png.Append(band, 10));
    EXPECT_FALSE(png.Append(band, 6)) << "more rows than are left";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // 20 of 25 rows have arrived. Close reports the failure and also removes the unfinished file.
    EXPECT_FALSE(png.Close()) << "five rows missing";
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    win::gdi::PngBandWriter png;
    // This writer goes out of scope with 10 of 25 rows and without Close, which leaves the
    // clean-up to its destructor. The check on the path therefore has to follow the closing brace.
    ASSERT_TRUE(png.Open(path.c_str(), 40, 25));
    EXPECT_TRUE(png.Append(band, 10));
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a writer gone before its last row";
  DeleteObject(band);
  DeleteObject(narrow);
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
    // Tries each length from 0 to one byte short of the file. Either result is accepted, since
    // some cuts may still hold enough to decode; the loop only asks that the loader returns.
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      HBITMAP h = win::gdi::LoadImageMemory(cut.data(), cut.size());
      if (h)
        DeleteObject(h);
    }
    // A BMP holds its pixels without a compressed stream or end marker, so even one lost byte is a
    // definite loss and must give null. For the other formats the test makes no such demand.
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
  // Has the BMP signature, so it gets past a check of the first two bytes, but its 18 bytes are
  // too few for the headers that should follow.
  const unsigned char junk[] = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(win::gdi::LoadImageMemory(junk, sizeof junk), nullptr);
  // The segment announces 0x10 = 16 bytes, but the data stops after four of them.
  const unsigned char badJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'};
  EXPECT_EQ(win::gdi::LoadImageMemory(badJpeg, sizeof badJpeg), nullptr);
  EXPECT_EQ(win::gdi::LoadImageFromHost("/nonexistent/file.png"), nullptr);
}

// A picture with what the trace views draw, written where a person can
// open it: build/artifacts/gdi_sample.png.
TEST(Images, SamplePicture)
{
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  // Without the variable the picture goes into a fresh temporary folder. Neither folder is removed
  // afterwards, as the file is meant to be looked at.
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts" : TempDir();
  std::filesystem::create_directories(dir);
  Canvas c(320, 200, 0x00FFFFFF);
  HDC dc = c.dc;
  // Grid in dotted grey, axes solid.
  HPEN grid = CreatePen(PS_DOT, 1, RGB(160, 160, 160));
  SelectObject(dc, grid);
  // Keeps the gaps of the dotted and dashed pens, and the space around the letters, from being
  // filled with the background colour.
  SetBkMode(dc, TRANSPARENT);
  for (int x = 40; x < 320; x += 40) {
    MoveToEx(dc, x, 10, nullptr);
    LineTo(dc, x, 170);
  }
  // Lines fall at 10, 42, 74, 106 and 138. The next would be 170, where the axis is drawn.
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
    // Drops one pixel every three columns, with a ripple of -2 to 2 and a jump of 30 pixels
    // upwards for x from 151 to 155. At x = 153 this is 30 + 37 - 30 + 1 - 2 = 36.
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
  // A negative height asks for the height of the characters rather than of the whole line cell.
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  // Copies the six letters without a terminator, which is already there because lf was zeroed.
  std::copy_n(u"Tahoma", 6, lf.lfFaceName);
  HFONT title = CreateFontIndirect(&lf);
  SelectObject(dc, title);
  SetTextColor(dc, RGB(0, 0, 0));
  // TextOut takes the length from the last argument, not from a terminator, so 31 must be changed
  // together with the text.
  TextOut(dc, 50, 175, u"Distance, km  0.000 1.250 2.500", 31);
  lf.lfWeight = FW_NORMAL;
  // The angle is in tenths of a degree, anticlockwise: 900 turns the label by 90 degrees so that
  // it reads upwards from its start point.
  lf.lfEscapement = 900;
  HFONT rotated = CreateFontIndirect(&lf);
  SelectObject(dc, rotated);
  TextOut(dc, 8, 140, u"Level, dB", 9);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // An XOR marker, drawn twice at the first place (erased) and once at the second.
  HPEN marker = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  SelectObject(dc, marker);
  SetROP2(dc, R2_XORPEN);
  // Taken before the first marker line, so the comparison shows that the second line has undone
  // the first over the grid, trace and text it crosses.
  std::vector<uint32_t> before = c.Pixels();
  for (int i = 0; i < 2; ++i) {
    MoveToEx(dc, 100, 10, nullptr);
    LineTo(dc, 100, 170);
  }
  EXPECT_EQ(c.Pixels(), before);
  MoveToEx(dc, 153, 10, nullptr);
  LineTo(dc, 153, 170);
  // Back to plain drawing, or later pen output would still be XORed into the picture.
  SetROP2(dc, R2_COPYPEN);
  RECT focus{140, 20, 170, 50};
  DrawFocusRect(dc, &focus);
  // The marker pen is the last of these objects still selected. The other pens were replaced by
  // the next one and the fonts by the stock font, so the loop below can delete them.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(grid), static_cast<HGDIOBJ>(axis), static_cast<HGDIOBJ>(trace), static_cast<HGDIOBJ>(dash),
        static_cast<HGDIOBJ>(marker), static_cast<HGDIOBJ>(title), static_cast<HGDIOBJ>(rotated)})
    DeleteObject(o);
  auto path = (dir / "gdi_sample.png").string();
  ASSERT_TRUE(win::gdi::SaveDCToHost(dc, path.c_str()));
  HBITMAP back = win::gdi::LoadImageFromHost(path.c_str());
  ASSERT_NE(back, nullptr);
  // Clears the top byte of the expected pixels as PixelsOf does for the loaded ones, so only
  // colour is compared.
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
  // A null instance means the running program's own resources, so this test depends on bitmap 1
  // being linked into the test program.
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
  // The size 0 by 0 without LR_DEFAULTSIZE keeps the size stored in the resource. The result is a
  // bitmap handle, so it is freed with DeleteObject.
  HANDLE viaImage = LoadImage(nullptr, MAKEINTRESOURCE(1), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
  EXPECT_NE(viaImage, nullptr);
  DeleteObject(viaImage);
}

}  // namespace

namespace {

TEST(Printing, PagesOfAJobAreWrittenAsPng)
{
  auto dir = TempDir();
  // The setting takes no DC and so isn't bound to this job. It is set before the printer is opened
  // and put back with null below, so later tests don't print into a folder that is gone.
  win::gdi::SetPrintSpoolFolder(dir.string().c_str());
  DEVMODE mode{};
  mode.dmSize = sizeof mode;
  // Names the members that are filled in; the rest of the structure is left zeroed.
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_YRESOLUTION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmYResolution = 100;
  HDC printer = CreateDC(u"WINSPOOL", u"Simulated Printer", nullptr, &mode);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 100);
  // Landscape makes the long side the width. 297 / 25.4 * 100 = 1169.3 gives 1169, and 210 / 25.4
  // * 100 = 826.8 gives 827, both rounded to the nearest pixel.
  EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 1169);  // 297 mm at 100 dpi
  EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 827);
  EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), 297);
  EXPECT_EQ(StartPage(printer), SP_ERROR);  // no document yet
  DOCINFO info{sizeof(DOCINFO), u"Trace report", nullptr, nullptr, 0};
  // The job number is kept because it names the subfolder the pages are written to.
  int job = StartDoc(printer, &info);
  ASSERT_GT(job, 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(printer), 0);
    RECT r{10, 10, 110, 60};
    FillRect(printer, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(printer), 0);
  }
  ASSERT_GT(EndDoc(printer), 0);
  // The first call has closed the document, so there is none left to end.
  EXPECT_EQ(EndDoc(printer), SP_ERROR);
  DeleteDC(printer);
  win::gdi::SetPrintSpoolFolder(nullptr);
  // File names count pages from 1, unlike the drawing loop above.
  for (int page = 1; page <= 2; ++page) {
    auto path = (dir / std::to_string(job) / ("page-" + std::to_string(page) + ".png")).string();
    HBITMAP b = win::gdi::LoadImageFromHost(path.c_str());
    ASSERT_NE(b, nullptr) << path;
    std::vector<uint32_t> px = PixelsOf(b, 1169, 827);
    // (20, 20) lies inside the rectangle filled from 10 to 109 across and 10 to 59 down. (200,
    // 100) lies outside it and must show white paper, also on the second page.
    EXPECT_EQ(px[20 * 1169 + 20], 0u);
    EXPECT_EQ(px[100 * 1169 + 200], 0x00FFFFFFu);
    DeleteObject(b);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
