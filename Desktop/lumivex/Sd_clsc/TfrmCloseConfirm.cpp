/*
 * Builds a fixed-size dialog in code, with a drawn warning sign, a text and four buttons whose
 * modal results carry the answer. The constructor sets English captions. SetText stores the window
 * caption and the text, then calls LoadStrings, which takes the wording from the string table if
 * there is one.
 */
#include "TfrmCloseConfirm.h"

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"

TfrmCloseConfirm::TfrmCloseConfirm(TComponent* AOwner) : TForm(AOwner)
{
  SetName(u"frmCloseConfirm");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(390);
  SetClientHeight(95);
  Image = new TImage(this);
  Image->SetParent(this);
  Image->SetBounds(12, 12, 32, 32);
  TCanvas* icon = Image->Canvas();
  icon->Brush()->SetColor(clBtnFace);
  icon->FillRect(Rect(0, 0, 32, 32));
  icon->Brush()->SetColor(TColor(0x00C0FF));
  icon->Pen()->SetColor(TColor(0x0080C0));
  // Polygon takes the highest index, so 2 means three points.
  const TPoint triangle[3] = {TPoint(16, 2), TPoint(30, 29), TPoint(2, 29)};
  icon->Polygon(triangle, 2);
  icon->Brush()->SetStyle(bsClear);
  icon->Font()->SetSize(14);
  icon->Font()->SetStyle(TFontStyles() << fsBold);
  // Half the text width is taken off the centre at 16; a width of 6 starts at 13.
  icon->TextOut(16 - icon->TextWidth(u"!") / 2, 8, u"!");
  lblText = new TLabel(this);
  lblText->SetParent(this);
  lblText->SetAutoSize(false);
  lblText->SetWordWrap(true);
  lblText->SetAlignment(taCenter);
  lblText->SetBounds(52, 8, 326, 44);
  // The references let the loop store new buttons straight into the members.
  const struct {
    TButton*& button;
    const char16_t* caption;
    int result;
  } buttons[] = {{btnYes, u"&Yes", mrYes},
                 {btnNo, u"&No", mrNo},
                 {btnNoToAll, u"No to &All", mrNoToAll},
                 {btnCancel, u"&Cancel", mrCancel}};
  int left = 28;
  for (const auto& b : buttons) {
    b.button = new TButton(this);
    b.button->SetParent(this);
    b.button->SetCaption(b.caption);
    b.button->SetModalResult(b.result);
    b.button->SetBounds(left, 60, 75, 25);
    // Width 75 plus a gap of 11; the last button spans 286 to 361.
    left += 86;
  }
  btnYes->SetDefault(true);
  btnCancel->SetCancel(true);
}

void TfrmCloseConfirm::SetText(const UnicodeString& caption, const UnicodeString& text)
{
  SetCaption(caption);
  lblText->SetCaption(text);
  LoadStrings();
}

void TfrmCloseConfirm::LoadStrings()
{
  // Without a table the captions set earlier stay.
  if (StringResource == nullptr)
    return;
  lblText->SetCaption(StringResource->GetString(3502));
  btnYes->SetCaption(StringResource->GetString(1004));
  btnCancel->SetCaption(StringResource->GetString(1001));
  btnNo->SetCaption(StringResource->GetString(1006));
  btnNoToAll->SetCaption(StringResource->GetString(1007));
}
