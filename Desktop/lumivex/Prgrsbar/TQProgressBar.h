// A panel that paints its own progress bar with the position written across
// it, the text inverted over the part done and the part left.
#pragma once

#include <vcl.h>

class TQProgressBar : public TCustomPanel {
public:
  explicit TQProgressBar(TComponent* AOwner);
  ~TQProgressBar() override;

  int Max() const { return max_; }
  void SetMax(int value);
  int Min() const { return min_; }
  void SetMin(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  TColor clrBackground() const { return background_; }
  void SetclrBackground(TColor value);
  TColor clrForeground() const { return foreground_; }
  void SetclrForeground(TColor value);
  TColor clrText() const { return text_; }
  void SetclrText(TColor value);
  bool ShowText() const { return showText_; }
  void SetShowText(bool value);
  UnicodeString TextMask() const { return textMask_; }
  void SetTextMask(const UnicodeString& value);

  // Width of the part done in a bar w pixels wide: w x Position / (Max -
  // Min), held to 0..w; with Max not above Min the bar is full from Max on.
  static int FilledWidth(int w, int position, int min, int max);
  // The mask with %d as the position and %% as a percent sign; any other
  // conversion is written as it stands. At most 254 characters.
  static UnicodeString FormatText(const UnicodeString& mask, int position);

protected:
  void Paint() override;

private:
  int max_ = 100;
  int min_ = 0;
  int position_ = 10;
  TColor background_ = clBtnFace;
  TColor foreground_ = clBlue;
  TColor text_ = clWhite;
  bool showText_ = true;
  UnicodeString textMask_;
  std::unique_ptr<TBitmap> TextBitmap;
};
