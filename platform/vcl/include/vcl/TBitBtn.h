// A push button with a glyph beside its caption, drawn by the library. A
// stock Kind brings its caption, glyph, modal result and Default/Cancel
// (bkClose closes the form, bkHelp shows the help context). A glyph
// strip's width that is a whole multiple of its height sets NumGlyphs.
#pragma once

#include <memory>

#include "vcl/ButtonTypes.h"
#include "vcl/TBitmap.h"
#include "vcl/TButton.h"
#include "vcl/TCanvas.h"

namespace vcl {

class TBitBtn : public TButton {
public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  // Owned by the button; a change shows at once (and makes Kind bkCustom).
  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  TBitBtnKind Kind() const;
  void SetKind(TBitBtnKind Value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  // -1: glyph and caption centred together.
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  // Between glyph and caption; -1: the caption centred in the room left.
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs Value);

  void Click() override;
  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault) override;
  virtual void DrawItem(const DRAWITEMSTRUCT& Item);

private:
  void GlyphChanged();

  std::unique_ptr<TBitmap> glyph_;
  TCanvas canvas_;
  TBitBtnKind kind_ = bkCustom;
  bool modifiedGlyph_ = false;
  bool settingKind_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  TNumGlyphs numGlyphs_ = 1;
};

}  // namespace vcl
