/*
 * Paints a two-colour bar and combines the position text with it by exclusive or. The setters only
 * store a value and ask for a repaint; Paint then works out the filled width and the text afresh
 * from the stored fields.
 */
#include "TQProgressBar.h"

#include <algorithm>

namespace {

constexpr int MaxTextLength = 254;

}  // namespace

TQProgressBar::TQProgressBar(TComponent* AOwner) : TCustomPanel(AOwner), TextBitmap(std::make_unique<TBitmap>())
{
  SetAlign(alNone);
  SetBevelInner(bvLowered);
  SetCaption(u"");
  SetColor(clBtnFace);
  // Paint lays down the bar and then the text over it; buffering keeps these steps from showing as
  // flicker.
  DoubleBuffered = true;
}

TQProgressBar::~TQProgressBar() = default;

// Limits and position are not checked against each other, so they may be set in any order;
// FilledWidth copes with what results.
void TQProgressBar::SetMax(int value)
{
  max_ = value;
  Invalidate();
}

void TQProgressBar::SetMin(int value)
{
  min_ = value;
  Invalidate();
}

void TQProgressBar::SetPosition(int value)
{
  position_ = value;
  Invalidate();
}

void TQProgressBar::SetclrBackground(TColor value)
{
  background_ = value;
  Invalidate();
}

void TQProgressBar::SetclrForeground(TColor value)
{
  foreground_ = value;
  Invalidate();
}

void TQProgressBar::SetclrText(TColor value)
{
  text_ = value;
  Invalidate();
}

void TQProgressBar::SetShowText(bool value)
{
  showText_ = value;
  Invalidate();
}

void TQProgressBar::SetTextMask(const UnicodeString& value)
{
  textMask_ = value;
  Invalidate();
}

int TQProgressBar::FilledWidth(int w, int position, int min, int max)
{
  if (max <= min)
    return position >= max ? w : 0;
  // Multiplied in 64 bits before dividing, so large positions don't overflow: 200 pixels at
  // position 10 of 0 to 100 gives 2000 / 100 = 20.
  const long long filled = static_cast<long long>(w) * position / (static_cast<long long>(max) - min);
  return static_cast<int>(std::clamp<long long>(filled, 0, w));
}

UnicodeString TQProgressBar::FormatText(const UnicodeString& mask, int position)
{
  const std::u16string format = mask.IsEmpty() ? std::u16string(u"%d") : mask.u16();
  const std::u16string number = UnicodeString(IntToStr(position)).u16();
  std::u16string out;
  // Pairs are taken from left to right: "%d%%" at 40 gives "40%", while "%%d" gives "%d". A lone
  // final '%' is copied.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      out += number;
      ++i;
    } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else {
      out += format[i];
    }
  }
  if (out.size() > MaxTextLength)
    out.resize(MaxTextLength);
  return UnicodeString(out);
}

void TQProgressBar::Paint()
{
  const int w = ClientWidth();
  const int h = ClientHeight();
  TextBitmap->SetSize(w, h);
  TCanvas* canvas = Canvas();
  canvas->CopyMode = cmSrcCopy;
  const int done = FilledWidth(w, position_, min_, max_);
  canvas->Brush()->SetColor(foreground_);
  canvas->FillRect(Rect(0, 0, done, h));
  canvas->Brush()->SetColor(background_);
  canvas->FillRect(Rect(done, 0, w, h));
  if (!showText_)
    return;
  // Exclusive or with black changes nothing, so only the text pixels alter the bar: white text
  // over blue shows yellow.
  canvas->CopyMode = cmSrcInvert;
  const UnicodeString text = FormatText(textMask_, position_);
  TCanvas* bits = TextBitmap->Canvas();
  bits->Font()->Assign(Font());
  const int tw = bits->TextWidth(text);
  const int th = bits->TextHeight(text);
  bits->Brush()->SetColor(clBlack);
  // The bitmap outlives each paint, so the earlier text must be blacked out.
  bits->FillRect(Rect(0, 0, w, h));
  // Set after Assign, which would otherwise put the panel font's colour back.
  bits->Font()->SetColor(text_);
  bits->TextOut((w - tw) / 2, (h - th) / 2, text);
  canvas->Draw(0, 0, TextBitmap.get());
  canvas->CopyMode = cmSrcCopy;
}
