/*
 * Edits the trace view colours in a working copy, colors_, and mirrors them in an owner-drawn list
 * whose items carry the colour in their object slot. Construction sets defaults, fills the list
 * through LoadStrings, then loads the saved colours; showing the form copies those into the rows.
 * Change updates the copy and the row together, while the resets update the copy and redraw the
 * list through ShowColors. Only Ok saves the copy.
 */
#include "TfrmSetupColors.h"

#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"

namespace {

// Entry i takes its caption from string 25004 + i, so entry 3, the central marker, uses 25007.
constexpr int FirstEntryText = 25004;

UnicodeString TableText(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

// The colour an entry carries as its object.
TObject* ColorObject(TColor color) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(color)); }
// The pointer is just a number in disguise: it must never be dereferenced or deleted as an object.
TColor ObjectColor(TObject* object) { return static_cast<TColor>(reinterpret_cast<intptr_t>(object)); }

}  // namespace

TfrmSetupColors::TfrmSetupColors(TComponent* AOwner) : TForm(AOwner)
{
  SetName(u"frmSetupColors");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(330);
  SetClientHeight(250);
  lblElements = new TPanel(this);
  lblElements->SetParent(this);
  lblElements->SetBounds(8, 8, 210, 20);
  lblElements->SetBevelOuter(bvLowered);
  lbxColors = new TListBox(this);
  lbxColors->SetParent(this);
  lbxColors->SetBounds(8, 28, 210, 214);
  // Owner drawing is what routes the rows to lbxColorsDrawItem; without it the swatches would not
  // appear.
  lbxColors->SetStyle(lbOwnerDrawFixed);
  lbxColors->SetItemHeight(17);
  lbxColors->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState s) { lbxColorsDrawItem(c, i, r, s); };
  lbxColors->OnDblClick = [this](TObject*) { Change(); };
  lbxColors->OnKeyPress = [this](TObject* s, WCHAR& key) { lbxColorsKeyPress(s, key); };
  const struct {
    TButton*& button;
    const char16_t* caption;
    int top;
  } buttons[] = {{btnChange, u"&Change", 28},
                 {btnReset, u"&Reset", 60},
                 {btnResetAll, u"Reset All", 92},
                 {btnOk, u"&OK", 185},
                 {btnCancel, u"&Cancel", 217}};
  for (const auto& b : buttons) {
    b.button = new TButton(this);
    b.button->SetParent(this);
    b.button->SetCaption(b.caption);
    b.button->SetBounds(230, b.top, 90, 25);
  }
  btnChange->OnClick = [this](TObject*) { Change(); };
  btnReset->OnClick = [this](TObject* s) { btnResetClick(s); };
  btnResetAll->OnClick = [this](TObject*) { Reset(); };
  btnOk->OnClick = [this](TObject* s) { Ok(s); };
  btnOk->SetDefault(true);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  dlgColor = new TColorDialog(this);
  OnShow = [this](TObject* s) { FormShow(s); };

  colors_.SetDefaults();
  SetHelpContext(1043);
  changed_ = false;
  LoadStrings();
  // The rows still hold the defaults after this; FormShow brings the loaded colours into them.
  colors_.Load();
  // Needs the rows LoadStrings has added, and gives Change and Reset an entry to act on.
  lbxColors->SetItemIndex(0);
}

