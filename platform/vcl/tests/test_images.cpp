// Image classes: BMP, PNG, JPEG and GIF load-save round trips, TPicture and
// the clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "vcl_print.h"

#include <cstdlib>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// A picture with flat areas, a gradient and an edge, as drawn on a bitmap.
void Scene(TBitmap& b, int w = 40, int h = 30)
{
  b.SetSize(w, h);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, w, h));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, w / 2, h / 2));
  c->Pen()->SetColor(clRed);
  c->MoveTo(0, h - 2);
  c->LineTo(w, h - 2);
  for (int x = 0; x < w; ++x)
    c->SetPixels(x, h / 2, static_cast<TColor>(RGB(x * 6, 255 - x * 6, 128)));
}

uint32_t Rgb(const TBitmap& b, int x, int y) { return b.Bits()[static_cast<size_t>(y) * b.Width() + x] & 0xFFFFFF; }

bool SamePixels(const TBitmap& a, const TBitmap& b, int tolerance = 0)
{
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int s = 0; s < 24; s += 8) {
        int d = static_cast<int>((Rgb(a, x, y) >> s) & 0xFF) - static_cast<int>((Rgb(b, x, y) >> s) & 0xFF);
        if (std::abs(d) > tolerance)
          return false;
      }
  return true;
}

}  // namespace

TEST(TBitmap, BmpRoundTripAt24And32Bits)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclimg");
  std::filesystem::create_directories(machine.Root() / "C");
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    TBitmap b;
    Scene(b, 13, 7);  // odd width: rows are padded
    b.SetPixelFormat(pf);
    b.SaveToFile(u"C:\\scene.bmp");
    TBitmap back;
    back.LoadFromFile(u"C:\\scene.bmp");
    EXPECT_TRUE(SamePixels(b, back)) << "format " << pf;
  }
  TBitmap bad;
  machine.Write("C/bad.bmp", "BM not really");
  EXPECT_THROW(bad.LoadFromFile(u"C:\\bad.bmp"), EInvalidGraphic);
  EXPECT_TRUE(bad.Empty());
}

TEST(TBitmap, SetSizeKeepsPixelsAndAssignCopies)
{
  TBitmap b;
  Scene(b);
  const uint32_t corner = Rgb(b, 1, 1);
  b.SetSize(60, 10);
  EXPECT_EQ(Rgb(b, 1, 1), corner);
  EXPECT_EQ(Rgb(b, 55, 5), 0xFFFFFFu);
  b.Canvas()->Pen()->SetColor(clBlack);  // the canvas draws on the new pixels
  b.Canvas()->MoveTo(50, 0);
  b.Canvas()->LineTo(50, 10);
  EXPECT_EQ(Rgb(b, 50, 5), 0u);
  TBitmap copy;
  copy.Assign(&b);
  EXPECT_TRUE(SamePixels(b, copy));
  copy.Canvas()->SetPixels(0, 0, clRed);
  EXPECT_NE(Rgb(b, 0, 0), Rgb(copy, 0, 0));
}

