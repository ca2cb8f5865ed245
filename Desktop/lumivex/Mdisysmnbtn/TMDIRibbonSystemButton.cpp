/*
 * Paints the caption-row buttons and passes their clicks on. The button's kind and a state taken
 * from the mouse and the form's activity pick an element number from the tables, which the ribbon
 * style then draws. The window-list button instead centres a PNG glyph, with the inherited face
 * under it only while the mouse is over it.
 */
#include "TMDIRibbonSystemButton.h"

#include "vcl/TRibbonStyleActionBars.h"

namespace {

constexpr int WindowListGlyphResource = 206;

// Rows: state; columns: kind 0 to 4.
constexpr int Elements[4][5] = {
    {13, 14, 18, 30, 26},
    {13, 17, 21, 33, 29},
    {13, 15, 19, 31, 27},
    {13, 16, 20, 32, 28},
};
constexpr int RestoreElements[4] = {22, 25, 23, 24};

bool RibbonActive(TControl* button)
{
  TWinControl* parent = button->Parent();
  TCustomForm* form = parent != nullptr ? GetParentForm(parent) : nullptr;
  // A button without a parent or form is drawn as if the ribbon were active.
  return form == nullptr || form->Active();
}

}  // namespace

TRibbonCaptionButton::~TRibbonCaptionButton()
{
  if (OnGone)
    OnGone(this);
}

void TRibbonCaptionButton::Click()
{
  TOffice2007Button::Click();
  if (OnSystemClick)
    OnSystemClick(this);
}

TMDIRibbonSystemButton::TMDIRibbonSystemButton(TComponent* AOwner, int kind) : TRibbonCaptionButton(AOwner), kind_(kind)
{}

int TMDIRibbonSystemButton::ElementFor(int kind, int state)
{
  if (state < 0 || state > 3)
    state = 0;
  if (kind == kindRestore)
    return RestoreElements[state];
  if (kind < 0 || kind > 4)
    return 13;
  // A close button (4) that is hot (2) gives Elements[2][4], which is 27. Column 2 is not read, as
  // kindRestore has returned already.
  return Elements[state][kind];
}

int TMDIRibbonSystemButton::DrawState() const
{
  if (MouseInControl())
    return Pressed() ? 3 : 2;
  return RibbonActive(const_cast<TMDIRibbonSystemButton*>(this)) ? 0 : 1;
}

void TMDIRibbonSystemButton::Paint() { TRibbonStyleActionBars::DrawElement(Canvas(), Element(), ClientRect()); }

TWindowListButton::TWindowListButton(TComponent* AOwner)
    : TRibbonCaptionButton(AOwner), glyph_(std::make_unique<TPngImage>())
{
  try {
    glyph_->LoadFromResourceID(GetModuleHandleW(nullptr), WindowListGlyphResource);
  } catch (...) {
    // Without a glyph, Paint still draws the hot and pressed faces.
    glyph_.reset();
  }
}

TWindowListButton::~TWindowListButton() = default;

void TWindowListButton::Paint()
{
  // The hot and pressed faces of the ribbon under the glyph.
  if (MouseInControl())
    TOffice2007Button::Paint();
  if (glyph_ == nullptr || glyph_->Empty())
    return;
  const TRect r = ClientRect();
  Canvas()->Draw(r.Left + (r.Width() - glyph_->Width()) / 2, r.Top + (r.Height() - glyph_->Height()) / 2, glyph_.get());
}
