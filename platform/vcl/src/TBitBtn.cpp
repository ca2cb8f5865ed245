/*
 * Draws a push button with a glyph and gives it a kind that sets caption, modal result and glyph
 * together. The window is always owner-drawn, so painting arrives as CN_DRAWITEM. Changes to the
 * bitmap come back through GlyphChanged, which tells a glyph set from outside from one made by
 * SetKind.
 */
#include "vcl/TBitBtn.h"

#include <algorithm>

#include "ButtonGlyph.h"
#include "vcl/TApplication.h"

namespace vcl {
namespace {

// What SetKind applies for one kind. The table is indexed by the enum's value, so its rows must
// stay in the order of TBitBtnKind.
struct KindRow {
  const char16_t* caption;
  TModalResult result;
  bool isDefault;
  bool isCancel;
};

// By TBitBtnKind.
constexpr KindRow kKinds[] = {
    {u"", mrNone, false, false},           // bkCustom
    {u"OK", mrOk, true, false},            // bkOK
    {u"Cancel", mrCancel, false, true},    // bkCancel
    {u"&Help", mrNone, false, false},      // bkHelp
    {u"&Yes", mrYes, true, false},         // bkYes
    {u"&No", mrNo, false, true},           // bkNo
    {u"&Close", mrNone, false, false},     // bkClose
    {u"Abort", mrAbort, false, false},     // bkAbort
    {u"&Retry", mrRetry, false, false},    // bkRetry
    {u"&Ignore", mrIgnore, false, false},  // bkIgnore
    {u"&All", mrAll, false, false},        // bkAll
};

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), glyph_(std::make_unique<TBitmap>())
{
  glyph_->OnChange = [this](TObject*) { GlyphChanged(); };
}

// Takes any device context off the canvas before the canvas itself is destroyed.
TBitBtn::~TBitBtn() { canvas_.SetHandle(nullptr); }

void TBitBtn::CreateParams(TCreateParams& Params)
{
  TButton::CreateParams(Params);
  // Button types are values of one field, not separate flags, so the old type is masked out before
  // BS_OWNERDRAW goes in.
  Params.Style = (Params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TBitBtn::SetButtonStyle(bool ADefault)
{
  // The window stays owner-drawn; the default frame is drawn here.
  bool changed = ADefault != Active();
  TButton::SetButtonStyle(ADefault);
  if (HandleAllocated()) {
    // Puts the owner-drawn type back after the base class has handled the change of style.
    SendMessageW(Handle(), BM_SETSTYLE, BS_OWNERDRAW, FALSE);
    if (changed)
      Invalidate();
  }
}

void TBitBtn::GlyphChanged()
{
  // Set while SetKind makes its own glyph, which must not count as a change from outside.
  if (!settingKind_)
    modifiedGlyph_ = true;
  // A strip of square images holds that many of them (up to four).
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    // A 64 by 16 bitmap gives 4 images; 80 by 16 would give 5, out of range, and counts as one. A
    // width that is no multiple of the height leaves the number as it was.
    int n = glyph_->Width() / glyph_->Height();
    numGlyphs_ = n >= 1 && n <= 4 ? n : 1;
  }
  Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* Value)
{
  if (Value)
    glyph_->Assign(Value);
  else
    glyph_->SetSize(0, 0);
  modifiedGlyph_ = true;
  GlyphChanged();
}

// Once the glyph is replaced the button reports bkCustom, although `kind_` still remembers the
// kind chosen. Click goes by this answer too.
TBitBtnKind TBitBtn::Kind() const { return kind_ != bkCustom && modifiedGlyph_ ? bkCustom : kind_; }

void TBitBtn::SetKind(TBitBtnKind Value)
{
  // Choosing the same kind again does have an effect after the glyph was changed: it restores the
  // standard look.
  if (Value == kind_ && !modifiedGlyph_)
    return;
  if (Value != bkCustom) {
    const KindRow& row = kKinds[Value];
    SetDefault(row.isDefault);
    SetCancel(row.isCancel);
    SetCaption(row.caption);
    SetModalResult(row.result);
    settingKind_ = true;
    detail::MakeKindGlyph(Value, glyph_.get());
    settingKind_ = false;
    // Set after the glyph is made, since GlyphChanged may have worked out another number from its
    // size.
    numGlyphs_ = 1;
    modifiedGlyph_ = false;
  }
  kind_ = Value;
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value)
{
  layout_ = Value;
  Invalidate();
}

void TBitBtn::SetMargin(int Value)
{
  // Anything below -1 is stored as -1.
  margin_ = std::max(-1, Value);
  Invalidate();
}

void TBitBtn::SetSpacing(int Value)
{
  spacing_ = std::max(-1, Value);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs Value)
{
  numGlyphs_ = std::clamp(Value, 1, 4);
  Invalidate();
}

void TBitBtn::Click()
{
  switch (Kind()) {
  case bkClose:
    // A form that is found is closed and the base Click is not reached; without one, the button
    // acts like any other.
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
    break;
  case bkHelp:
    // Without an application or a help context the click is passed on to the base class.
    if (Application && HelpContext() != 0) {
      Application->HelpContext(HelpContext());
      return;
    }
    break;
  default:
    break;
  }
  TButton::Click();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& Item)
{
  // The canvas borrows the device context for this one call and lets go of it at the end.
  canvas_.SetHandle(Item.hDC);
  TRect r(Item.rcItem);
  bool down = (Item.itemState & ODS_SELECTED) != 0;
  bool focused = (Item.itemState & ODS_FOCUS) != 0;
  bool enabled = !(Item.itemState & ODS_DISABLED) && Enabled();
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(clBtnFace);
  canvas_.FillRect(r);
  if (Active() || focused) {
    canvas_.Brush()->SetColor(clWindowFrame);
    canvas_.FrameRect(r);
    // The frame has used up one pixel on each side, so everything that follows moves in by one.
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  RECT edge = r;
  DrawEdge(Item.hDC, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // The edge is two pixels thick. A focused button of 75 by 25 has its face from (3, 3) to (72,
  // 22), and the focus rectangle lies one pixel further in.
  TRect face(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  canvas_.Font()->Assign(Font());
  TButtonState state = !enabled ? bsDisabled : (down ? bsDown : bsUp);
  // Glyph and caption shift by a pixel while pressed, in step with the sunken edge.
  TPoint offset = down ? TPoint(1, 1) : TPoint(0, 0);
  detail::DrawGlyphAndCaption(&canvas_, face, offset, Caption(), layout_, margin_, spacing_, glyph_.get(), numGlyphs_,
                              state);
  if (focused) {
    canvas_.Brush()->SetStyle(bsSolid);
    canvas_.DrawFocusRect(TRect(face.Left + 1, face.Top + 1, face.Right - 1, face.Bottom - 1));
  }
  canvas_.SetHandle(nullptr);
}

void TBitBtn::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_DRAWITEM) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
    // Tells the sender that the item has been drawn; the base class does not see this message.
    Message.Result = TRUE;
    return;
  }
  TButton::WndProc(Message);
}

}  // namespace vcl
