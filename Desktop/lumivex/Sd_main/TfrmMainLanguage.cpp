// Loading the language: the string table from the built-in texts and the
// chosen language file, then every caption of the main window.
#include <windows.h>
#include "win/user.h"

#include "MainRibbonLayout.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "Sd_otdr/TfrmPowerMeas.h"
#include "Sd_otdr/TfrmProgress.h"
#include "TfrmChild.h"
#include "TfrmEventsTable.h"
#include "TfrmMain.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TLenUnit.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

// Ties an action, found by name, to its text ids. A zero leaves that text of the action as it is,
// as with actModeTSensor, which gets only a hint here.
struct ActionText {
  const char* Action;
  int Caption;  // 0: no caption
  int Hint;     // 0: no hint
};

// Captions and hints of the main window's actions; a hint is its
// caption's id + 1000 as a rule.
const ActionText ActionTexts[] = {
    {"actFileOpen", 4101, 5101},
    {"actFileClose", 4102, 5102},
    {"actFileSave", 4103, 5103},
    {"actFileSaveEmf", 4104, 5104},
    {"actFileSaveAs", 4105, 5105},
    {"actFilePrint", 4106, 5106},
    {"actFilePreview", 4107, 5107},
    {"actFilePrintSetup", 4108, 5108},
    {"actFileExit", 4109, 5109},
    {"actFileReport2PDF", 4111, 5110},
    {"actFileCreate", 4112, 5111},
    {"actMeasAverStart", 4201, 0},
    {"actMeasFastStart", 4202, 0},
    {"actMeasStop", 4203, 5203},
    {"actMeasSetup", 4204, 5204},
    {"actModeP", 4401, 5401},
    {"actModeD", 4402, 5402},
    {"actModeS", 4403, 5403},
    {"actModeR", 4404, 5404},
    {"actModeRI", 4405, 5405},
    {"actModeInfo", 4406, 5406},
    {"actModeFix", 4407, 5407},
    {"actModeDel", 4408, 5408},
    {"actModeAuto", 4409, 5409},
    {"actModeTable", 4410, 5410},
    {"actModeTH", 4411, 5411},
    {"actModeBC", 4412, 5412},
    {"actModeORL", 4413, 5413},
    {"actModeFilter", 4414, 5414},
    {"actModeDZ", 4415, 5415},
    {"actModeBaseRef", 4416, 5416},
    {"actModeTSensor", 0, 5417},
    {"actCmpRefCopy", 4501, 5501},
    {"actCmpRefPaste", 4502, 5502},
    {"actCmpRefDelete", 4503, 5503},
    {"actCmpTemplateCopy", 4504, 5504},
    {"actCmpTemplateApply", 4505, 5505},
    {"actCmpTemplateClear", 4506, 5506},
    {"actCmpTTemplateCopy", 4504, 5504},
    {"actCmpTTemplatePaste", 4505, 5505},
    {"actCmpTTemplateClear", 4506, 5506},
    {"actCmpRefShift", 4507, 5507},
    {"actCmpClipboardCopy", 4508, 5508},
    {"actCmpWndPaste", 4509, 5509},
    {"actCmpSeparateEmbData", 4510, 5510},
    {"actCmpDelEmbData", 4511, 5511},
    {"actRefShow", 32006, 0},
    {"actRefHide", 32007, 0},
    {"actRefDelete", 32008, 0},
    {"actRefShowProperties", 32009, 0},
    {"actZoomXInLarge", 4601, 5601},
    {"actZoomXOutLarge", 4604, 5604},
    {"actZoomXOff", 4605, 5605},
    {"actZoomYInLarge", 4606, 5606},
    {"actZoomYOutLarge", 4609, 5609},
    {"actZoomYOff", 4610, 5610},
    {"actZoomOff", 4611, 5611},
    {"actZoomXSelect1", 4621, 0},
    {"actZoomXSelect2", 4622, 0},
    {"actZoomXSelect3", 4623, 0},
    {"actZoomXSelect4", 4624, 0},
    {"actZoomXSelect5", 4625, 0},
    {"actZoomYSelect1", 4631, 0},
    {"actZoomYSelect2", 4632, 0},
    {"actZoomYSelect3", 4633, 0},
    {"actZoomYSelect4", 4634, 0},
    {"actZoomYSelect5", 4635, 0},
    {"actSetupColors", 4701, 5701},
    {"actSetupPort", 4702, 5702},
    {"actSetupPreferences", 4703, 5703},
    {"actWindowCascade", 4801, 5801},
    {"actWindowTile", 4802, 5802},
    {"actWindowArrange", 4803, 5803},
    {"actWindowList", 4804, 5804},
    {"actHelpHelp", 4901, 5901},
    {"actHelpContents", 4902, 5902},
    {"actHelpAbout", 4903, 5903},
    {"actFileUpload", 60110, 0},
};

