// The main window's own commands: the settings and view pages, the zoom
// factors, the event filter, the trace list's show and hide, the
// preferences, colours, window list, help and about dialogs, the window
// menu of the ribbon's window buttons and the question about the file
// associations.
#include <windows.h>

#include <memory>
#include <vector>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Sd_prefs/TfrmPreferences.h"
#include "TMDIRibbonSystemButtonGroup.h"
#include "TMsgBoxCheck.h"
#include "TOverviewPopupMenu.h"
#include "TRefBox.h"
#include "TfrmAbout.h"
#include "TfrmChild.h"
#include "TfrmMain.h"
#include "TfrmRefListContainer.h"
#include "TfrmSetupColors.h"
#include "TfrmWndList.h"
#include "Vcl_util/FileAssociations.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TLenUnit.h"
#include "vcl/TApplication.h"
#include "win/rsrc.h"
#include "win/shellapi.h"

using namespace vcl;

namespace {

// Gives an empty string while the string table does not exist, so callers can use the result
// without testing StringResource first.
UnicodeString TableText(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

// The order is tied to the text ids: entry i is shown with text firstText + i, so 110 goes with
// 4621 on the X side and 4631 on the Y side. A reordered or added factor needs its text moved or
// added as well.
constexpr int ZoomFactors[5] = {110, 130, 200, 500, 1000};

// The position in this array is the only link between a check box and its preference.
// ShowPreferencesPage and ApplyPreferencesPage each hold a list of the eight fields in this same
// order, from DoFilter to AutoScrollV, so a change here has to be made in all three places.
const char* const PreferenceChecks[] = {"actPrefsApplyFilterToNew",   "actApplyAnalysisToNew",
                                        "actPrefsInitDeviceOnStart",  "actPrefsTraceShowGrid",
                                        "actPrefTraceShowEventBar",   "actPrefsTraceShowEventInfo",
                                        "actPrefsTraceShowGridMarks", "actPrefsTraceBindWhenScrolling"};

// Gets the combo's string list through the LONG_PTR argument. The "!" put before each name tells a
// built-in resource from a language file; LoadLanguage tests for it and cuts it off again.
BOOL CALLBACK AddLanguageResource(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
  // Numbered resources have no name to show.
  if (!IS_INTRESOURCE(name))
    reinterpret_cast<TStrings*>(list)->Add(u"!" + UnicodeString(name));
  // EnumResourceNamesW stops at the first FALSE, so numbered resources are passed over without
  // ending the search.
  return TRUE;
}

// Each item carries its factor as a plain number in the object pointer. No object is created, so
// there is nothing to free and the pointer must not be followed.
void FillFactors(TComboBox* combo, int firstText, int selected)
{
  combo->Items()->Clear();
  // Stays at -1 when the selected factor is not one of the five. With 200 the loop below selects
  // index 2; with 150 nothing is selected.
  combo->SetItemIndex(-1);
  for (int i = 0; i < 5; ++i)
    combo->Items()->AddObject(TableText(firstText + i),
                              reinterpret_cast<TObject*>(static_cast<intptr_t>(ZoomFactors[i])));
  for (int i = 0; i < 5; ++i)
    if (ZoomFactors[i] == selected)
      combo->SetItemIndex(i);
}

// Without a selection the current factor is handed back, so a stored value that is not in the list
// survives when the page is applied.
int ChosenFactor(TComboBox* combo, int current)
{
  const int index = combo->ItemIndex();
  if (index < 0)
    return current;
  return static_cast<int>(reinterpret_cast<intptr_t>(combo->Items()->Objects(index)));
}

}  // namespace

// Connects the actions, combos and menus to their handlers. Apart from the event filter and the
// preference checks, the actions are used without a null test, so they must already exist under
// these names when this runs.
void TfrmMain::WireMainCommands()
{
  for (int tag : {1, 2, 3, 4, 5}) {
    TCustomAction* x = FindAction(("actZoomXSelect" + std::to_string(tag)).c_str());
    TCustomAction* y = FindAction(("actZoomYSelect" + std::to_string(tag)).c_str());
    x->OnExecute = [this](TObject* s) { actZoomXSelectExecute(s); };
    x->OnUpdate = [this](TObject* s) { actZoomXSelectUpdate(s); };
    y->OnExecute = [this](TObject* s) { actZoomYSelectExecute(s); };
    y->OnUpdate = [this](TObject* s) { actZoomYSelectUpdate(s); };
  }
  pmnZoomXSelect = new TPopupMenu(this);
  pmnZoomYSelect = new TPopupMenu(this);
  for (int i = 1; i <= 5; ++i) {
    for (auto [menu, prefix] :
         {std::pair{pmnZoomXSelect, "actZoomXSelect"}, std::pair{pmnZoomYSelect, "actZoomYSelect"}}) {
      // The menu is passed as the item's owner, which ties the item's lifetime to it. Caption,
      // check mark and click all come from the action, so the item needs no handler of its own.
      auto* item = new TMenuItem(menu);
      item->SetAction(FindAction((prefix + std::to_string(i)).c_str()));
      menu->Items()->Add(item);
    }
  }
  if (TCustomAction* filter = FindAction("actEventFilter")) {
    filter->OnExecute = [this](TObject* s) { actEventFilterExecute(s); };
    filter->OnUpdate = [this](TObject* s) { actEventFilterUpdate(s); };
  }
  // The View page's switch of the docked trace list.
  TCustomAction* overview = FindAction("actShowRefListOverview");
  overview->OnExecute = [this](TObject* s) { actShowRefListOverviewExecute(s); };
  overview->OnUpdate = [this](TObject* s) { actShowRefListOverviewUpdate(s); };
  FindAction("actSetupColors")->OnExecute = [this](TObject* s) { SetupColors(s); };
  FindAction("actWindowList")->OnExecute = [this](TObject* s) { Window(s); };
  FindAction("actHelpHelp")->OnExecute = [this](TObject* s) { HelpExecute(s); };
  FindAction("actHelpAbout")->OnExecute = [this](TObject* s) { HelpAbout(s); };
  // Whichever check box is clicked, SavePreferences reads and stores the whole page, not just the
  // one that changed.
  for (const char* name : PreferenceChecks)
    if (TCustomAction* check = FindAction(name))
      check->OnExecute = [this](TObject* s) { SavePreferences(s); };
  for (const char* name : {"cbxDistanceUnit", "cbxLanguageFile"})
    if (auto* combo = dynamic_cast<TComboBox*>(valueControls_[name]))
      combo->OnChange = [this](TObject* s) { SavePreferences(s); };
  for (const char* name : {"cbxZoomXSelect", "cbxZoomYSelect"})
    if (auto* combo = dynamic_cast<TComboBox*>(valueControls_[name]))
      combo->OnChange = [this](TObject* s) { SaveZoomFactors(s); };

  overviewMenu_ = new TOverviewPopupMenu(this);
  overviewMenu_->Alignment = paRight;
  overviewMenu_->OnItemClick = [this](TObject* s) { ActivateWindowFromMenu(s); };
  mdiButtons_ = TMDIRibbonSystemButtonGroup::Instance(ribbon_);
  // The context argument is ignored because the lambda already holds this window.
  mdiButtons_->OnWindowList = [this](void*) { ShowOverviewMenu(); };
  mdiButtons_->WindowListContext = this;
}

// Raises the child and then makes it the active one. The window list dialog and the window menu
// both end here.
void TfrmMain::BringChildToFront(TForm* child)
{
  // On top alone does not make an MDI child the active one.
  child->BringToFront();
  // WM_MDIACTIVATE is a message to the MDI client window, not to the frame or the child, with the
  // child's handle in wParam.
  if (ClientHandle() != nullptr)
    SendMessageW(ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->Handle()), 0);
}

