/*
 * Builds the preferences dialog in code and moves values between its controls, the preferences
 * copy prefs_ and two ini files. The constructor makes the controls; each time the dialog is
 * shown, FormShow first fills the lists and captions and then puts the values in, an order the
 * selections depend on. OK runs the other way, from the controls to prefs_ and then to storage
 * through Write. Reset loads the defaults into prefs_ and shows them without calling Write. A few
 * buttons act at once and do not wait for OK.
 */
#include "TfrmPreferences.h"

#include <cstdio>

#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/FileAssociations.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TStringResource.h"
#include "cloud/Authenticationprovider.h"
#include "sor/TLenUnit.h"
#include "vcl/AnsiString.h"
#include "vcl/FileUtils.h"
#include "vcl/IniFiles.h"
#include "vcl/TApplication.h"
#include "vcl/TStringList.h"

using namespace vcl;

namespace {

// Section and key in ref_user.ini. ShowPreferences reads and StorePreferences changes the same
// entry, so both must use these constants.
const char16_t kDontShowSection[] = u"DontShowMeThisDialogAgain";
const char16_t kOpenLinkedSor[] = u"OpenLinkedSor";

// The owner frees the control when it is destroyed itself, while the parent is the window the
// control appears in; left and top count from that parent. Callers may keep the plain pointer but
// must not delete it.
template <typename T>
T* Place(TWinControl* parent, TComponent* owner, int left, int top, int width, int height)
{
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// The default width goes with a box at left 10, whose right edge is then 330. Indented boxes at
// left 30 pass 300 to end at the same edge.
TCheckBox* Check(TWinControl* parent, TComponent* owner, int left, int top, int width = 320)
{
  return Place<TCheckBox>(parent, owner, left, top, width, 17);
}

TLabel* Label(TWinControl* parent, TComponent* owner, int left, int top, int width = 120)
{
  return Place<TLabel>(parent, owner, left, top, width, 13);
}

// The drop-down list style allows no free typing, so the text is either one of the items or empty.
// StorePreferences relies on this.
TComboBox* List(TWinControl* parent, TComponent* owner, int left, int top, int width)
{
  auto* box = Place<TComboBox>(parent, owner, left, top, width, 21);
  box->SetStyle(csDropDownList);
  return box;
}

// Left and width are fixed, so the bar covers 70 to 250 and leaves room for a label on each side,
// at 10 and at 256. One step serves the tick spacing, the arrow keys and the page keys: with 1, 21
// and 2 the ticks fall on 1, 3, 5 and so on up to 21.
TTrackBar* Slider(TWinControl* parent, TComponent* owner, int top, int min, int max, int step)
{
  auto* bar = Place<TTrackBar>(parent, owner, 70, top, 180, 28);
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetFrequency(step);
  bar->SetLineSize(step);
  bar->SetPageSize(step);
  return bar;
}

// Tabs appear in the order in which the sheets are attached, so the order of the calls in
// CreateControls is the tab order.
TTabSheet* Page(TPageControl* pages, TComponent* owner)
{
  auto* page = new TTabSheet(owner);
  page->SetPageControl(pages);
  return page;
}

void CaptionFromTable(TObject* control, int id) { SetControlCaptionFromResource(control, StringResource, id); }

// Gives an empty text when no string table is loaded, so callers need no null check of their own.
UnicodeString TableText(int id) { return StringResource ? StringResource->GetString(id) : UnicodeString(); }

int Flag(bool checked) { return checked ? 1 : 0; }

// Every file name of the folder matching the pattern, without folder.
std::vector<UnicodeString> FilesLike(const UnicodeString& pattern)
{
  std::vector<UnicodeString> names;
  TSearchRec rec;
  // FindFirst returns 0 when something matches; a missing folder or no match leaves the vector
  // empty. FindClose stands inside the branch because only a successful search has a handle to
  // release.
  if (FindFirst(pattern, faAnyFile & ~faDirectory, rec) == 0) {
    do {
      if ((rec.Attr & faDirectory) == 0)
        names.push_back(rec.Name);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
  return names;
}

}  // namespace

TfrmPreferences::TfrmPreferences(TComponent* Owner, const UnicodeString& programFolder)
    : TForm(Owner), folder_(programFolder), prefs_(programFolder)
{
  SetCaption(u"Preferences");
  SetBorderStyle(bsDialog);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(500);
  SetClientHeight(372);
  SetPosition(poMainFormCenter);
  SetHelpContext(1043);
  CreateControls();
  // Lists, captions and values are set on show and not in the constructor, so each showing picks
  // up the files and the string table as they are then.
  OnShow = [this](TObject* sender) { FormShow(sender); };
  // Centring on the main form needs a main form that is shown; without one the dialog goes to the
  // middle of the screen.
  if (!Application->ShowMainForm || !Application->MainForm())
    SetPosition(poScreenCenter);
}

void TfrmPreferences::CreateControls()
{
  pgcRefInfo = Place<TPageControl>(this, this, 8, 8, 400, 356);
  tbsGeneral = Page(pgcRefInfo, this);
  tbsRef = Page(pgcRefInfo, this);
  tbsStartExit = Page(pgcRefInfo, this);
  tbsWindows = Page(pgcRefInfo, this);
  tbsWeb = Page(pgcRefInfo, this);
  for (TTabSheet* page : {tbsGeneral, tbsRef, tbsStartExit, tbsWindows, tbsWeb})
    page->SetCaption(u"-");

  btnOk = Place<TButton>(this, this, 417, 30, 75, 25);
  btnOk->SetCaption(u"&OK");
  btnOk->SetDefault(true);
  // The button gets no modal result of its own: Ok sets it after the values are stored, so the
  // dialog does not close before that. Cancel needs no handler, as its modal result alone ends the
  // dialog.
  btnOk->OnClick = [this](TObject* sender) { Ok(sender); };
  btnCancel = Place<TButton>(this, this, 417, 62, 75, 25);
  btnCancel->SetCaption(u"&Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnReset = Place<TButton>(this, this, 417, 94, 75, 25);
  btnReset->SetCaption(u"&Reset");
  btnReset->OnClick = [this](TObject* sender) { Reset(sender); };

  // General
  TWinControl* g = tbsGeneral;
  lblDistanceUnit = Label(g, this, 10, 13);
  cbxDistanceUnit = List(g, this, 140, 10, 100);
  lblLanguageFile = Label(g, this, 10, 40);
  cbxLanguageFile = List(g, this, 140, 37, 200);
  cbxFileAutonumbering = Check(g, this, 10, 66);
  cbxSaveAsEx = Check(g, this, 10, 86);
  cbxSaveAsExNewOnly = Check(g, this, 30, 106, 300);
  lblSaveAsExSetupFile = Label(g, this, 30, 131, 100);
  cbxSaveAsExSetupFile = List(g, this, 140, 128, 200);
  cbxDoFilter = Check(g, this, 10, 156);
  cbxDoAuto = Check(g, this, 10, 176);
  cbxCopyDescript = Check(g, this, 10, 196);
  cbxDoAutoZoom = Check(g, this, 10, 216);
  cbxMaximizeNew = Check(g, this, 10, 236);
  cbxDoBeep = Check(g, this, 10, 256);
  cbxMoveOnClick = Check(g, this, 10, 276);
  cbxNotifyLinkedSorOpening = Check(g, this, 10, 296);
  cbxThermoAutoFlat = Check(g, this, 10, 316);
  cbxThermoAutoFlat->SetCaption(u"Flatten anti-Stokes traces");
  // Both anti-Stokes boxes start hidden, yet they are still loaded from Thermo.ini and written
  // back, so the settings survive an OK.
  cbxThermoAutoFlat->SetVisible(false);
  cbxThermoAutoFilter = Check(g, this, 10, 316);
  cbxThermoAutoFilter->SetCaption(u"Filter anti-Stokes traces");
  cbxThermoAutoFilter->SetVisible(false);
  cbxSaveAsEx->OnClick = [this](TObject* sender) { cbxSaveAsExClick(sender); };
  cbxFileAutonumbering->OnClick = [this](TObject* sender) { cbxSaveAsExClick(sender); };

  // Trace
  TWinControl* r = tbsRef;
  cbxShowGrid = Check(r, this, 10, 10);
  cbxShowGrid->OnClick = [this](TObject* sender) { cbxShowGridClick(sender); };
  cbxShowGridMarks = Check(r, this, 30, 30, 300);
  cbxShowEventBar = Check(r, this, 10, 50);
  cbxShowEventInfo = Check(r, this, 10, 70);
  cbxAutoScrollV = Check(r, this, 10, 90);
  lblZoomMode = Label(r, this, 10, 117);
  cbxZoomMode = List(r, this, 140, 114, 160);
  grbMarker = Place<TGroupBox>(r, this, 10, 146, 340, 176);
  lblMarkerSpeedLo = Label(grbMarker, this, 10, 24, 180);
  lblSlowerLo = Label(grbMarker, this, 10, 44, 58);
  trbMarkerSpeedLo = Slider(grbMarker, this, 38, 1, 100, 10);
  lblFasterLo = Label(grbMarker, this, 256, 44, 70);
  lblMarkerSpeedHi = Label(grbMarker, this, 10, 72, 180);
  lblSlowerHi = Label(grbMarker, this, 10, 92, 58);
  trbMarkerSpeedHi = Slider(grbMarker, this, 86, 1, 100, 10);
  lblFasterHi = Label(grbMarker, this, 256, 92, 70);
  lblAccelDelay = Label(grbMarker, this, 10, 120, 180);
  lblLess = Label(grbMarker, this, 10, 140, 58);
  trbAccelDelay = Slider(grbMarker, this, 134, 1, 21, 2);
  lblMore = Label(grbMarker, this, 256, 140, 70);

  // Start and exit
  grbStart = Place<TGroupBox>(tbsStartExit, this, 10, 10, 340, 60);
  cbxCheckDevice = Check(grbStart, this, 12, 24, 310);
  grbExit = Place<TGroupBox>(tbsStartExit, this, 10, 80, 340, 120);
  cbxConfirmExit = Check(grbExit, this, 12, 24, 310);
  cbxRemindSave = Check(grbExit, this, 12, 46, 310);
  cbxKeepPosSize = Check(grbExit, this, 12, 68, 310);
  cbxKeepWorkDir = Check(grbExit, this, 12, 90, 310);

  // Windows integration
  TWinControl* w = tbsWindows;
  cbxRegExtOnStart = Check(w, this, 10, 10);
  // Hidden, and at the same place as the next box, so showing it would need a new layout. Its
  // value still passes from prefs_ through the box and back.
  cbxRegExtOnStart->SetVisible(false);
  cbxEnableFilesDrop = Check(w, this, 10, 10);
  btnRegExtNow = Place<TButton>(w, this, 10, 40, 240, 25);
  btnRegExtNow->OnClick = [this](TObject* sender) { btnRegExtNowClick(sender); };
  btnCreateShortcut = Place<TButton>(w, this, 10, 72, 240, 25);
  btnCreateShortcut->OnClick = [this](TObject* sender) { btnCreateShortcutClick(sender); };
  clbFilesExt = Place<TCheckListBox>(w, this, 10, 110, 240, 120);
  clbFilesExt->SetVisible(false);

  // Cloud
  TWinControl* c = tbsWeb;
  grbServer = Place<TGroupBox>(c, this, 10, 10, 340, 84);
  lblServerAddr = Label(grbServer, this, 12, 26, 60);
  lblHttps = Label(grbServer, this, 76, 26, 40);
  lblHttps->SetCaption(u"https://");
  ServerAddrEdit = Place<TEdit>(grbServer, this, 118, 22, 208, 21);
  // Address and port are displayed but cannot be typed in, so StorePreferences reads back what
  // ShowPreferences put there.
  ServerAddrEdit->SetEnabled(false);
  lblServerPort = Label(grbServer, this, 12, 54, 60);
  ServerPortEdit = Place<TEdit>(grbServer, this, 118, 50, 60, 21);
  ServerPortEdit->SetEnabled(false);
  grbUser = Place<TGroupBox>(c, this, 10, 104, 340, 60);
  btnClearData = Place<TButton>(grbUser, this, 12, 22, 200, 25);
  btnClearData->OnClick = [this](TObject* sender) { btnClearDataClick(sender); };
  cbxUploadAfterMeasure = Check(c, this, 10, 176, 340);

  pgcRefInfo->SetActivePage(tbsGeneral);
}

UnicodeString TfrmPreferences::RefUserIni() const { return folder_ + u"etc_gui\\ref_user.ini"; }
UnicodeString TfrmPreferences::ThermoIni() const { return folder_ + u"etc_gui\\Thermo.ini"; }

// The order matters: an index can be selected only once the items exist, and ShowPreferences
// refines the enabled states that LoadStrings sets.
void TfrmPreferences::FormShow(TObject*)
{
  LoadStrings();
  ShowPreferences();
}

// Runs on every show, so each list is cleared first or its entries would double. Clearing also
// loses the selection, which is why ShowPreferences has to follow.
void TfrmPreferences::LoadStrings()
{
  cbxDistanceUnit->Items()->Clear();
  TLenUnit units;
  // The position in the list is the unit number kept in DistanceUnit, so the items must stay in
  // this order and unsorted.
  for (int i = 0; i < 5; ++i)
    cbxDistanceUnit->Items()->Add(UnicodeString(units.GetName(i)));

  cbxLanguageFile->Items()->Clear();
  // Has to stay at position 0: StorePreferences saves this entry as an empty name, and
  // ShowPreferences falls back to it when the saved name is not in the list.
  cbxLanguageFile->Items()->Add(u"english");
  // SubString counts from 1, and the last four characters are the extension: german.lng has 10
  // characters, so characters 1 to 6 remain, which is german.
  for (const UnicodeString& name : FilesLike(folder_ + u"etc_gui\\*.lng"))
    cbxLanguageFile->Items()->Add(name.SubString(1, name.Length() - 4));
  TStringList resources;
  ListResourceNames(&resources, nullptr, u"RESLANG");
  // The exclamation mark tells a language held as a program resource from a .lng file of the same
  // name. It is part of the item and so is saved with the name.
  for (int i = 0; i < resources.Count(); ++i)
    cbxLanguageFile->Items()->Add(u"!" + resources.Strings(i));

  cbxZoomMode->Items()->Clear();
  // The item position is the ZoomMode value, so mode 2 shows text 28312. The four ids must stay
  // consecutive and in mode order.
  for (int id = 28310; id <= 28313; ++id)
    cbxZoomMode->Items()->Add(TableText(id));

  cbxSaveAsExSetupFile->Items()->Clear();
  for (const UnicodeString& name : FilesLike(folder_ + u"etc_gui\\*._sa"))
    cbxSaveAsExSetupFile->Items()->Add(name);
  // Without a setup file there is nothing to choose, so the whole group of options is disabled.
  // cbxSaveAsExClick later reads the enabled state of cbxSaveAsEx that is set here.
  const bool options = cbxSaveAsExSetupFile->Items()->Count() > 0;
  for (TControl* c : std::initializer_list<TControl*>{cbxSaveAsEx, cbxSaveAsExNewOnly, cbxSaveAsExSetupFile})
    c->SetEnabled(options);

  CaptionFromTable(this, 28001);
  CaptionFromTable(tbsGeneral, 28100);
  CaptionFromTable(lblDistanceUnit, 28101);
  CaptionFromTable(lblLanguageFile, 28102);
  CaptionFromTable(cbxSaveAsEx, 28103);
  CaptionFromTable(cbxSaveAsExNewOnly, 28104);
  CaptionFromTable(lblSaveAsExSetupFile, 28105);
  CaptionFromTable(cbxDoAuto, 28106);
  CaptionFromTable(cbxCopyDescript, 28107);
  CaptionFromTable(cbxDoFilter, 28108);
  CaptionFromTable(cbxDoAutoZoom, 28109);
  CaptionFromTable(cbxMaximizeNew, 28110);
  CaptionFromTable(cbxFileAutonumbering, 28114);
  CaptionFromTable(cbxDoBeep, 28606);
  CaptionFromTable(cbxMoveOnClick, 28605);
  CaptionFromTable(cbxNotifyLinkedSorOpening, 28608);
  CaptionFromTable(tbsRef, 28300);
  CaptionFromTable(cbxShowGrid, 28301);
  CaptionFromTable(cbxShowEventBar, 28302);
  CaptionFromTable(grbMarker, 28303);
  CaptionFromTable(lblMarkerSpeedLo, 28304);
  CaptionFromTable(lblMarkerSpeedHi, 28305);
  CaptionFromTable(lblAccelDelay, 28306);
  CaptionFromTable(lblZoomMode, 28309);
  CaptionFromTable(cbxAutoScrollV, 28314);
  CaptionFromTable(cbxShowEventInfo, 28315);
  CaptionFromTable(cbxShowGridMarks, 28316);
  CaptionFromTable(lblSlowerLo, 2502);
  CaptionFromTable(lblFasterLo, 2503);
  // Copies the captions of the first slider, so these lines must come after the two that load
  // them.
  lblSlowerHi->SetCaption(lblSlowerLo->Caption());
  lblFasterHi->SetCaption(lblFasterLo->Caption());
  CaptionFromTable(lblLess, 2504);
  CaptionFromTable(lblMore, 2505);
  CaptionFromTable(tbsStartExit, 28500);
  CaptionFromTable(grbStart, 28501);
  CaptionFromTable(grbExit, 28502);
  CaptionFromTable(cbxCheckDevice, 28503);
  CaptionFromTable(cbxConfirmExit, 28504);
  CaptionFromTable(cbxRemindSave, 28505);
  CaptionFromTable(cbxKeepPosSize, 28506);
  CaptionFromTable(cbxKeepWorkDir, 28507);
  CaptionFromTable(tbsWindows, 28600);
  CaptionFromTable(cbxRegExtOnStart, 28601);
  CaptionFromTable(btnRegExtNow, 28602);
  CaptionFromTable(cbxEnableFilesDrop, 28603);
  CaptionFromTable(btnCreateShortcut, 28604);
  CaptionFromTable(tbsWeb, 28610);
  CaptionFromTable(grbServer, 28611);
  CaptionFromTable(lblServerAddr, 28612);
  CaptionFromTable(lblServerPort, 28613);
  CaptionFromTable(grbUser, 28614);
  CaptionFromTable(btnClearData, 28615);
  CaptionFromTable(cbxUploadAfterMeasure, 28616);
  CaptionFromTable(btnOk, 1000);
  CaptionFromTable(btnCancel, 1001);
  CaptionFromTable(btnReset, 1002);
  // File names and table texts in the lists need a font and character set that match the loaded
  // language; without a table the lists keep the dialog font.
  if (StringResource)
    for (TControl* list :
         std::initializer_list<TControl*>{cbxDistanceUnit, cbxLanguageFile, cbxZoomMode, cbxSaveAsExSetupFile}) {
      list->Font()->SetName(StringResource->GetFontName());
      list->Font()->SetCharset(static_cast<uint8_t>(CharsetFromCodePage(StringResource->GetCharset())));
    }
}

// Copies prefs_ into the controls, except for three boxes whose values live in ini files. Those
// are read from disk again on each call, so after Reset they show the stored state and not a
// default.
void TfrmPreferences::ShowPreferences()
{
  const TRefPreferences& p = prefs_;
  cbxDistanceUnit->SetItemIndex(p.DistanceUnit);
  // IndexOf gives -1 for an unknown name. The empty name saved for english is not in the list
  // either, so both cases end at item 0.
  int language = cbxLanguageFile->Items()->IndexOf(p.LanguageFile);
  cbxLanguageFile->SetItemIndex(language >= 0 ? language : 0);
  // A setup file that no longer exists gives -1 and leaves the list without a selection;
  // StorePreferences then sees an empty text.
  cbxSaveAsExSetupFile->SetItemIndex(cbxSaveAsExSetupFile->Items()->IndexOf(p.SaveAsExSetupFile));
  // A new on/off preference needs a row here and a matching line in StorePreferences. ShowGrid
  // stands before ShowGridMarks, so the stored marks value is applied after anything
  // cbxShowGridClick does to that box.
  const std::pair<TCheckBox*, int> checks[] = {
      {cbxFileAutonumbering, p.FileAutonumbering},
      {cbxSaveAsEx, p.SaveAsEx},
      {cbxSaveAsExNewOnly, p.SaveAsExNewOnly},
      {cbxDoFilter, p.DoFilter},
      {cbxDoAuto, p.DoAuto},
      {cbxCopyDescript, p.CopyDescript},
      {cbxDoAutoZoom, p.DoAutoZoom},
      {cbxMaximizeNew, p.MaximizeNew},
      {cbxDoBeep, p.DoBeep},
      {cbxMoveOnClick, p.MoveOnClick},
      {cbxShowGrid, p.ShowGrid},
      {cbxShowEventBar, p.ShowEventBar},
      {cbxShowEventInfo, p.ShowEventInfo},
      {cbxAutoScrollV, p.AutoScrollV},
      {cbxShowGridMarks, p.ShowGridMarks},
      {cbxCheckDevice, p.CheckDevice},
      {cbxConfirmExit, p.ConfirmExit},
      {cbxRemindSave, p.RemindSave},
      {cbxKeepPosSize, p.KeepPosSize},
      {cbxKeepWorkDir, p.KeepWorkDir},
      {cbxRegExtOnStart, p.RegExtOnStart},
      {cbxEnableFilesDrop, p.EnableFilesDrop},
      {cbxUploadAfterMeasure, p.UploadAfterMeasurement},
  };
  for (const auto& [box, value] : checks)
    box->SetChecked(value != 0);
  cbxZoomMode->SetItemIndex(p.ZoomMode);
  trbMarkerSpeedLo->SetPosition(p.MarkerSpeedLo);
  trbMarkerSpeedHi->SetPosition(p.MarkerSpeedHi);
  trbAccelDelay->SetPosition(p.AccelDelay);
  ServerAddrEdit->SetText(p.LumivexServerAddr);
  // Room enough for a 32-bit number: the longest, -2147483648, takes 11 characters and the closing
  // zero.
  char port[16];
  std::snprintf(port, sizeof port, "%i", p.LumivexServerPort);
  ServerPortEdit->SetText(UnicodeString(port));
  TIniFile user(RefUserIni());
  // The meaning is reversed: the ini entry suppresses the question, the box asks for it. A missing
  // entry reads as 0 and gives a checked box.
  cbxNotifyLinkedSorOpening->SetChecked(user.ReadInteger(kDontShowSection, kOpenLinkedSor, 0) == 0);
  clbFilesExt->Items()->Clear();
  clbFilesExt->Items()->Add(u".sor");
  clbFilesExt->Items()->Add(u".ref");
  // Called directly so that the dependent box gets the right enabled state even when the values
  // set above changed nothing.
  cbxSaveAsExClick(cbxSaveAsEx);
  TIniFile thermo(ThermoIni());
  cbxThermoAutoFlat->SetChecked(thermo.ReadInteger(u"MAIN", u"AS2EL", 0) != 0);
  cbxThermoAutoFilter->SetChecked(thermo.ReadInteger(u"MAIN", u"Filter", 0) != 0);
}

// The reverse of ShowPreferences, so the controls must have been filled before. prefs_ changes
// only in memory here and is written by Ok, while the two ini files are written directly.
void TfrmPreferences::StorePreferences()
{
  TRefPreferences& p = prefs_;
  p.DistanceUnit = cbxDistanceUnit->ItemIndex();
  p.EnableFilesDrop = Flag(cbxEnableFilesDrop->Checked());
  const int language = cbxLanguageFile->ItemIndex();
  // Below 1 covers both english at 0 and no selection at -1; each is saved as the empty name.
  p.LanguageFile = language < 1 ? UnicodeString() : cbxLanguageFile->Items()->Strings(language);

  p.FileAutonumbering = Flag(cbxFileAutonumbering->Checked());
  p.SaveAsEx = Flag(cbxSaveAsEx->Checked());
  p.SaveAsExNewOnly = Flag(cbxSaveAsExNewOnly->Checked());
  p.SaveAsExSetupFile = cbxSaveAsExSetupFile->Text();
  // Saving with a setup needs a setup file, so the option is turned off when none is selected,
  // even if its box is checked.
  if (p.SaveAsExSetupFile.IsEmpty())
    p.SaveAsEx = 0;

  p.DoFilter = Flag(cbxDoFilter->Checked());
  p.DoAuto = Flag(cbxDoAuto->Checked());
  p.CopyDescript = Flag(cbxCopyDescript->Checked());
  p.DoAutoZoom = Flag(cbxDoAutoZoom->Checked());
  p.MaximizeNew = Flag(cbxMaximizeNew->Checked());
  p.DoBeep = Flag(cbxDoBeep->Checked());
  p.MoveOnClick = Flag(cbxMoveOnClick->Checked());
  p.ShowGrid = Flag(cbxShowGrid->Checked());
  p.ShowEventBar = Flag(cbxShowEventBar->Checked());
  p.ShowEventInfo = Flag(cbxShowEventInfo->Checked());
  p.AutoScrollV = Flag(cbxAutoScrollV->Checked());
  p.ShowGridMarks = Flag(cbxShowGridMarks->Checked());
  p.CheckDevice = Flag(cbxCheckDevice->Checked());
  p.ConfirmExit = Flag(cbxConfirmExit->Checked());
  p.RemindSave = Flag(cbxRemindSave->Checked());
  p.KeepPosSize = Flag(cbxKeepPosSize->Checked());
  p.KeepWorkDir = Flag(cbxKeepWorkDir->Checked());
  p.RegExtOnStart = Flag(cbxRegExtOnStart->Checked());
  p.UploadAfterMeasurement = Flag(cbxUploadAfterMeasure->Checked());
  p.ZoomMode = cbxZoomMode->ItemIndex();
  p.MarkerSpeedLo = trbMarkerSpeedLo->Position();
  p.MarkerSpeedHi = trbMarkerSpeedHi->Position();
  p.AccelDelay = trbAccelDelay->Position();
  p.LumivexServerAddr = ServerAddrEdit->Text();
  // Text that does not begin with a number leaves the old port in place, because sscanf then does
  // not return 1.
  int port = 0;
  if (std::sscanf(AnsiString(ServerPortEdit->Text()).str().c_str(), "%d", &port) == 1)
    p.LumivexServerPort = port;

  // Written at once, whichever button ends the dialog.
  TIniFile user(RefUserIni());
  // A checked box removes the entry. An unchecked one writes 6 only where the entry is missing or
  // 0, so another nonzero value already there is kept.
  if (cbxNotifyLinkedSorOpening->Checked())
    user.DeleteKey(kDontShowSection, kOpenLinkedSor);
  else if (user.ReadInteger(kDontShowSection, kOpenLinkedSor, 0) == 0)
    user.WriteInteger(kDontShowSection, kOpenLinkedSor, 6);
  TIniFile thermo(ThermoIni());
  // Writes plain 0 or 1: any nonzero value read by ShowPreferences, for instance 5, comes back as
  // 1.
  thermo.WriteInteger(u"MAIN", u"AS2EL", Flag(cbxThermoAutoFlat->Checked()));
  thermo.WriteInteger(u"MAIN", u"Filter", Flag(cbxThermoAutoFilter->Checked()));
}

// The modal result comes last, since setting it ends the dialog; the controls have to be read and
// prefs_ written before that.
void TfrmPreferences::Ok(TObject*)
{
  StorePreferences();
  prefs_.Write();
  SetModalResult(mrOk);
}

// Overwrites the copy in memory at once, including edits not yet stored, and refills the controls
// from it. Write is called only by Ok, so the user still has to confirm the defaults.
void TfrmPreferences::Reset(TObject*)
{
  prefs_.SetDefaults();
  ShowPreferences();
}

// The "new only" choice counts only while the main option is on. Enabled is tested as well because
// cbxSaveAsEx may still be checked when LoadStrings has disabled it for lack of setup files.
void TfrmPreferences::cbxSaveAsExClick(TObject*)
{
  cbxSaveAsExNewOnly->SetEnabled(cbxSaveAsEx->Checked() && cbxSaveAsEx->Enabled());
}

// Marks make no sense without a grid, so hiding the grid also unchecks them. Showing the grid
// again enables the box but does not restore the earlier check.
void TfrmPreferences::cbxShowGridClick(TObject*)
{
  if (!cbxShowGrid->Checked())
    cbxShowGridMarks->SetChecked(false);
  cbxShowGridMarks->SetEnabled(cbxShowGrid->Checked());
}

// Takes effect immediately, so Cancel does not undo it. Only a failure is reported to the user.
void TfrmPreferences::btnRegExtNowClick(TObject*)
{
  if (!RegisterFileAssociations())
    Application->MessageBox(TableText(28609), Application->Title(), MB_OK | MB_ICONWARNING);
}

// Uses the shared Modules object when there is one; otherwise a temporary one for the same program
// folder lives just for this call.
void TfrmPreferences::btnCreateShortcutClick(TObject*)
{
  if (Modules) {
    Modules->CreateDesktopShortcut("", "", "");
  } else {
    TModules modules(folder_);
    modules.CreateDesktopShortcut("", "", "");
  }
}

// Takes the server from prefs_ and not from the edit fields. After Reset that is the default
// server, even before OK.
void TfrmPreferences::btnClearDataClick(TObject*)
{
  TAuthenticationProvider provider(AnsiString(prefs_.LumivexServerAddr).str(), prefs_.LumivexServerPort);
  provider.ForgetCredentials();
}