TEST(TPngImage, RoundTripKeepsPixelsAndAlpha)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclimg");
  std::filesystem::create_directories(machine.Root() / "C");
  TBitmap b;
  Scene(b);
  TPngImage png;
  png.Assign(&b);
  EXPECT_FALSE(png.HasAlpha());
  png.SaveToFile(u"C:\\a.png");
  TPngImage back;
  back.LoadFromFile(u"C:\\a.png");
  EXPECT_FALSE(back.HasAlpha());
  EXPECT_TRUE(SamePixels(b, *back.Bitmap()));

  // Half-transparent pixels survive a save and load.
  TBitmap alpha;
  alpha.SetSize(4, 1);
  alpha.SetPixelFormat(pf32bit);
  uint32_t px[4] = {0xFF0000FFu, 0x80000080u, 0x00000000u, 0x40404040u};  // premultiplied
  std::copy(px, px + 4, alpha.Bits());
  TPngImage a;
  a.Assign(&alpha);
  EXPECT_TRUE(a.HasAlpha());
  TMemoryStream m;
  a.SaveToStream(&m);
  m.SetPosition(0);
  TPngImage a2;
  a2.LoadFromStream(&m);
  EXPECT_TRUE(a2.HasAlpha());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(a2.Bitmap()->Bits()[i], px[i]) << i;

  // Drawn over red, a half-transparent blue pixel mixes.
  TBitmap under;
  under.SetSize(4, 1);
  under.Canvas()->Brush()->SetColor(clRed);
  under.Canvas()->FillRect(Rect(0, 0, 4, 1));
  under.Canvas()->Draw(0, 0, &a2);
  EXPECT_EQ(Rgb(under, 0, 0), 0x0000FFu);
  EXPECT_EQ(Rgb(under, 2, 0), 0xFF0000u);
  uint32_t mixed = Rgb(under, 1, 0);
  EXPECT_NEAR(static_cast<int>(mixed >> 16), 127, 2);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);

  machine.Write("C/fake.png", "\x89PNG but broken");
  EXPECT_THROW(back.LoadFromFile(u"C:\\fake.png"), EInvalidGraphic);
  TMemoryStream notPng;
  b.SaveToStream(&notPng);  // a BMP
  notPng.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(&notPng), EInvalidGraphic);
}

TEST(TJPEGImage, RoundTripIsCloseAndQualityMatters)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclimg");
  std::filesystem::create_directories(machine.Root() / "C");
  TBitmap b;
  Scene(b, 64, 48);
  TJPEGImage jpg;
  jpg.Assign(&b);
  jpg.CompressionQuality = 95;
  jpg.SaveToFile(u"C:\\a.jpg");
  TJPEGImage back;
  back.LoadFromFile(u"C:\\a.jpg");
  ASSERT_EQ(back.Width(), 64);
  // Flat areas away from the edges come back nearly exact.
  EXPECT_NEAR(static_cast<int>(Rgb(*back.Bitmap(), 5, 5) >> 16), 0, 8);
  EXPECT_NEAR(static_cast<int>(Rgb(*back.Bitmap(), 5, 5) & 0xFF), 255, 8);
  EXPECT_NEAR(static_cast<int>(Rgb(*back.Bitmap(), 50, 8) & 0xFF), 255, 8);

  TMemoryStream small, large;
  jpg.CompressionQuality = 10;
  jpg.SaveToStream(&small);
  jpg.CompressionQuality = 100;
  jpg.SaveToStream(&large);
  EXPECT_LT(small.Size(), large.Size());
  TBitmap fromJpeg;
  fromJpeg.Assign(&back);
  EXPECT_EQ(fromJpeg.Width(), 64);
  EXPECT_THROW(TJPEGImage().SaveToStream(&small), EInvalidGraphicOperation);
}

TEST(TGIFImage, SingleFrameRoundTripIsExact)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclimg");
  std::filesystem::create_directories(machine.Root() / "C");
  TBitmap b;
  Scene(b);
  TGIFImage gif;
  gif.Assign(&b);
  ASSERT_EQ(gif.FrameCount(), 1);
  gif.SaveToFile(u"C:\\a.gif");
  TGIFImage back;
  back.LoadFromFile(u"C:\\a.gif");
  ASSERT_EQ(back.FrameCount(), 1);
  EXPECT_TRUE(SamePixels(b, *back.Frame(0)));
  // The drawing stand-in's own reader agrees with our encoder.
  TBitmap viaGdi;
  viaGdi.LoadFromFile(u"C:\\a.gif");
  EXPECT_TRUE(SamePixels(b, viaGdi));
}

