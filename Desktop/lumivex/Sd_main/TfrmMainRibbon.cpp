// The main window's actions and ribbon: the action list, the ribbon's
// pages, groups and items, tab changes, the layout of labelled controls and
// the controls that follow the trace windows.
#include <algorithm>

#include "MainActionTable.h"
#include "MainRibbonLayout.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "TfrmMain.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/RxCtrls.h"
#include "vcl/ShortCuts.h"

using namespace vcl;

namespace {

// Glyphs of the zoom commands on the quick access toolbar: a magnifier
// with a plus or minus, a bar across for the horizontal axis or upright
// for the vertical one, and a frame for the restored scale.
TImageList* MakeZoomImages(TComponent* owner)
{
  // Draws five glyphs side by side into one strip of 80 by 16 pixels, which AddMasked cuts into
  // images of the list's width. Their order must stay that of the quick access toolbar in
  // CreateRibbon, which numbers its commands from 0.
  auto* images = new TImageList(owner);
  images->SetWidth(16);
  images->SetHeight(16);
  TBitmap strip;
  strip.SetSize(80, 16);
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 80, 16));
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetWidth(2);
  for (int i = 0; i < 4; ++i) {
    const int x = i * 16;
    c->Brush()->SetStyle(bsClear);
    c->Ellipse(x + 2, 2, x + 12, 12);
    c->MoveTo(x + 10, 10);
    c->LineTo(x + 15, 15);
    // Glyphs 0 and 1 get a level bar, 2 and 3 an upright one. The even ones get a second stroke
    // across it, which makes the plus: for glyph 2 the bar stands at x 39 and the stroke crosses
    // it at y 7.
    const bool horizontal = i < 2;
    c->MoveTo(horizontal ? x + 4 : x + 7, horizontal ? 7 : 4);
    c->LineTo(horizontal ? x + 11 : x + 7, horizontal ? 7 : 11);
    if (i % 2 == 0) {
      c->MoveTo(horizontal ? x + 7 : x + 4, horizontal ? 5 : 7);
      c->LineTo(horizontal ? x + 7 : x + 11, horizontal ? 10 : 7);
    }
  }
  // The fifth image begins at x 64, so a frame from 66 to 78 lies inside it.
  c->Rectangle(66, 3, 78, 13);
  images->AddMasked(&strip, clWhite);
  return images;
}