void TfrmSetupColors::LoadStrings()
{
  SetCaption(TableText(25001, u"Colors setup"));
  lblElements->SetCaption(TableText(25002, u"Elements"));
  btnChange->SetCaption(TableText(25003, u"&Change"));
  btnReset->SetCaption(TableText(1002, u"&Reset"));
  btnResetAll->SetCaption(TableText(1017, u"Reset All"));
  btnCancel->SetCaption(TableText(1001, u"&Cancel"));
  btnOk->SetCaption(TableText(1000, u"&OK"));
  if (StringResource != nullptr) {
    // An empty font name keeps the present font, while the charset is set either way.
    if (!StringResource->GetFontName().IsEmpty())
      lbxColors->Font()->SetName(StringResource->GetFontName());
    lbxColors->Font()->SetCharset(static_cast<uint8_t>(CharsetFromCodePage(StringResource->GetCharset())));
  }
  TStrings* items = lbxColors->Items();
  // Clearing first lets LoadStrings run again without doubling the rows. The colours come from
  // colors_, so edits made so far survive.
  items->Clear();
  static const char16_t* const names[TViewColors::Count] = {
      u"Left marker", u"Right marker",       u"Subsidiary markers",        u"Central marker",
      u"Grid",        u"Approximation line", u"Marker and trace crossing", u"Selected event border",
      u"Events info", u"Sections info",      u"Trace background",          u"Grid marks"};
  for (int i = 0; i < TViewColors::Count; ++i)
    items->AddObject(TableText(FirstEntryText + i, names[i]), ColorObject(colors_.Colors[static_cast<size_t>(i)]));
}

void TfrmSetupColors::FormShow(TObject*) { ShowColors(); }

void TfrmSetupColors::ShowColors()
{
  TStrings* items = lbxColors->Items();
  // Both bounds matter: the list must have the row and the colour array must have the entry.
  for (int i = 0; i < items->Count() && i < TViewColors::Count; ++i)
    items->SetObjects(i, ColorObject(colors_.Colors[static_cast<size_t>(i)]));
  lbxColors->Invalidate();
}

void TfrmSetupColors::lbxColorsDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState)
{
  TCanvas* canvas = lbxColors->Canvas();
  canvas->FillRect(Rect);
  // The row's own brush colour is kept so that the caption, drawn after the swatch, gets the row
  // background and not the swatch colour behind it.
  const TColor brush = canvas->Brush()->Color();
  canvas->Brush()->SetColor(ObjectColor(lbxColors->Items()->Objects(Index)));
  // The swatch is 12 wide and leaves one pixel above and below, so a row 17 high gets one 15 high.
  // The caption starts 2 pixels to its right.
  canvas->FillRect(TRect(Rect.Left + 2, Rect.Top + 1, Rect.Left + 14, Rect.Bottom - 1));
  canvas->Brush()->SetColor(brush);
  canvas->TextOut(Rect.Left + 16, Rect.Top, lbxColors->Items()->Strings(Index));
}

void TfrmSetupColors::lbxColorsKeyPress(TObject*, WCHAR& Key)
{
  if (Key == u' ')
    Change();
}

void TfrmSetupColors::Change()
{
  const int index = lbxColors->ItemIndex();
  // Without a selection the index is negative and there is no colour to edit.
  if (index < 0)
    return;
  dlgColor->SetColor(ObjectColor(lbxColors->Items()->Objects(index)));
  if (!dlgColor->Execute())
    return;
  // Accepting the dialog counts as a change even when the same colour was picked.
  changed_ = true;
  if (index < TViewColors::Count)
    colors_.Colors[static_cast<size_t>(index)] = dlgColor->Color();
  // The row must follow colors_, because drawing and the next Change read the colour from the row.
  lbxColors->Items()->SetObjects(index, ColorObject(dlgColor->Color()));
  lbxColors->Invalidate();
}

void TfrmSetupColors::btnResetClick(TObject*)
{
  const int index = lbxColors->ItemIndex();
  if (index >= 0 && index < TViewColors::Count)
    colors_.ResetColor(index);
  // Copies the reset colour into the row; colors_ alone would not alter what is drawn.
  ShowColors();
}

void TfrmSetupColors::Reset()
{
  colors_.SetDefaults();
  ShowColors();
}

void TfrmSetupColors::Ok(TObject*)
{
  // Saving comes before the modal result that closes the dialog. Cancel sets only its own result,
  // so the stored colours stay as they were.
  colors_.Save();
  SetModalResult(mrOk);
}