TEST(TGIFImage, ManyColoursAndLongDataStillDecode)
{
  // Noise of more than 256 colours: reduced to the fixed palette, and long
  // enough to fill the LZW table several times.
  TBitmap b;
  b.SetSize(200, 150);
  uint32_t seed = 1;
  for (size_t i = 0; i < 200u * 150u; ++i) {
    seed = seed * 1103515245u + 12345u;
    b.Bits()[i] = (seed >> 8) & 0xFFFFFF;
  }
  TGIFImage gif;
  gif.Assign(&b);
  TMemoryStream m;
  gif.SaveToStream(&m);
  m.SetPosition(0);
  TGIFImage back;
  back.LoadFromStream(&m);
  ASSERT_EQ(back.FrameCount(), 1);
  EXPECT_TRUE(SamePixels(b, *back.Frame(0), 26));  // within half a palette step
  m.SetPosition(0);
  TBitmap viaGdi;
  viaGdi.LoadFromStream(&m);
  EXPECT_TRUE(SamePixels(*back.Frame(0), viaGdi));
}

TEST(TGIFImage, AnimationFramesDelaysAndLoop)
{
  TGIFImage gif;
  for (int i = 0; i < 3; ++i) {
    TBitmap f;
    f.SetSize(10, 10);
    f.Canvas()->Brush()->SetColor(i == 0 ? clRed : i == 1 ? clLime : clBlue);
    f.Canvas()->FillRect(Rect(0, 0, 10, 10));
    f.Canvas()->SetPixels(i, i, clBlack);
    gif.AddFrame(&f, 100 * (i + 1));
  }
  gif.AnimationLoop = 2;
  TMemoryStream m;
  gif.SaveToStream(&m);
  m.SetPosition(0);
  TGIFImage back;
  back.LoadFromStream(&m);
  ASSERT_EQ(back.FrameCount(), 3);
  EXPECT_EQ(back.FrameDelay(1), 200);
  EXPECT_EQ(back.AnimationLoop, 2);
  EXPECT_EQ(Rgb(*back.Frame(1), 5, 5), 0x00FF00u);
  EXPECT_EQ(Rgb(*back.Frame(2), 2, 2), 0u);
  // Two loops through three frames, then it stops.
  int steps = 0;
  while (back.AdvanceFrame())
    ++steps;
  EXPECT_EQ(steps, 5);
  back.AnimationLoop = 0;
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(back.AdvanceFrame());
}

TEST(TGIFImage, HandMadeFileWithTransparencyAndDisposal)
{
  // 2x1 screen, global table (black, white, red, green); frame 1 paints both
  // pixels red and is restored to background; frame 2 paints only pixel 1
  // green with index 0 transparent.
  const uint8_t file[] = {
      'G',    'I',  'F',  '8',
      '9',    'a',  2,    0,
      1,      0,    0x81, 0,
      0,      0,    0,    0,
      255,    255,  255,  255,
      0,      0,    0,    255,
      0,      0x21, 0xF9, 4,
      2 << 2, 10,   0,    0,
      0,  // disposal 2, 100 ms
      0x2C,   0,    0,    0,
      0,      2,    0,    1,
      0,      0,    2,    2,
      0x94,   0x0A, 0,  // LZW: clear, 2, 2, eoi
      0x21,   0xF9, 4,    (1 << 2) | 1,
      5,      0,    0,    0,  // transparent index 0
      0x2C,   0,    0,    0,
      0,      2,    0,    1,
      0,      0,    2,    2,
      0xC4,   0x0A, 0,  // LZW: clear, 0, 3, eoi
      0x3B,
  };
  TMemoryStream m;
  m.WriteBuffer(file, sizeof file);
  m.SetPosition(0);
  TGIFImage gif;
  gif.LoadFromStream(&m);
  ASSERT_EQ(gif.FrameCount(), 2);
  EXPECT_EQ(gif.Frame(0)->Bits()[0], 0xFFFF0000u);
  EXPECT_EQ(gif.Frame(0)->Bits()[1], 0xFFFF0000u);
  EXPECT_EQ(gif.FrameDelay(0), 100);
  EXPECT_EQ(gif.Frame(1)->Bits()[0], 0u);  // cleared, then left transparent
  EXPECT_EQ(gif.Frame(1)->Bits()[1], 0xFF00FF00u);

  TMemoryStream junk;
  junk.WriteBuffer("GIF89a\x01", 7);
  junk.SetPosition(0);
  EXPECT_THROW(gif.LoadFromStream(&junk), EInvalidGraphic);
  EXPECT_EQ(gif.FrameCount(), 2);  // a failed load keeps the image
}

