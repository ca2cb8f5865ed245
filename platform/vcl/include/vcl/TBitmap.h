// A bitmap with a canvas: 32-bit pixels in a DIB section, drawn through a
// memory DC that its canvas owns. PixelFormat is the depth of the BMP files
// it writes (pf24bit, pf32bit; pfDevice writes 24 bits).
#pragma once

#include <cstdint>
#include <memory>

#include "vcl/TCanvas.h"
#include "vcl/TGraphic.h"

namespace vcl {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int width) override { SetSize(width, height_); }
  void SetHeight(int height) override { SetSize(width_, height); }
  // Keeps the pixels that stay inside; new ones are white.
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format);

  TCanvas* Canvas();
  HBITMAP Handle();
  // Takes ownership of a bitmap (converted to 32-bit pixels).
  void SetHandle(HBITMAP bitmap);
  HBITMAP ReleaseHandle();  // the caller owns the result; the bitmap is then empty
  // 0x00RRGGBB pixels top-down, Width() per row (null when empty).
  uint32_t* Bits() { return bits_; }
  const uint32_t* Bits() const { return bits_; }

  // tmAuto: the colour of the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode = tmAuto;

  // BMP, or PNG/JPEG/GIF content, recognised by its bytes.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;  // BMP
  void LoadFromResourceName(HINSTANCE instance, const UnicodeString& name) override;
  void LoadFromResourceID(HINSTANCE instance, int id) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* Source) override;
  void Dormant() {}
  void FreeImage() {}

private:
  class BitmapCanvas;
  void Adopt(HBITMAP bitmap);
  void Release();

  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  TColor transparentColor_ = clDefault;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vcl