// "R-" or "T-" after the first blank of a text, at its start without one.
UnicodeString Marked(const UnicodeString& text, const char16_t* mark)
{
  UnicodeString result = text;
  // Pos counts from 1 and gives 0 when there is no blank. "Copy template" has its blank at 5, so
  // the mark goes in at 6 and makes "Copy R-template"; "Copy" alone becomes "R-Copy".
  const int blank = result.Pos(u" ");
  result.Insert(mark, blank > 0 ? blank + 1 : 1);
  return result;
}

}  // namespace

// Rebuilds the string table and then hands the new texts to the window, its pages and the open
// children. The order matters: everything after the load reads from the table, and the unit names
// depend on prefs_. It can be run again at any time to change the language, and a failed load does
// not stop it.
void TfrmMain::LoadLanguage()
{
  TStringResource* table = StringResource;
  // Emptied first so that no text of the previous language stays behind; the built-in texts are
  // then added whatever language is chosen.
  table->Clear();
  for (const TBuiltinStrings& builtin : BuiltinStringTables)
    table->AddArray(builtin.Pairs, builtin.Count);
  table->SetFileName(prefs_.LanguageFile);
  if (!prefs_.LanguageFile.IsEmpty()) {
    // UnicodeString counts from 1, and the test for an empty name above makes reading the first
    // character valid.
    if (prefs_.LanguageFile[1] == u'!') {
      // Drops the "!": "!GERMAN" has 7 characters, so 6 are taken from position 2 and "GERMAN" is
      // left.
      const UnicodeString name = prefs_.LanguageFile.SubString(2, prefs_.LanguageFile.Length() - 1);
      // Any result other than 0 is a failure. It is shown and logged, the table's file name is
      // cleared, and the method carries on to set the captions.
      if (table->LoadFromResource(nullptr, name.c_str(), u"RESLANG") != 0) {
        MessageBoxW(nullptr, u"Error loading resource file", prefs_.LanguageFile.c_str(),
                    MB_TASKMODAL | MB_ICONERROR | MB_OK);
        LogError('R', "Error loading resource:", AnsiString(prefs_.LanguageFile).c_str());
        table->SetFileName(UnicodeString());
      }
    } else {
      const UnicodeString path = ProgramFolderPath() + u"etc_gui\\" + prefs_.LanguageFile + u".lng";
      // LoadFromFile takes no argument, so the full path has to be set in the table before the
      // call.
      table->SetFileName(path);
      if (table->LoadFromFile() != 0) {
        MessageBoxW(nullptr, u"Error loading resource file", path.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
        LogError('R', "Error loading resource file:", AnsiString(path).c_str());
        table->SetFileName(UnicodeString());
      }
    }
  } else {
    // The built-in texts come without a language file, so code page and font are set by hand here;
    // the font lines below read them back from the table.
    table->SetCharset(u"1251");
    table->SetFontName(u"MS Sans Serif");
  }
  // Text 5 of the table is the help file's name relative to the program folder.
  Application->HelpFile = ProgramFolderPath() + table->GetString(5);
  measuredNameFormat_ = table->GetString(2520);
  // The table holds a code page while the font wants a Windows character set, hence the
  // conversion. Both font lines must follow the load, which decides what the table returns.
  Font()->SetCharset(static_cast<uint8_t>(CharsetFromCodePage(table->GetCharset())));
  Font()->SetName(table->GetFontName());

  for (const ActionText& text : ActionTexts) {
    TCustomAction* action = FindAction(text.Action);
    // Entries whose action is not found are passed over, so the list may name more actions than
    // the window has.
    if (action == nullptr)
      continue;
    if (text.Caption != 0)
      SetControlCaptionFromResource(action, table, text.Caption);
    if (text.Hint != 0)
      SetControlHintFromResource(action, table, text.Hint);
  }
  // The R and T commands share the texts 4504 to 4506 and 5504 to 5506, and only the mark tells
  // them apart. The loop above has just set fresh texts; marking without that would add another
  // "R-" each time the language is loaded. Unlike there, these actions must exist.
  for (const char* name : {"actCmpTemplateCopy", "actCmpTemplateApply", "actCmpTemplateClear"}) {
    TCustomAction* action = FindAction(name);
    action->SetCaption(Marked(action->Caption(), u"R-"));
    action->SetHint(Marked(action->Hint(), u"R-"));
  }
  for (const char* name : {"actCmpTTemplateCopy", "actCmpTTemplatePaste", "actCmpTTemplateClear"}) {
    TCustomAction* action = FindAction(name);
    action->SetCaption(Marked(action->Caption(), u"T-"));
    action->SetHint(Marked(action->Hint(), u"T-"));
  }
  // A zero hint in ActionTexts would only leave the old one in place, so these two are emptied
  // explicitly.
  FindAction("actMeasAverStart")->SetHint(UnicodeString());
  FindAction("actMeasFastStart")->SetHint(UnicodeString());
  if (Modules != nullptr)
    Modules->RefreshPluginCaptions();
  // The windows already open take the new texts too.
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
      child->LoadLanguageStrings();
  // The events table, the progress window and the power window may not exist when the language is
  // loaded, so each is tested first.
  if (tracePages_ != nullptr && tracePages_->EventsTable != nullptr)
    tracePages_->EventsTable->LoadStrings();
  if (progressWindow_ != nullptr)
    progressWindow_->LoadStrings();
  if (powerWindow_ != nullptr)
    powerWindow_->LoadStrings();
  // Has to follow the ActionTexts loop: it sets captions on ribbon actions too, some with a unit,
  // and for an action in both lists the ribbon's text is the one that stays.
  LoadPageStrings();
  RegimeChanged(0);
  // Comes last, when all captions have their new texts.
  AlignRibbonGroupControls();
}

// Sets the texts that belong to the ribbon: tabs, File button, groups and item labels. It reads
// the string table LoadLanguage has filled and the distance unit from prefs_.
void TfrmMain::LoadPageStrings()
{
  TStringResource* table = StringResource;
  // Must come before the names are read, since GetCurrentName and GetSmallUnitName depend on the
  // unit set here. Without LenUnit the labels fall back to "km" and "m".
  if (LenUnit != nullptr)
    LenUnit->SetType(prefs_.DistanceUnit);
  const UnicodeString km = LenUnit != nullptr ? UnicodeString(LenUnit->GetCurrentName()) : UnicodeString(u"km");
  const UnicodeString small = LenUnit != nullptr ? UnicodeString(LenUnit->GetSmallUnitName()) : UnicodeString(u"m");
  const UnicodeString db = table->GetString(2000);
  // Asks for unit 0 by index, so this name does not follow the chosen distance unit as km does.
  const UnicodeString perKm = LenUnit != nullptr ? UnicodeString(LenUnit->GetName(0)) : UnicodeString(u"km");
  // tabs_ and RibbonTabs are matched by index, so both must have the same order.
  for (size_t t = 0; t < tabs_.size(); ++t)
    tabs_[t]->SetCaption(table->GetString(RibbonTabs[t].StringId));
  // The File button: the menu's caption without its accelerator mark.
  UnicodeString file = table->GetString(4100);
  // The position is looked up again after each deletion, so every "&" goes: "&File" becomes
  // "File".
  for (int at = file.Pos(u"&"); at > 0; at = file.Pos(u"&"))
    file.Delete(at, 1);
  // With an empty text the button keeps the caption it has.
  if (!file.IsEmpty())
    ribbon_->SetApplicationMenuCaption(file);
  for (const auto& [group, id] : groupIds_)
    group->SetCaption(table->GetString(id));
  for (int g = 0; g < RibbonGroupCount; ++g) {
    const RibbonGroupDef& def = RibbonGroups[g];
    for (int i = 0; i < def.Count; ++i) {
      const RibbonItemDef& item = def.Items[i];
      TCustomAction* action = item.Action != nullptr ? FindAction(item.Action) : nullptr;
      // Items without an action, with an unknown one or with text id 0 keep their present caption.
      if (action == nullptr || item.StringId == 0)
        continue;
      // The item's unit decides what goes with the label. Distances use the current unit's name or
      // its small unit, while the dB and nm names come from the string table and so follow the
      // language.
      switch (item.Unit) {
      case TLabelUnit::Plain:
        SetControlCaptionFromResource(action, table, item.StringId);
        break;
      case TLabelUnit::Km:
        SetLabelWithUnit(action, table, item.StringId, km);
        break;
      case TLabelUnit::Db:
        SetLabelWithUnit(action, table, item.StringId, db);
        break;
      case TLabelUnit::DbKm:
        // The values are per km in every distance unit.
        SetLabelWithUnit(action, table, item.StringId, db + u"/" + perKm);
        break;
      case TLabelUnit::Nm:
        SetLabelWithUnit(action, table, item.StringId, table->GetString(2011));
        break;
      case TLabelUnit::SmallUnit:
        SetLabelWithUnit(action, table, item.StringId, small);
        break;
      }
    }
  }
  // Called once after all the captions are set, not for each one.
  ribbon_->Changed();
}