TEST(TGIFImage, TruncatedFilesFailCleanly)
{
  TBitmap b;
  Scene(b, 20, 12);
  TGIFImage gif;
  gif.AddFrame(&b, 50);
  b.Canvas()->SetPixels(3, 3, clRed);
  gif.AddFrame(&b, 50);
  TMemoryStream m;
  gif.SaveToStream(&m);
  const uint8_t* bytes = static_cast<uint8_t*>(m.Memory());
  for (int64_t n = 0; n < m.Size(); ++n) {
    TMemoryStream part;
    part.WriteBuffer(bytes, static_cast<int32_t>(n));
    part.SetPosition(0);
    TGIFImage g;
    try {
      g.LoadFromStream(&part);
      // What was read before the cut is whole frames of the screen's size.
      ASSERT_GE(g.FrameCount(), 1);
      EXPECT_EQ(g.Frame(0)->Width(), 20);
    } catch (const EInvalidGraphic&) {
      EXPECT_EQ(g.FrameCount(), 0);
    }
  }
}

// Hostile files: each must fail as a damaged picture, never as another
// exception or a leak.
TEST(TGIFImage, AScreenWiderThanABitmapIsADamagedPicture)
{
  // A logical screen of 40000 x 1 (and of 64280 x 16) around a small frame.
  auto gifOfScreen = [](uint16_t w, uint16_t h) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    for (uint16_t v : {w, h}) {
      g.push_back(static_cast<uint8_t>(v));
      g.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Global table of two colours, one 1x1 frame of colour 0 (black), end.
    for (int b : {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B})
      g.push_back(static_cast<uint8_t>(b));
    return g;
  };
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{40000, 1}, {64280, 16}, {1, 40000}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const std::vector<uint8_t> bytes = gifOfScreen(w, h);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.SetPosition(0);
    TGIFImage gif;
    EXPECT_THROW(gif.LoadFromStream(&m), EInvalidGraphic);
    EXPECT_EQ(gif.FrameCount(), 0);
  }
  // The same file with a screen of 300 x 1 is a good picture.
  const std::vector<uint8_t> fine = gifOfScreen(300, 1);
  TMemoryStream m;
  m.WriteBuffer(fine.data(), static_cast<int32_t>(fine.size()));
  m.SetPosition(0);
  TGIFImage gif;
  gif.LoadFromStream(&m);
  EXPECT_EQ(gif.Width(), 300);
  EXPECT_EQ(gif.Frame(0)->Bits()[0], 0xFF000000u);  // the frame, opaque black
  EXPECT_EQ(gif.Frame(0)->Bits()[1], 0u);           // the rest of the screen, transparent
}

