/*
 * Builds the about box in code and fills it from the program's own resources. The constructor
 * creates the controls, loads the two logos, sets the texts through LoadStrings and then puts the
 * version record's values over them. The captions of the link and mail labels double as the
 * addresses their click handlers open, so an empty caption makes the click do nothing. The logos
 * are painted on the form itself in FormPaint.
 */
#include "TfrmAbout.h"

#include <cstdio>

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "utility/TProjectRCVersion.h"
#include "win/shellapi.h"

namespace {

constexpr int ProductLogoResource = 308;
constexpr int MakerLogoResource = 205;

UnicodeString TableText(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

// A picture that fails to load gives null, which DrawCentred skips, so the box still opens.
std::unique_ptr<TPngImage> LoadLogo(int id)
{
  auto png = std::make_unique<TPngImage>();
  try {
    png->LoadFromResourceID(GetModuleHandleW(nullptr), id);
  } catch (...) {
    return nullptr;
  }
  return png;
}

// A 200 x 41 picture in a 320 x 61 area starts 60 right of and 10 below the area's corner.
void DrawCentred(TCanvas* canvas, const TRect& area, TPngImage* png)
{
  if (png == nullptr || png->Empty())
    return;
  canvas->Draw(area.Left + (area.Width() - png->Width()) / 2, area.Top + (area.Height() - png->Height()) / 2, png);
}

void OpenAddress(const UnicodeString& address)
{
  if (!address.IsEmpty())
    ShellExecuteW(nullptr, u"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

TLabel* MakeLabel(TForm* form, int top, const char16_t* text)
{
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetAutoSize(true);
  label->SetCaption(text);
  label->SetLeft(72);
  label->SetTop(top);
  return label;
}

}  // namespace

// "10.9.1813.3979" gives 10 and 9. A text such as "10" matches one number and returns false,
// though major is already written.
bool ReadMajorMinor(const UnicodeString& fileVersion, int& major, int& minor)
{
  const AnsiString text(fileVersion);
  return std::sscanf(text.c_str(), "%d.%d", &major, &minor) == 2;
}

TfrmAbout::TfrmAbout(TComponent* AOwner) : TForm(AOwner)
{
  SetName(u"frmAbout");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(319);
  SetClientHeight(364);
  SetColor(clWhite);
  imgLumivexLogo = new TPaintBox(this);
  imgLumivexLogo->SetParent(this);
  imgLumivexLogo->SetBounds(0, 0, 320, 61);
  ProgramIcon = new TImage(this);
  ProgramIcon->SetParent(this);
  ProgramIcon->SetBounds(24, 76, 32, 32);
  // The program's icon: a trace on a screen.
  TCanvas* icon = ProgramIcon->Canvas();
  icon->Brush()->SetColor(clWhite);
  icon->FillRect(Rect(0, 0, 32, 32));
  // TColor holds blue, green and red from the high byte down: 0x804020 is blue 0x80, green 0x40,
  // red 0x20.
  icon->Brush()->SetColor(TColor(0x804020));
  icon->Pen()->SetColor(TColor(0x402010));
  icon->Rectangle(1, 3, 31, 27);
  icon->Pen()->SetColor(TColor(0x78E6FF));
  icon->MoveTo(4, 8);
  icon->LineTo(14, 13);
  icon->LineTo(15, 10);
  icon->LineTo(16, 15);
  icon->LineTo(28, 21);
  Version = MakeLabel(this, 76, u"Version");
  Version->Font()->SetStyle(TFontStyles() << fsBold);
  Copyright = MakeLabel(this, 96, u"Copyright");
  Copyright->SetVisible(true);
  imgQuendorLogo = new TPaintBox(this);
  imgQuendorLogo->SetParent(this);
  imgQuendorLogo->SetBounds(0, 140, 320, 85);
  imgQuendorLogo->SetCursor(crHandPoint);
  imgQuendorLogo->OnClick = [this](TObject* s) { lblLumivexLinkClick(s); };
  lblLumivexLink = MakeLabel(this, 240, u"");
  lblLumivexLink->Font()->SetColor(clBlue);
  lblLumivexLink->SetCursor(crHandPoint);
  lblLumivexLink->OnClick = [this](TObject* s) { lblLumivexLinkClick(s); };
  Email = MakeLabel(this, 262, u"");
  Email->OnClick = [this](TObject* s) { EmailClick(s); };
  btnOk = new TButton(this);
  btnOk->SetParent(this);
  btnOk->SetBounds(0, 322, 75, 25);
  btnOk->SetModalResult(mrOk);
  // Enter and Esc both press this button, and its modal result closes the box.
  btnOk->SetDefault(true);
  btnOk->SetCancel(true);
  OnPaint = [this](TObject* s) { FormPaint(s); };

  productLogo_ = LoadLogo(ProductLogoResource);
  makerLogo_ = LoadLogo(MakerLogoResource);
  // Must come before ReadVersionRecord, which adds the numbers to the caption set here; called
  // later it would put the bare word back.
  LoadStrings();
  Copyright->SetVisible(true);
  btnOk->SetLeft((Width() - btnOk->Width()) / 2);
  ReadVersionRecord();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::LoadStrings()
{
  SetCaption(TableText(23001, u"About Lumivex Desktop"));
  Version->SetCaption(TableText(23002, u"Version"));
  btnOk->SetCaption(TableText(1000, u"&OK"));
}

void TfrmAbout::ReadVersionRecord()
{
  const TProjectRCVersion record(GetModuleHandleW(nullptr));
  const WCHAR* value = nullptr;
  // With the caption "Version", a file version of 10.9.1813.3979 shows as "Version 10.9". Here and
  // below, a value that is missing leaves its label as it was.
  if (record.GetFileVersion(&value) && value != nullptr && ReadMajorMinor(UnicodeString(value), major_, minor_))
    Version->SetCaption(UnicodeString().sprintf(u"%s %d.%d", Version->Caption().c_str(), major_, minor_));
  if (record.GetLegalCopyright(&value) && value != nullptr)
    Copyright->SetCaption(UnicodeString(value));
  if (record.GetEMail(&value) && value != nullptr)
    Email->SetCaption(UnicodeString(value));
  if (record.GetWebSite(&value) && value != nullptr)
    lblLumivexLink->SetCaption(UnicodeString(value));
  lblLumivexLink->SetCursor(crHandPoint);
  Email->SetCursor(crHandPoint);
}

// The paint boxes mark the places: the form is their parent, so their bounds are in its client
// coordinates and fit its canvas.
void TfrmAbout::FormPaint(TObject*)
{
  DrawCentred(Canvas(), imgLumivexLogo->BoundsRect(), productLogo_.get());
  DrawCentred(Canvas(), imgQuendorLogo->BoundsRect(), makerLogo_.get());
}

void TfrmAbout::lblLumivexLinkClick(TObject*) { OpenAddress(lblLumivexLink->Caption()); }

void TfrmAbout::EmailClick(TObject*)
{
  // Tested here because the added prefix would get an empty address past OpenAddress's own test.
  if (!Email->Caption().IsEmpty())
    OpenAddress(u"mailto:" + Email->Caption());
}
