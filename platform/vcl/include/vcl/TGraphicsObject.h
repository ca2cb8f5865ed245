// Pens, brushes and fonts: plain state with a lazily made GDI object.
// A canvas selects Handle() before it draws, so changing a property of its
// pen takes effect at the next drawing call. The object owns its handle.
#pragma once

#include "vcl/Set.h"
#include "vcl/TColor.h"
#include "vcl/TObject.h"

namespace vcl {

class TGraphicsObject : public TPersistent {
public:
  ~TGraphicsObject() override;
  TNotifyEvent OnChange;

protected:
  void Changed();              // drops the handle and tells OnChange
  void Adopt(HGDIOBJ handle);  // owns it from now on, tells OnChange
  HGDIOBJ handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};
// The ROP2 code of a pen mode.
int PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);
  HPEN Handle();
  // Takes ownership of a pen; the properties are read from it.
  void SetHandle(HPEN pen);
  void Assign(TPersistent* Source) override;

private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  HBRUSH Handle();
  // Takes ownership of a brush; the properties are read from it.
  void SetHandle(HBRUSH brush);
  void Assign(TPersistent* Source) override;

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// Size is in points, Height in pixels (negative: character height without
// internal leading); each is derived from the other at PixelsPerInch.
// Orientation is in tenths of a degree, counter-clockwise.
class TFont : public TGraphicsObject {
public:
  const UnicodeString& Name() const { return name_; }
  void SetName(const UnicodeString& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int height);
  TColor Color() const { return color_; }
  void SetColor(TColor color);  // the text colour: no new handle
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  uint8_t Charset() const { return charset_; }
  void SetCharset(uint8_t charset);
  int Orientation() const { return orientation_; }
  void SetOrientation(int tenthsOfDegree);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  int PixelsPerInch = 96;
  HFONT Handle();
  // Takes ownership of a font and draws with it as it is (its width and
  // quality too) until a property changes; the properties are read from it.
  void SetHandle(HFONT font);
  void Assign(TPersistent* Source) override;

private:
  UnicodeString name_ = u"Tahoma";
  int height_ = -11;  // 8 points at 96 dots per inch
  TColor color_ = clWindowText;
  TFontStyles style_;
  uint8_t charset_ = DEFAULT_CHARSET;
  int orientation_ = 0;
  TFontPitch pitch_ = fpDefault;
};

}  // namespace vcl