TEST(TJPEGImage, ADamagedFileFailsWithoutLeaking)
{
  // Markers in the wrong order after the start of a scan: the library's
  // error exit fires in the middle of decoding.
  static const uint8_t bytes[] = {
      0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03,
      0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0A, 0x07, 0x07, 0x06, 0x08, 0x0C, 0x0A, 0x0C,
      0x0C, 0x0B, 0x0A, 0x0B, 0x0B, 0x0D, 0x0E, 0x12, 0x10, 0x0D, 0x0E, 0x11, 0x0E, 0x0B, 0x0B, 0x10, 0x16, 0x10, 0x11,
      0x13, 0x14, 0x15, 0x15, 0x00, 0x00, 0x00, 0x00, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xFF, 0xDB, 0x00,
      0x43, 0x01, 0x00, 0x00, 0xE4, 0xE5, 0xE6, 0xE7, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xDA, 0x00,
      0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0xFC, 0xEC, 0xD2, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xF9, 0xFA, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0xD2, 0x7C,
      0xFF, 0xFF, 0x47, 0xF7, 0x0B, 0x53, 0xFF, 0xD9, 0x14, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x18, 0x03,
      0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0x00, 0xFA, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
      0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0xD2, 0x7C, 0xFF, 0xFF, 0x47, 0xF7, 0x0B, 0x53, 0xFF, 0xD9,
  };
  TMemoryStream m;
  m.WriteBuffer(bytes, static_cast<int32_t>(sizeof bytes));
  m.SetPosition(0);
  TJPEGImage jpeg;
  EXPECT_THROW(jpeg.LoadFromStream(&m), EInvalidGraphic);
  // Every cut of a good file fails cleanly or decodes as much as it holds.
  TBitmap b;
  Scene(b, 24, 16);
  TJPEGImage good;
  good.Assign(&b);
  TMemoryStream whole;
  good.SaveToStream(&whole);
  const uint8_t* p = static_cast<uint8_t*>(whole.Memory());
  for (int64_t n = 0; n < whole.Size(); n += 7) {
    TMemoryStream part;
    part.WriteBuffer(p, static_cast<int32_t>(n));
    part.SetPosition(0);
    TJPEGImage cut;
    try {
      cut.LoadFromStream(&part);
      EXPECT_EQ(cut.Width(), 24);
    } catch (const EInvalidGraphic&) {}
  }
}

TEST(TPicture, ChoosesTheClassByExtension)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclimg");
  std::filesystem::create_directories(machine.Root() / "C");
  TBitmap b;
  Scene(b);
  TPicture pic;
  pic.SetGraphic(&b);
  for (const char16_t* name : {u"C:\\p.bmp", u"C:\\p.PNG", u"C:\\p.gif", u"C:\\p.jpeg"})
    pic.SaveToFile(name);
  TPicture png;
  png.LoadFromFile(u"C:\\p.PNG");
  EXPECT_NE(dynamic_cast<TPngImage*>(png.Graphic()), nullptr);
  EXPECT_TRUE(SamePixels(b, *png.Bitmap()));
  EXPECT_NE(dynamic_cast<TBitmap*>(png.Graphic()), nullptr);  // Bitmap() replaced it
  TPicture gif;
  gif.LoadFromFile(u"C:\\p.gif");
  EXPECT_NE(dynamic_cast<TGIFImage*>(gif.Graphic()), nullptr);
  TPicture jpg;
  jpg.LoadFromFile(u"C:\\p.jpeg");
  EXPECT_EQ(jpg.Width(), 40);
  try {
    pic.LoadFromFile(u"C:\\p.tiff");
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message, u"Unknown picture file extension (.tiff)");
  }
  EXPECT_EQ(pic.Width(), 40);  // unchanged
}

TEST(TClipboard, HoldsTextOrAPicture)
{
  TClipboard* clip = Clipboard();
  clip->Clear();
  EXPECT_FALSE(clip->HasFormat(CF_TEXT));
  clip->SetAsText(u"Строка");
  EXPECT_TRUE(clip->HasFormat(CF_UNICODETEXT));
  EXPECT_EQ(clip->AsText(), u"Строка");

  TBitmap b;
  Scene(b);
  TPicture pic;
  pic.SetGraphic(&b);
  clip->Assign(&pic);
  EXPECT_TRUE(clip->HasFormat(CF_BITMAP));
  EXPECT_FALSE(clip->HasFormat(CF_TEXT));
  b.Canvas()->SetPixels(0, 0, clLime);  // the clipboard holds its own copy
  TBitmap pasted;
  pasted.Assign(clip);
  EXPECT_EQ(pasted.Width(), 40);
  EXPECT_NE(pasted.Canvas()->Pixels(0, 0), clLime);
  TPicture into;
  into.Assign(clip);
  EXPECT_EQ(into.Height(), 30);
  clip->Clear();
  EXPECT_EQ(clip->GetBitmap(), nullptr);
}