// Keeps the active trace box disabled for as long as the dialog is open and returns the modal
// result. It suits dialogs with nothing to apply before the box is enabled again; SetupPreferences
// and SetupColors make the two calls themselves.
int TfrmMain::ShowDialog(TForm* dialog)
{
  EnableActiveRefBox(false);
  const int result = dialog->ShowModal();
  EnableActiveRefBox(true);
  return result;
}

// Fills the page from prefs_, the reverse of ApplyPreferencesPage. If either combo is absent, the
// page is left as it is.
void TfrmMain::ShowPreferencesPage()
{
  auto* units = dynamic_cast<TComboBox*>(valueControls_["cbxDistanceUnit"]);
  auto* languages = dynamic_cast<TComboBox*>(valueControls_["cbxLanguageFile"]);
  if (units == nullptr || languages == nullptr)
    return;
  units->Items()->Clear();
  languages->Items()->Clear();
  const int checks[] = {prefs_.DoFilter,     prefs_.DoAuto,        prefs_.CheckDevice,   prefs_.ShowGrid,
                        prefs_.ShowEventBar, prefs_.ShowEventInfo, prefs_.ShowGridMarks, prefs_.AutoScrollV};
  for (size_t i = 0; i < std::size(PreferenceChecks); ++i)
    if (TCustomAction* check = FindAction(PreferenceChecks[i]))
      check->SetChecked(checks[i] != 0);
  // Five entries are added even without LenUnit, as blanks, so that an item's index is still the
  // DistanceUnit value.
  for (int i = 0; i < 5; ++i)
    units->Items()->Add(LenUnit != nullptr ? AnsiString(LenUnit->GetName(i)).ToUnicode() : UnicodeString());
  // An out-of-range unit shows as no selection, and ApplyPreferencesPage then leaves the stored
  // value alone.
  units->SetItemIndex(prefs_.DistanceUnit >= 0 && prefs_.DistanceUnit < 5 ? prefs_.DistanceUnit : -1);

  TStrings* list = languages->Items();
  // Must stay at index 0: ApplyPreferencesPage stores that entry as an empty name, which
  // LoadLanguage takes as the built-in texts.
  list->Add(u"english");
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((ProgramFolderPath() + u"etc_gui\\*.lng").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on to
      // the next entry.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        continue;
      const UnicodeString name(found.cFileName);
      // Cuts the four characters of ".lng": "german.lng" has 10 characters and is listed as
      // "german". LoadLanguage adds the extension back.
      list->Add(name.SubString(1, name.Length() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // A null module means the program's own executable. These names come after the files, each with
  // its "!" in front.
  EnumResourceNamesW(nullptr, u"RESLANG", AddLanguageResource, reinterpret_cast<LONG_PTR>(list));
  const int selected = list->IndexOf(prefs_.LanguageFile);
  // An empty LanguageFile, or one that is no longer listed, falls back to index 0, the "english"
  // entry.
  languages->SetItemIndex(selected >= 0 ? selected : 0);
}

// Reads the controls into prefs_, stores them and brings the program into line. prefs_ has to be
// complete before LoadLanguage, which takes both the language and the distance unit from it.
void TfrmMain::ApplyPreferencesPage()
{
  auto* units = dynamic_cast<TComboBox*>(valueControls_["cbxDistanceUnit"]);
  auto* languages = dynamic_cast<TComboBox*>(valueControls_["cbxLanguageFile"]);
  if (units == nullptr || languages == nullptr)
    return;
  if (units->ItemIndex() >= 0)
    prefs_.DistanceUnit = units->ItemIndex();
  const int language = languages->ItemIndex();
  // Both no selection (-1) and the first entry (0) become the empty name; from index 1 on the
  // item's text is stored, including the "!" of a resource.
  prefs_.LanguageFile = language <= 0 ? UnicodeString() : languages->Items()->Strings(language);
  // Same order as PreferenceChecks. Pointers are used so that the loop can write into the separate
  // fields by index.
  int* const fields[] = {&prefs_.DoFilter,     &prefs_.DoAuto,        &prefs_.CheckDevice,   &prefs_.ShowGrid,
                         &prefs_.ShowEventBar, &prefs_.ShowEventInfo, &prefs_.ShowGridMarks, &prefs_.AutoScrollV};
  for (size_t i = 0; i < std::size(PreferenceChecks); ++i)
    if (TCustomAction* check = FindAction(PreferenceChecks[i]))
      *fields[i] = check->Checked() ? 1 : 0;
  prefs_.Write();
  LoadLanguage();
  RegimeChanged(0);
  ApplyPreferencesToWindows(false);
}

// Only trace windows are touched; other MDI children fail the cast and are skipped. The
// temperature tip is updated just for windows in temperature mode, and only when the caller asks
// for it, as SetupPreferences does.
void TfrmMain::ApplyPreferencesToWindows(bool withTemperatureTip)
{
  for (int i = MDIChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i));
    if (child == nullptr)
      continue;
    child->RefreshView(false);
    child->ApplyPreferences();
    if (withTemperatureTip && child->IsTemperatureMode())
      child->UpdateMaxTemperatureTip();
  }
}

void TfrmMain::SavePreferences(TObject*) { ApplyPreferencesPage(); }

// 4621 and 4631 are the first of five consecutive text ids, the same ones that caption the
// actZoomXSelect and actZoomYSelect actions.
void TfrmMain::ShowViewPage()
{
  if (auto* x = dynamic_cast<TComboBox*>(valueControls_["cbxZoomXSelect"]))
    FillFactors(x, 4621, prefs_.ZoomHorzValue);
  if (auto* y = dynamic_cast<TComboBox*>(valueControls_["cbxZoomYSelect"]))
    FillFactors(y, 4631, prefs_.ZoomVertValue);
}

// Sets both directions even if only one combo changed; the other one just gets its present factor
// again.
void TfrmMain::ApplyViewPage()
{
  if (auto* x = dynamic_cast<TComboBox*>(valueControls_["cbxZoomXSelect"]))
    SetZoomFactor(true, ChosenFactor(x, prefs_.ZoomHorzValue));
  if (auto* y = dynamic_cast<TComboBox*>(valueControls_["cbxZoomYSelect"]))
    SetZoomFactor(false, ChosenFactor(y, prefs_.ZoomVertValue));
}

void TfrmMain::SaveZoomFactors(TObject*) { ApplyViewPage(); }

// Changes the preference and every open trace window together, since each window's RefBox keeps
// its own copy of the factor.
void TfrmMain::SetZoomFactor(bool horizontal, int factor)
{
  (horizontal ? prefs_.ZoomHorzValue : prefs_.ZoomVertValue) = factor;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
      (horizontal ? child->RefBox->ZoomScaleLargeHorz : child->RefBox->ZoomScaleLargeVert) = factor;
}

void TfrmMain::actZoomXSelectExecute(TObject* Sender)
{
  // The Tag is used as the factor itself, so it has to hold a value such as 110 and not the 1 to 5
  // from the action's name.
  SetZoomFactor(true, static_cast<int>(static_cast<TComponent*>(Sender)->Tag));
}

void TfrmMain::actZoomXSelectUpdate(TObject* Sender)
{
  auto* action = static_cast<TCustomAction*>(Sender);
  action->SetChecked(action->Tag == prefs_.ZoomHorzValue);
}

void TfrmMain::actZoomYSelectExecute(TObject* Sender)
{
  SetZoomFactor(false, static_cast<int>(static_cast<TComponent*>(Sender)->Tag));
}

void TfrmMain::actZoomYSelectUpdate(TObject* Sender)
{
  auto* action = static_cast<TCustomAction*>(Sender);
  action->SetChecked(action->Tag == prefs_.ZoomVertValue);
}

// Checked is taken as the state the user wants: checked enables the current trace's filter,
// unchecked disables it. Without a trace or a filter that step is skipped, but the marks are still
// rebuilt and the box repainted.
void TfrmMain::actEventFilterExecute(TObject* Sender)
{
  TfrmChild* child = ActiveChild();
  if (child == nullptr)
    return;
  auto* action = static_cast<TCustomAction*>(Sender);
  if (TRef* current = child->CurrentRef(); current != nullptr && current->GetEventFilter() != nullptr) {
    if (action->Checked())
      current->GetEventFilter()->Enable();
    else
      current->GetEventFilter()->Disable();
  }
  child->RebuildEventMarks(true);
  child->RefBox->Invalidate();
}

// The command needs an active trace window with at least one trace in it.
void TfrmMain::actEventFilterUpdate(TObject* Sender)
{
  TfrmChild* child = ActiveChild();
  static_cast<TCustomAction*>(Sender)->SetEnabled(child != nullptr && child->GetRefCount() > 0);
}

void TfrmMain::actShowRefListOverviewExecute(TObject*) { refListContainer_->SetVisible(!refListContainer_->Visible()); }

void TfrmMain::actShowRefListOverviewUpdate(TObject* Sender)
{
  // Read from the list itself, so the check mark is right however the list was shown or hidden.
  static_cast<TCustomAction*>(Sender)->SetChecked(refListContainer_->Visible());
}

// The dialog works on a copy of the preferences, and prefs_ changes only on mrOk. The inner block
// destroys the dialog before the trace box is enabled again.
void TfrmMain::SetupPreferences(TObject*)
{
  EnableActiveRefBox(false);
  {
    TfrmPreferences dialog(this, ProgramFolderPath());
    dialog.Preferences().Assign(prefs_);
    if (dialog.ShowModal() == mrOk) {
      prefs_.Assign(dialog.Preferences());
      // Runs after the assignment because it reads the new language and unit from prefs_; the
      // windows are refreshed once the texts are in place.
      LoadLanguage();
      RegimeChanged(0);
      ApplyPreferencesToWindows(true);
      if (files_ != nullptr)
        files_->SetSaveAsExSetupFile(prefs_.SaveAsExSetupFile);
      // Registers the main window for dropped files or withdraws it, so the setting takes effect
      // at once.
      DragAcceptFiles(Handle(), prefs_.EnableFilesDrop ? TRUE : FALSE);
    }
  }
  EnableActiveRefBox(true);
}

void TfrmMain::SetupColors(TObject*)
{
  EnableActiveRefBox(false);
  {
    TfrmSetupColors dialog(this);
    // A copy again: cancelling leaves colors_ and the open windows untouched.
    dialog.Colors().Assign(colors_);
    if (dialog.ShowModal() == mrOk) {
      colors_.Assign(dialog.Colors());
      for (int i = MDIChildCount() - 1; i >= 0; --i)
        if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
          child->ApplyColors();
    }
  }
  EnableActiveRefBox(true);
}

// One handler for several window commands, told apart by the sender's Tag; an unknown Tag does
// nothing.
void TfrmMain::Window(TObject* Sender)
{
  switch (static_cast<TComponent*>(Sender)->Tag) {
  case 801:
    Cascade();
    break;
  case 802:
    Tile();
    break;
  case 803:
    ArrangeIcons();
    break;
  case 804: {
    if (TraceWindowCount() == 0)
      return;
    TfrmWndList list(this, this);
    // The choice is read while the dialog object still exists, and it can be null even after mrOk.
    if (ShowDialog(&list) == mrOk)
      if (TForm* chosen = list.SelectedWindow())
        BringChildToFront(chosen);
    break;
  }
  default:
    break;
  }
}

void TfrmMain::HelpExecute(TObject*)
{
  // LoadLanguage sets HelpFile from the string table, so the help file goes with the chosen
  // language.
  if (!Application->HelpFile.IsEmpty())
    Application->HelpContext(10);
}

void TfrmMain::HelpAbout(TObject*)
{
  TfrmAbout about(this);
  ShowDialog(&about);
}

// The menu is built anew each time it opens, so it lists the windows open at that moment.
// ActivateWindowFromMenu depends on the order of this loop.
void TfrmMain::ShowOverviewMenu()
{
  overviewMenu_->Items()->Clear();
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
      overviewMenu_->AddWindow(child->CurrentRef(), child->RefBox);
  const TPoint at = mdiButtons_->GetWindowListPoint();
  overviewMenu_->Popup(at.X, at.Y);
}

void TfrmMain::ActivateWindowFromMenu(TObject* Sender)
{
  // The menu's entries are the trace windows in the order it listed them.
  std::vector<TfrmChild*> windows;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
      windows.push_back(child);
  // The Tag is a zero-based position: with two windows, 1 picks the second and 2 is refused. A
  // negative Tag turns into a huge unsigned number and is refused by the same test.
  const auto index = static_cast<size_t>(static_cast<TComponent*>(Sender)->Tag);
  if (windows.empty() || index >= windows.size())
    return;
  BringChildToFront(windows[index]);
  // Comes after the activation so that it applies to the window just chosen.
  EnableActiveRefBox(true);
}

// Asks only when the associations are not in place already. The warning appears only if the user
// agreed and the registration then failed; after any other answer RegisterFileAssociations is not
// called.
void TfrmMain::AskFileAssociations()
{
  if (CheckFileAssociations())
    return;
  const int answer =
      MessageBoxWithCheck(this, TableText(28607), Application->Title(), MB_YESNO, 0, u"RegisterAssociations");
  if (answer == mrYes && !RegisterFileAssociations())
    MessageBoxW(Handle(), TableText(28609).c_str(), Application->Title().c_str(), MB_OK | MB_ICONWARNING);
}