// Regime each tab asks of a trace box (rgDamping 3, rgLength 1, rgORL 6).
constexpr int TabRegimes[TfrmMain::tabCount] = {3, 1, 6, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// Turns each row of the table into an action and enters it in actions_ under its name.
// CreateRibbon looks actions up by name, so this has to run first.
void TfrmMain::CreateActions()
{
  actionList_ = new TActionList(this);
  actionList_->SetName(u"ActionList");
  for (int i = 0; i < MainActionCount; ++i) {
    const MainActionDef& def = MainActionTable[i];
    auto* action = new TAction(this);
    action->SetName(UnicodeString(def.Name));
    action->SetActionList(actionList_);
    action->SetCategory(def.Category);
    action->SetCaption(def.Caption);
    action->Tag = def.Tag;
    // A row with an empty text gets no shortcut.
    if (def.ShortCut[0] != 0)
      action->SetShortCut(TextToShortCut(def.ShortCut));
    switch (def.Handler) {
    case TActionHandler::ChildProxy:
      action->OnExecute = [this](TObject* s) { ChildActionProxyExecute(s); };
      action->OnUpdate = [this](TObject* s) { ChildActionProxyUpdate(s); };
      break;
    // No update handler is set for these, so the child proxy does not decide whether they are
    // enabled.
    case TActionHandler::ChildProxyExecuteOnly:
      action->OnExecute = [this](TObject* s) { ChildActionProxyExecute(s); };
      break;
    case TActionHandler::FileExit:
      action->OnExecute = [this](TObject* s) { FileExit(s); };
      break;
    case TActionHandler::FilePrintSetup:
      action->OnExecute = [this](TObject* s) { FilePrintSetup(s); };
      break;
    case TActionHandler::AdvancedSetup:
      action->OnExecute = [this](TObject* s) { OnAdvancedSetupShow(s); };
      break;
    case TActionHandler::SetupPreferences:
      action->OnExecute = [this](TObject* s) { SetupPreferences(s); };
      break;
    case TActionHandler::Window:
      action->OnExecute = [this](TObject* s) { Window(s); };
      break;
    // Such an action can be found by name but does nothing until another method gives it a
    // handler.
    case TActionHandler::None:
      break;
    }
    // Names have to be unique: a second row with the same name would replace the first one here.
    actions_[def.Name] = action;
  }
  // Hidden in the form; the temperature ones shown by the constructor.
  for (const char* name : {"actModeDZ", "actFileReport2PDF", "actModeDampAver", "actModeBaseRef", "actModeTSensor"})
    actions_[name]->SetVisible(false);
}

// Tabs come before groups, because a group is placed on the page of its tab, and groups before the
// toolbar, whose zoom commands must be found by name. Afterwards the ribbon's own actions are in
// actions_ too, ready for CreateTracePages and the methods that wire handlers.
void TfrmMain::CreateRibbon()
{
  ribbonActions_ = new TActionManager(this);
  ribbonActions_->SetName(u"RibbonActionManager");
  ribbonActions_->LinkedActionLists()->Add()->SetActionList(actionList_);
  ribbon_ = new TRibbon(this);
  ribbon_->SetName(u"BrantelRibbon");
  ribbon_->SetParent(this);
  ribbon_->SetCaption(u"Lumivex Desktop");
  ribbonActions_->SetImages(MakeZoomImages(this));
  ribbon_->SetActionManager(ribbonActions_);
  // tabs_ keeps the order of the table, and the tab constants are used as indexes into that order,
  // so moving a row means changing the constants and TabRegimes with it.
  for (const RibbonTabDef& tab : RibbonTabs) {
    TRibbonTabItem* item = ribbon_->Tabs()->Add();
    item->SetCaption(tab.Caption);
    tabs_.push_back(item);
  }
  for (int g = 0; g < RibbonGroupCount; ++g) {
    const RibbonGroupDef& def = RibbonGroups[g];
    auto* group = new TRibbonGroup(this);
    group->SetName(UnicodeString(def.Name));
    group->SetCaption(def.Caption);
    group->SetPage(tabs_[static_cast<size_t>(def.Tab)]->Page());
    if (def.Launcher != nullptr)
      group->SetDialogAction(FindAction(def.Launcher));
    // The bar has to be added before BuildGroup, which finds it again through the group.
    ribbonActions_->ActionBars()->Add()->SetActionBar(group);
    groups_.push_back(group);
    groupIds_.emplace_back(group, def.StringId);
    BuildGroup(group, def.Items, def.Count);
  }

  auto* menu = new TRibbonApplicationMenuBar(this);
  ribbon_->SetApplicationMenuBar(menu);
  TActionBarItem* menuBar = ribbonActions_->ActionBars()->Add();
  menuBar->SetActionBar(menu);
  for (const char* name : {"actFileOpen", "actFileClose", "actFileCreate", "-", "actFileUpload", "actFileSave",
                           "actFileSaveAs", "-", "actFilePrint", "-", "actHelpAbout"}) {
    TActionClientItem* item = menuBar->Items()->Add();
    // A dash stands for a separator line and has no action behind it.
    if (std::string(name) == "-")
      item->SetCaption(u"-");
    else
      item->SetAction(FindAction(name));
  }
  auto* quick = new TRibbonQuickAccessToolbar(this);
  ribbon_->SetQuickAccessToolbar(quick);
  TActionBarItem* quickBar = ribbonActions_->ActionBars()->Add();
  quickBar->SetActionBar(quick);
  int image = 0;
  for (const char* name :
       {"actZoomXInLarge", "actZoomXOutLarge", "actZoomYInLarge", "actZoomYOutLarge", "actZoomOff"}) {
    // Counts along with the loop, so the first name gets glyph 0 of MakeZoomImages and actZoomOff
    // gets glyph 4.
    FindAction(name)->SetImageIndex(image++);
    TActionClientItem* item = quickBar->Items()->Add();
    item->SetAction(FindAction(name));
    item->SetShowCaption(false);
  }
  // The form's states: manual set-up and the LSA splice chosen, their
  // alternatives not yet offered.
  FindAction("actMeasPrmManual")->SetChecked(true);
  FindAction("actMeasPrmAuto")->SetEnabled(false);
  FindAction("actSpliceModeLSA")->SetChecked(true);
  FindAction("actSpliceMode2PT")->SetEnabled(false);
  ribbon_->OnTabChange = [this](TObject* s, int n, int o, bool& allow) { BrantelRibbonTabChange(s, n, o, allow); };
  // Chosen after OnTabChange is set, so a change raised by this call reaches the handler.
  ribbon_->SetTabIndex(tabBatch);
}

// Fills the bar of one group from its rows. An action that exists already is shared; otherwise one
// is made for the ribbon's own manager, so rows can introduce values and options that the main
// action table does not hold.
void TfrmMain::BuildGroup(TRibbonGroup* group, const RibbonItemDef* items, int count)
{
  TActionBarItem* bar = ribbonActions_->ActionBars()->FindActionBar(group);
  for (int i = 0; i < count; ++i) {
    const RibbonItemDef& def = items[i];
    TActionClientItem* item = bar->Items()->Add();
    if (def.Style == TRibbonItemStyle::Separator || def.Style == TRibbonItemStyle::HiddenSeparator) {
      item->SetCaption(u"-");
      // A hidden separator is still added as an item, so AlignRibbonGroupControls ends a run of
      // controls at it although nothing is drawn.
      item->SetVisible(def.Style == TRibbonItemStyle::Separator);
      continue;
    }
    TCustomAction* action = FindAction(def.Action);
    if (action == nullptr) {
      // A page value or option action of the ribbon's own manager.
      auto* own = new TAction(this);
      own->SetName(UnicodeString(def.Action));
      own->SetActionList(ribbonActions_);
      own->SetCaption(def.Caption);
      if (def.Style == TRibbonItemStyle::Check || def.Style == TRibbonItemStyle::Radio)
        own->SetAutoCheck(true);
      // Options with the same number other than 0 exclude each other; 0 leaves an option on its
      // own.
      if (def.Group != 0)
        own->SetGroupIndex(def.Group);
      // Value items carry a caption and a control (the page handlers react
      // to the control), options check themselves; the page's commands get
      // their handlers with the pages and stay disabled until then.
      if (def.Style != TRibbonItemStyle::Button)
        own->OnExecute = [](TObject*) {};
      action = own;
      // Entered at once, so a later row or a page handler can find the action by its name.
      actions_[def.Action] = own;
    }
    item->SetAction(action);
    if (def.Hidden)
      item->SetVisible(false);
    switch (def.Style) {
    case TRibbonItemStyle::Check:
      item->SetCommandStyle(csCheckBox);
      break;
    case TRibbonItemStyle::Radio:
      item->SetCommandStyle(csRadioButton);
      break;
    case TRibbonItemStyle::Control: {
      item->SetCommandStyle(csControl);
      TWinControl* control = nullptr;
      // Any kind other than a combo or a spin edit becomes a read-only edit, which displays a
      // value and takes no input.
      switch (ValueControlOf(def.Control)) {
      case TValueControl::Combo: {
        auto* combo = new TComboBox(this);
        combo->SetStyle(csDropDownList);
        control = combo;
        break;
      }
      case TValueControl::Spin:
        control = new TRxSpinEdit(this);
        break;
      default: {
        auto* edit = new TEdit(this);
        edit->SetReadOnly(true);
        control = edit;
        break;
      }
      }
      // Components of one owner may not share a name, so the number of controls made so far is
      // appended: with 12 present, EditLT becomes EditLT12. Lookups use the plain name, which is
      // the key in valueControls_.
      control->SetName(UnicodeString(def.Control) + UnicodeString(static_cast<int>(valueControls_.size())));
      control->SetParent(ribbon_);
      control->SetWidth(70);
      item->SetContainedControl(control);
      valueControls_[def.Control] = control;
      break;
    }
    default:
      break;
    }
  }
}

// The active control is reset for any tab, before the page's handler is deactivated. Tabs without
// a handler, and calls made before the pages exist, stop after that.
void TfrmMain::DeactivatePage(int index)
{
  ResetActiveControl();
  if (TRibbonPageHandler* page = tracePages_ != nullptr ? tracePages_->ForTab(index) : nullptr)
    page->Deactivate();
}

void TfrmMain::ActivatePage(int index)
{
  // The index is checked before it is used on TabRegimes.
  if (index < 0 || index >= tabCount)
    return;
  // A regime of 0 leaves the last one standing: after tab 2 and then tab 5, lastRegime_ is still
  // 6, and CreateChild gives that to the next window.
  if (TabRegimes[index] != 0)
    lastRegime_ = TabRegimes[index];
  if (index == tabSettings)
    ShowPreferencesPage();
  else if (index == tabView)
    ShowViewPage();
  // The handler comes last, when lastRegime_ already fits the new tab.
  if (TRibbonPageHandler* page = tracePages_ != nullptr ? tracePages_->ForTab(index) : nullptr)
    page->Activate();
}

// The change is always allowed. The old page is left before the new one is entered, so the two
// handlers are not active together, and the controls are aligned once the new page has been set
// up.
void TfrmMain::BrantelRibbonTabChange(TObject*, int NewIndex, int OldIndex, bool& AllowChange)
{
  AllowChange = true;
  DeactivatePage(OldIndex);
  ActivatePage(NewIndex);
  AlignRibbonGroupControls();
}

// Gives the labelled controls between two separators a common width, so that their boxes line up.
// Items of other kinds are passed over without ending a run.
void TfrmMain::AlignRibbonGroupControls()
{
  TBitmap measure;
  // A single pixel is enough, as the bitmap only lends a canvas for measuring text in this
  // window's font.
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  TActionBars* bars = ribbonActions_->ActionBars();
  for (int b = 0; b < bars->Count(); ++b) {
    TActionClients* items = bars->Items(b)->Items();
    std::vector<TActionClientItem*> run;
    const auto finish = [&] {
      if (run.empty())
        return;
      int width = 0;
      for (TActionClientItem* item : run) {
        auto* action = dynamic_cast<TCustomAction*>(item->Action());
        // The widest caption sets the width for the whole run, with 85 pixels added for the
        // control of 70 and some space: captions of 40 and 62 pixels make both items 147 wide. An
        // item without an action adds nothing.
        width = std::max(width, action != nullptr ? measure.Canvas()->TextWidth(action->Caption()) + 85 : 0);
      }
      for (TActionClientItem* item : run) {
        item->SetWidth(width);
        if (TControl* control = item->ContainedControl())
          control->SetWidth(70);
      }
      // Emptied so that the next run is measured on its own.
      run.clear();
    };
    for (int i = 0; i < items->Count(); ++i) {
      TActionClientItem* item = items->Items(i);
      if (item->Caption() == u"-") {
        finish();
        continue;
      }
      if (item->CommandStyle() == csControl)
        run.push_back(item);
    }
    // The last run has no separator after it and would be left out without this call.
    finish();
  }
  ribbon_->Changed();
}

// Switches the trace commands together; CreateChild turns them on with the first trace window.
// Texts are emptied only when switching off, since new values come from the page handlers. A name
// that is not found is skipped without notice, so a misspelled one simply has no effect.
void TfrmMain::EnableTraceControls(bool enable)
{
  // Keys of valueControls_. A new control that shows trace data belongs here as well, or it keeps
  // its old text when the trace controls are switched off.
  static const char* const emptied[] = {"TraceInfoDateTime",
                                        "TraceInfoSupplier",
                                        "TraceInfoMFID",
                                        "TraceInfoActualWL",
                                        "TraceInfoDistRange",
                                        "TraceInfoResolution",
                                        "RefrIndexDistToLeft",
                                        "RefrIndexDistToRight",
                                        "ReflCoeffValue",
                                        "TwoMarkersLengthValue",
                                        "TwoMarkersRValue",
                                        "TwoMarkersRLValue",
                                        "TwoMarkersLSADbValue",
                                        "TwoMarkersLSADbKmValue",
                                        "TwoMarkers2PtDbValue",
                                        "TwoMarkers2PtDbKmValue",
                                        "EventMarkersDistanceEdit",
                                        "EventMarkersRightEdit",
                                        "EventMarkersLeftEdit",
                                        "EventMarkersAdditionalLeftEdit",
                                        "EventMarkersAdditionalRightEdit",
                                        "EventMarkersSpliceDbValue",
                                        "EventMarkersLeftFLValue",
                                        "EventMarkersRightFLValue",
                                        "OrlLengthLValue",
                                        "OrlLengthRValue",
                                        "OrlLengthRLValue",
                                        "ORLdBValue",
                                        "ORLdBkmValue",
                                        "ORLReflectanceValue"};
  // Names of actions, not of controls. The values appear here too, because each labelled control
  // hangs on an action of its own.
  static const char* const switched[] = {"actTraceInfoDateTime",
                                         "actTraceInfoSupplierName",
                                         "actTraceInfoMainframeId",
                                         "actTraceInfoActualWL",
                                         "actTraceInfoLmax",
                                         "actTraceInfoResolution",
                                         "actRefrIndexDistToLeft",
                                         "actRefrIndexDistToRight",
                                         "actRefrIndexEdit",
                                         "actBackscCoeffReflectionCoeff",
                                         "actBackscCoeffBackscatterCoeff",
                                         "actTraceInfoUserOffset",
                                         "actEditLT",
                                         "actEditRT",
                                         "actEditET",
                                         "actEditCT",
                                         "actTwoMarkersL",
                                         "actTwoMarkersR",
                                         "actTwoMarkersRL",
                                         "actTwoMarkersLsaDb",
                                         "actTwoMarkersLsaDbKm",
                                         "actTwoMarkers2PtDb",
                                         "actTwoMarkers2PtDbKm",
                                         "actTwoMarkersShowApproxLine",
                                         "actEventsMarkersLockMarker",
                                         "actEventMarkersL",
                                         "actEventMarkersR",
                                         "actEventMarkersRL",
                                         "actAdditionalLeft",
                                         "actAdditionalRight",
                                         "actEventDistance",
                                         "actLeftFLDisplay",
                                         "actRightFLDisplay",
                                         "actEventMarkersSplDb",
                                         "actEventMarkersSplDbKm",
                                         "actEventMarkersAutoMarker",
                                         "actEventIndexPrev",
                                         "actEventIndexNext",
                                         "actEventIndex",
                                         "actSaveEvent",
                                         "actEventMarkersReflectance",
                                         "actOrlLValue",
                                         "actOrlRValue",
                                         "actOrlRLValue",
                                         "actOrlDb",
                                         "actOrlDbKm",
                                         "actOrlReflectance"};
  if (!enable) {
    for (const char* name : emptied) {
      const auto found = valueControls_.find(name);
      if (found != valueControls_.end())
        found->second->SetText(UnicodeString());
    }
    // The marker lock is released as well, so that the next trace window does not begin with a
    // lock left by an earlier one.
    if (TCustomAction* lock = FindAction("actEventsMarkersLockMarker"))
      lock->SetChecked(false);
  }
  for (const char* name : switched)
    if (TCustomAction* action = FindAction(name))
      action->SetEnabled(enable);
  ribbon_->Changed();
}
