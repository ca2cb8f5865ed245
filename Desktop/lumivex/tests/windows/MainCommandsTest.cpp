// The main window's own commands in the test process: the colours dialog
// and the about box, the settings and view pages with the zoom factors,
// the window list, the ribbon's window buttons and their window menu, quick
// paste, the template traces of the temperature series and the question
// about the file associations.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "Mdisysmnbtn/TMDIRibbonSystemButton.h"
#include "Mdisysmngp/TMDIRibbonSystemButtonGroup.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TViewColors.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "Sd_about/TfrmAbout.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_colors/TfrmSetupColors.h"
#include "Sd_evtbl/TfrmEventsTable.h"
#include "Sd_evtbl/ViewTexts.h"
#include "Sd_main/TfrmMain.h"
#include "Sd_msgboxcheck/TMsgBoxCheck.h"
#include "Sd_otdr/TfrmProgress.h"
#include "Sd_overviewmenu/TOverviewMenuItem.h"
#include "Sd_overviewmenu/TOverviewPopupMenu.h"
#include "Sd_reflistcontainer/TfrmRefListContainer.h"
#include "Sd_wlist/MinimizeName.h"
#include "Sd_wlist/TfrmWndList.h"
#include "Sd_wpast/TfrmWndPast.h"
#include "Vcl_util/FileAssociations.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleFiles.h"
#include "WindowsFixture.h"
#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "vcl/TApplication.h"
#include "vcl/TTimer.h"
#include "win/process.h"
#include "win/registry.h"

using namespace vcl;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

// Folder with the sample Russian.lng that the settings page test copies in.
extern const char WINRUN_SCRIPTS[];

namespace {

// Acts on the first form of type T once it is shown (a modal dialog of the
// command under test); the timer goes with the test.
template <class T>
class WhenShown {
public:
  // Running a modal command blocks the test until the dialog closes, so the action has to come
  // from a timer that fires inside the dialog's own message loop. The action must end the dialog,
  // or the command under test would not return. Create the object before executing the command.
  explicit WhenShown(std::function<void(T*)> act) : act_(std::move(act))
  {
    timer_.SetInterval(30);
    timer_.OnTimer = [this](TObject*) {
      // A form may exist before it is shown, so hidden ones are passed over and the next tick, 30
      // ms later, looks again.
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form != nullptr && form->Visible()) {
          // Stopped before the action runs: the action may pump messages, and another tick would
          // then act on the same dialog a second time.
          timer_.SetEnabled(false);
          ++seen;
          act_(form);
          return;
        }
    };
  }
  // Tells the test whether the dialog came up at all. It reaches 1 at most, as the timer is not
  // started again.
  int seen = 0;

private:
  std::function<void(T*)> act_;
  // Declared after act_, so it is destroyed first and no tick can find the function already gone.
  TTimer timer_{nullptr};
};

// Fixture with the main window running in the test process and a registry hive of its own. A test
// writes its traces and settings, calls Start and then drives the commands through the main
// window's actions. Work that the window posts to itself is done only when messages are pumped, so
// PumpMessages stands between a command and a check of its effect on the windows.
class MainCommands : public MainWindowInProcess {
protected:
  void SetUp() override
  {
    MainWindowInProcess::SetUp();
    win::SetRegistryHive(root_ / "registry.hive");
  }
  void TearDown() override
  {
    // Some tests delete the main window themselves and set the pointer to null; there is nothing
    // left to close then.
    if (main != nullptr)
      CloseAll();
    MainWindowInProcess::TearDown();
    // The hive goes last, after the base teardown, so whatever the main window does while it ends
    // still meets the test's registry.
    win::SetRegistryHive({});
  }
  // Answers the new window, or null when no window was added. The count is compared because after
  // a failed open the active window would be an older one.
  TfrmChild* Open(const std::u16string& name)
  {
    const size_t before = Windows().size();
    main->OpenTraceFile(UnicodeString(name), 0);
    PumpMessages();
    const auto now = Windows();
    return now.size() > before ? main->ActiveChild() : nullptr;
  }
  // one.sor's window receives the quick paste; two.sor's window holds
  // three.sor as well.
  void OpenQuickPasteWindows(TfrmChild*& receiver, TfrmChild*& second)
  {
    for (const char16_t* name : {u"one", u"two", u"three"})
      WriteTrace(u"C:\\Lumivex\\share\\" + std::u16string(name) + u".sor");
    Start();
    receiver = Open(u"C:\\Lumivex\\share\\one.sor");
    second = Open(u"C:\\Lumivex\\share\\two.sor");
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(second, nullptr);
    // Loaded apart from any window and then added, so two.sor's window holds it at index 1 without
    // a window of its own.
    auto* extra = new TRef(u"C:\\Lumivex\\share\\three.sor");
    ASSERT_TRUE(main->Files()->Traces().LoadRef(extra));
    second->AddRef(extra, true);
  }
  TComboBox* Combo(const char* name) const
  {
    // The ribbon's value controls carry their name and a number.
    for (int i = 0; i < main->ComponentCount(); ++i)
      if (auto* combo = dynamic_cast<TComboBox*>(main->Components(i));
          combo != nullptr && combo->Name().Pos(UnicodeString(name)) == 1)
        return combo;
    return nullptr;
  }
};

TEST_F(MainCommands, ColoursDialogChangesResetsAndHandsBackOnOk)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  Start();
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->GradientBackground());

  {
    // Used on its own first, without a main window behind it, so only the dialog's own copy of the
    // colours changes.
    TfrmSetupColors dialog(nullptr);
    ASSERT_EQ(dialog.lbxColors->Items()->Count(), TViewColors::Count);
    EXPECT_EQ(dialog.Caption(), u"Colors setup");
    EXPECT_EQ(dialog.lbxColors->Items()->Strings(0), u"Left marker");
    EXPECT_EQ(dialog.lbxColors->Items()->Strings(11), u"Grid marks");
    EXPECT_EQ(dialog.lbxColors->ItemIndex(), 0);
    // A cancelled colour dialog changes nothing.
    CommonDialogScript::QueueCancel();
    dialog.Change();
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(dialog.Colors().Colors[0], TViewColors::Defaults[0]);
    // A chosen colour, reset for the entry, all reset.
    dialog.lbxColors->SetItemIndex(4);
    CommonDialogScript::QueueColor(0x123456);
    dialog.Change();
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(dialog.Colors().Colors[4], 0x123456);
    // Resets only the selected entry, number 4. Reset further down brings back all of them,
    // including entry 7, which is changed without being selected.
    dialog.btnResetClick(nullptr);
    EXPECT_EQ(dialog.Colors().Colors[4], TViewColors::Defaults[4]);
    dialog.Colors().Colors[7] = 0x010203;
    dialog.Reset();
    EXPECT_EQ(dialog.Colors().Colors, TViewColors::Defaults);
  }

  // Through the main window: OK stores the colours and every window takes
  // them; Cancel leaves them.
  WhenShown<TfrmSetupColors> cancel([](TfrmSetupColors* d) {
    // Written straight into the dialog's colours, so the later check shows that Cancel drops even
    // a change that was made.
    d->Colors().Colors[0] = 0x00FF00;
    d->SetModalResult(mrCancel);
  });
  // Returns only after the timer's action has closed the dialog.
  main->FindAction("actSetupColors")->Execute();
  EXPECT_EQ(cancel.seen, 1);
  EXPECT_EQ(main->ViewColors().Colors[0], TViewColors::Defaults[0]);

  WhenShown<TfrmSetupColors> ok([](TfrmSetupColors* d) {
    // Entry 10 is the background, which the window draws as a gradient as long as it has its
    // default colour.
    d->lbxColors->SetItemIndex(10);
    CommonDialogScript::QueueColor(0x00E0F0);
    d->Change();
    d->Ok(nullptr);
  });
  main->FindAction("actSetupColors")->Execute();
  EXPECT_EQ(ok.seen, 1);
  EXPECT_EQ(main->ViewColors().Colors[TViewColors::Background], 0x00E0F0);
  // A TColor keeps red in its lowest byte, while the file lists red, green and blue. 0x00E0F0 is
  // therefore red F0 = 240, green E0 = 224 and blue 0.
  EXPECT_NE(Read("etc_gui/ref_user.ini").find("color_10=240, 224, 0"), std::string::npos);
  // A background of its own replaces the gradient.
  EXPECT_FALSE(child->GradientBackground());
}

TEST_F(MainCommands, AboutBoxShowsTheVersionRecordAndOpensItsLinks)
{
  struct Case {
    const char16_t* text;
    bool ok;
    int major, minor;
  };
  // Two numbers with a dot between them are needed, and what follows them is ignored:
  // 10.9.1813.3979 gives 10 and 9. A single number, an empty text or a leading letter is refused.
  for (const Case& c : {Case{u"10.9.1813.3979", true, 10, 9}, Case{u"1.0", true, 1, 0}, Case{u"7", false, 0, 0},
                        Case{u"", false, 0, 0}, Case{u"v1.2", false, 0, 0}}) {
    int major = 0, minor = 0;
    EXPECT_EQ(ReadMajorMinor(c.text, major, minor), c.ok) << AnsiString(UnicodeString(c.text)).c_str();
    // After a refusal the two numbers are not looked at.
    if (c.ok) {
      EXPECT_EQ(major, c.major);
      EXPECT_EQ(minor, c.minor);
    }
  }
  Start();
  TfrmAbout about(nullptr);
  EXPECT_EQ(about.Caption(), u"About Lumivex Desktop");
  // The test program carries the program's resources.
  EXPECT_EQ(about.Version->Caption(), u"Version 1.0");
  EXPECT_EQ(about.Copyright->Caption(), u"Copyright (C) 2026 Quendor");
  // The button is centred with whole pixels, using the same division as here.
  EXPECT_EQ(about.btnOk->Left(), (about.Width() - about.btnOk->Width()) / 2);
  // Empties the record of opened links, so that only the two clicks below are counted.
  win::ForgetShellOpened();
  about.lblLumivexLinkClick(nullptr);
  about.EmailClick(nullptr);
  const auto opened = win::ShellOpened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].target, "https://www.quendor.example");
  EXPECT_EQ(opened[1].target, "mailto:support@quendor.example");

  WhenShown<TfrmAbout> close([](TfrmAbout* d) { d->SetModalResult(mrOk); });
  main->FindAction("actHelpAbout")->Execute();
  EXPECT_EQ(close.seen, 1);
}

TEST_F(MainCommands, SettingsPageListsLanguagesAndStoresTheChoice)
{
  // Two language files and a folder whose name ends like one. With the built-in english the box
  // must show three entries, the folder not among them. The empty Russian.lng is enough to be
  // listed and is filled later.
  Write("etc_gui/Deutsch.lng", "[strings]\n");
  Write("etc_gui/Russian.lng", "");
  std::filesystem::create_directories(Host("etc_gui/folder.lng"));
  // A language file that is not there is reported at the start.
  MessageBoxScript::QueueAnswer(IDOK);
  Start("[preferences]\nLanguageFile=Klingon\nDistanceUnit=m\nShowGrid=1\n");
  main->ShowPreferencesPage();
  TComboBox* languages = Combo("cbxLanguageFile");
  TComboBox* units = Combo("cbxDistanceUnit");
  ASSERT_NE(languages, nullptr);
  ASSERT_NE(units, nullptr);
  // An unknown language selects english; folders are no languages.
  ASSERT_EQ(languages->Items()->Count(), 3);
  EXPECT_EQ(languages->Items()->Strings(0), u"english");
  EXPECT_EQ(languages->ItemIndex(), 0);
  EXPECT_NE(languages->Items()->IndexOf(u"Deutsch"), -1);
  ASSERT_EQ(units->Items()->Count(), 5);
  EXPECT_EQ(units->Items()->Strings(0), u"km");
  EXPECT_EQ(units->ItemIndex(), main->Preferences().DistanceUnit);
  EXPECT_TRUE(main->FindAction("actPrefsTraceShowGrid")->Checked());

  // Choosing english stores an empty language; the check actions store
  // their states at once.
  main->Preferences().LanguageFile = u"Deutsch";
  // The preference was set to Deutsch just before, so an empty value after applying proves that
  // the choice was stored and not merely left alone.
  languages->SetItemIndex(0);
  units->SetItemIndex(2);
  // The two boxes take effect when the page is applied; this switch belongs to an action and is
  // expected in the same settings file.
  main->FindAction("actPrefsTraceShowGrid")->SetChecked(false);
  main->ApplyPreferencesPage();
  EXPECT_TRUE(main->Preferences().LanguageFile.IsEmpty());
  EXPECT_EQ(main->Preferences().DistanceUnit, 2);
  EXPECT_EQ(main->Preferences().ShowGrid, 0);
  const std::string stored = Read("etc_gui/ref_user.ini");
  const size_t key = stored.find("LanguageFile=");
  ASSERT_NE(key, std::string::npos);
  // LanguageFile= is 13 characters long, so this is the first character of the value. A line break
  // there means that the value is empty.
  EXPECT_TRUE(stored[key + 13] == '\r' || stored[key + 13] == '\n') << stored.substr(key, 30);
  EXPECT_NE(Read("etc_gui/ref_user.ini").find("ShowGrid=0"), std::string::npos);

  // Another choice is stored by its name (and loaded: a sample file).
  std::filesystem::copy_file(std::string(WINRUN_SCRIPTS) + "/Russian.lng", Host("etc_gui/Russian.lng"),
                             std::filesystem::copy_options::overwrite_existing);
  languages->SetItemIndex(languages->Items()->IndexOf(u"Russian"));
  main->ApplyPreferencesPage();
  EXPECT_EQ(main->Preferences().LanguageFile, u"Russian");
  // The check names no Russian text; a caption other than the english one shows that the file was
  // loaded.
  EXPECT_NE(main->FindAction("actSetupColors")->Caption(), u"Colors");
}

// A language chosen while the program runs reaches the event index group,
// whose caption the event markers page rewrites at every idle update.
TEST_F(MainCommands, AChosenLanguageReachesTheEventIndexCaption)
{
  // The number is the key of the group's caption in the language file. Texts the file does not
  // list keep their built-in form, as the N/A below shows.
  Write("etc_gui/Pirate.lng", "[main]\n50022=Event number, arr\n");
  Start("[preferences]\nDistanceUnit=km\n");
  auto* group = dynamic_cast<TRibbonGroup*>(main->FindComponent(u"EventTableIndex"));
  ASSERT_NE(group, nullptr);
  TCustomAction* previous = main->FindAction("actEventIndexPrev");
  ASSERT_NE(previous, nullptr);
  // The caption as the idle update of the page's actions leaves it.
  const auto caption = [&] {
    // Done by hand here, as no idle time passes in the test. The update composes the caption anew,
    // so a language change that reached only the caption and not the text behind it would be
    // undone at this point.
    previous->Update();
    return std::string(AnsiString(group->Caption()).c_str());
  };
  EXPECT_EQ(caption(), "Event Index: N/A");

  main->ShowPreferencesPage();
  TComboBox* languages = Combo("cbxLanguageFile");
  ASSERT_NE(languages, nullptr);
  languages->SetItemIndex(languages->Items()->IndexOf(u"Pirate"));
  main->ApplyPreferencesPage();
  EXPECT_EQ(caption(), "Event number, arr: N/A");

  // Entry 0 is the built-in english, and going back to it must also reach the composed caption.
  languages->SetItemIndex(0);
  main->ApplyPreferencesPage();
  EXPECT_EQ(caption(), "Event Index: N/A");
}

// The attenuation values are per km whatever the distance unit: their
// labels say so, while the distance labels take the chosen unit.
TEST_F(MainCommands, AttenuationLabelsStayPerKmWhileDistanceLabelsTakeTheUnit)
{
  Start("[preferences]\nDistanceUnit=km\n");
  main->ShowPreferencesPage();
  TComboBox* units = Combo("cbxDistanceUnit");
  ASSERT_NE(units, nullptr);
  // Goes through each unit the box offers. For km the label reads "Distance, km:", and for the
  // others the name changes while the three attenuation labels must not.
  for (int unit = 0; unit < units->Items()->Count(); ++unit) {
    const UnicodeString name = units->Items()->Strings(unit);
    SCOPED_TRACE(name.ToUtf8());
    main->ShowPreferencesPage();
    units->SetItemIndex(unit);
    main->ApplyPreferencesPage();
    EXPECT_EQ(main->FindAction("actEventDistance")->Caption(), u"Distance, " + name + u":");
    for (const char* perKm : {"actLeftFLDisplay", "actRightFLDisplay", "actTwoMarkersLsaDbKm"})
      EXPECT_EQ(main->FindAction(perKm)->Caption(), u"dB/km:") << perKm;
  }
}

TEST_F(MainCommands, ALanguageChangeReachesTheWindowsAlreadyOpen)
{
  // The font is given ahead of the first section and the texts under their numbers. Text 27000 has
  // a place for the trace's name, and the ampersand in 4100 marks an access key that the ribbon's
  // caption leaves out.
  Write("etc_gui/Test.lng",
        "fontname=Tahoma\n[main]\n2511=Puffer:\n27000=Ereignisse - [%s]\n27032=Abschnitt\n2560=Einrichtung...\n"
        "4100=&Datei\n");
  Start("[preferences]\nDistanceUnit=km\n");
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TfrmEventsTable* table = main->TracePages()->EventsTable;
  ASSERT_NE(table, nullptr);
  // The texts are checked before the change as well, so the later checks show a change in windows
  // that were already open.
  EXPECT_EQ(child->lblBuffer->Caption(), u"Buffer:");
  EXPECT_EQ(table->Text(27032), u"Section");
  EXPECT_EQ(main->Ribbon()->ApplicationMenuCaption(), u"File");

  main->Preferences().LanguageFile = u"Test";
  // Reloads the language named in the preferences without going through the settings page.
  main->LoadLanguage();
  PumpMessages();
  EXPECT_EQ(child->lblBuffer->Caption(), u"Puffer:");
  EXPECT_EQ(table->Text(27032), u"Abschnitt");
  // The placeholder is filled again with the trace's name, so the title is composed anew and not
  // just replaced by the raw text.
  EXPECT_EQ(table->Caption(), u"Ereignisse - [a.sor]");
  EXPECT_EQ(main->ProgressWindow()->Caption(), u"Einrichtung...");
  EXPECT_EQ(main->Ribbon()->ApplicationMenuCaption(), u"Datei");
  EXPECT_EQ(main->Font()->Name(), u"Tahoma");

  // Back to the built-in texts: nothing of the other language stays.
  main->Preferences().LanguageFile = u"";
  main->LoadLanguage();
  EXPECT_EQ(child->lblBuffer->Caption(), u"Buffer:");
  EXPECT_EQ(table->Text(27032), u"Section");
  EXPECT_EQ(main->Ribbon()->ApplicationMenuCaption(), u"File");
  // The font came from the language file too, so it has to go back together with the texts.
  EXPECT_EQ(main->Font()->Name(), u"MS Sans Serif");
}

TEST_F(MainCommands, ZoomFactorsCheckOneActionAndReachTheTraceBoxes)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  // 500 is one of the five offered factors and 150 is not, so one start covers both a match and a
  // miss.
  Start("[preferences]\nZoomHorzValue=500\nZoomVertValue=150\n");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  // Collects the tags of the checked actions among the five that share a prefix. Each is updated
  // first, because its check mark is brought in line with the preference only then.
  const auto checked = [this](const char* prefix) {
    std::vector<int> tags;
    for (int i = 1; i <= 5; ++i) {
      TCustomAction* action = main->FindAction((prefix + std::to_string(i)).c_str());
      action->Update();
      if (action->Checked())
        tags.push_back(static_cast<int>(action->Tag));
    }
    return tags;
  };
  EXPECT_EQ(checked("actZoomXSelect"), std::vector<int>{500});
  // A factor that is none of the five checks nothing and selects nothing.
  EXPECT_EQ(checked("actZoomYSelect"), std::vector<int>{});
  main->ShowViewPage();
  TComboBox* x = Combo("cbxZoomXSelect");
  TComboBox* y = Combo("cbxZoomYSelect");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  ASSERT_EQ(x->Items()->Count(), 5);
  EXPECT_EQ(x->Items()->Strings(0), u"1.1 times");
  EXPECT_EQ(x->ItemIndex(), 3);
  // No selection at all, rather than the nearest factor.
  EXPECT_EQ(y->ItemIndex(), -1);

  // An action takes effect at once, both in the preferences and in the trace box of the open
  // window. The box on the view page needs ApplyViewPage, as the vertical factor below shows.
  main->FindAction("actZoomXSelect2")->Execute();
  EXPECT_EQ(main->Preferences().ZoomHorzValue, 130);
  EXPECT_EQ(child->RefBox->ZoomScaleLargeHorz, 130);
  // The mark has moved from 500 to 130; a second tag in the list would mean that the old one was
  // left checked.
  EXPECT_EQ(checked("actZoomXSelect"), std::vector<int>{130});
  y->SetItemIndex(4);
  main->ApplyViewPage();
  EXPECT_EQ(main->Preferences().ZoomVertValue, 1000);
  EXPECT_EQ(child->RefBox->ZoomScaleLargeVert, 1000);
  // The factors are stored with the preferences when the window closes.
  EXPECT_EQ(Read("etc_gui/ref_user.ini").find("ZoomHorzValue=130"), std::string::npos);
}

TEST_F(MainCommands, EventFilterAndTraceListSwitches)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  Start();
  TCustomAction* filter = main->FindAction("actEventFilter");
  filter->Update();
  EXPECT_FALSE(filter->Enabled());
  filter->Execute();  // without a window: nothing
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  filter->Update();
  EXPECT_TRUE(filter->Enabled());
  filter->SetChecked(true);
  // The handler reads the action's check state, so the state is set first and the handler called
  // after it.
  main->actEventFilterExecute(filter);
  EXPECT_TRUE(child->CurrentRef()->GetEventFilter()->IsEnabled());
  filter->SetChecked(false);
  main->actEventFilterExecute(filter);
  EXPECT_FALSE(child->CurrentRef()->GetEventFilter()->IsEnabled());

  TCustomAction* list = main->FindAction("actShowRefListOverview");
  ASSERT_NE(list, nullptr);
  list->Update();
  EXPECT_TRUE(list->Checked());
  // Unlike the filter, this handler turns the present state round: the list is hidden on one call
  // and shown on the next. The check mark follows the list only at the next update.
  main->actShowRefListOverviewExecute(list);
  EXPECT_FALSE(main->RefListContainer()->Visible());
  list->Update();
  EXPECT_FALSE(list->Checked());
  main->actShowRefListOverviewExecute(list);
  EXPECT_TRUE(main->RefListContainer()->Visible());
}

TEST_F(MainCommands, WindowListBringsTheChosenWindowToTheFront)
{
  WriteTrace(u"C:\\Lumivex\\share\\b.sor");
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  Start();
  TCustomAction* windowList = main->FindAction("actWindowList");
  // Without trace windows the list is not shown.
  {
    // Should the list appear after all, the action cancels it, so the test fails on the count
    // instead of hanging in the dialog.
    WhenShown<TfrmWndList> never([](TfrmWndList* d) { d->SetModalResult(mrCancel); });
    windowList->Execute();
    PumpMessages();
    EXPECT_EQ(never.seen, 0);
  }

  // Opened in the order b, a, so a list in opening order would not pass for one sorted by name.
  TfrmChild* b = Open(u"C:\\Lumivex\\share\\b.sor");
  TfrmChild* a = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(main->ActiveChild(), a);
  std::vector<UnicodeString> shown;
  WhenShown<TfrmWndList> pick([&](TfrmWndList* d) {
    for (int i = 0; i < d->lbxWindows->Items()->Count(); ++i)
      shown.push_back(d->lbxWindows->Items()->Strings(i));
    d->lbxWindows->SetItemIndex(1);
    // The handler takes the key by reference, so it needs a variable.
    WORD enter = VK_RETURN;
    d->lbxWindowsKeyDown(d->lbxWindows, enter, TShiftState());
  });
  windowList->Execute();
  PumpMessages();
  EXPECT_EQ(pick.seen, 1);
  // Sorted by file name; the second entry is b.sor's window.
  EXPECT_EQ(shown, (std::vector<UnicodeString>{u"C:\\Lumivex\\share\\a.sor", u"C:\\Lumivex\\share\\b.sor"}));
  EXPECT_EQ(main->ActiveChild(), b);

  // The same file in two windows: two entries told apart, the first opened first.
  TfrmChild* again = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, a);
  shown.clear();
  TForm* chosen = nullptr;
  WhenShown<TfrmWndList> twice([&](TfrmWndList* d) {
    for (int i = 0; i < d->lbxWindows->Items()->Count(); ++i)
      shown.push_back(d->lbxWindows->Items()->Strings(i));
    d->lbxWindows->SetItemIndex(0);
    // Read while the dialog is still open, as its list and selection go with it. Entry 0 must be
    // the window opened first, and the later one carries the :2.
    chosen = d->SelectedWindow();
    d->SetModalResult(mrCancel);
  });
  windowList->Execute();
  PumpMessages();
  EXPECT_EQ(shown, (std::vector<UnicodeString>{u"C:\\Lumivex\\share\\a.sor", u"C:\\Lumivex\\share\\a.sor:2",
                                               u"C:\\Lumivex\\share\\b.sor"}));
  EXPECT_EQ(chosen, a);
  again->Close();
  PumpMessages();

  // Escape and a double click without a selection change nothing.
  WhenShown<TfrmWndList> cancel([](TfrmWndList* d) {
    d->lbxWindows->SetItemIndex(-1);
    d->lbxWindowsDblClick(nullptr);
  });
  EXPECT_EQ(windowList->Execute(), true);
  PumpMessages();
  EXPECT_EQ(main->ActiveChild(), b);
}

TEST_F(MainCommands, WindowButtonsShowOnlyForAMaximisedTraceWindow)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  WriteTrace(u"C:\\Lumivex\\share\\b.sor");
  // New windows are to open at normal size, so the buttons can be seen to stay away until one is
  // maximised.
  Start("[preferences]\nMaximizeNew=0\n");
  TMDIRibbonSystemButtonGroup* group = main->MDIButtons();
  ASSERT_NE(group, nullptr);
  // There is one group for each ribbon, and asking again gives the same one.
  EXPECT_EQ(TMDIRibbonSystemButtonGroup::Instance(main->Ribbon()), group);
  EXPECT_FALSE(group->Visible());
  TfrmChild* a = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(group->Visible());

  a->SetWindowState(wsMaximized);
  PumpMessages();
  EXPECT_TRUE(group->Visible());
  EXPECT_TRUE(group->CloseButton()->Visible());
  // Right-aligned in the ribbon, one button's width between the list
  // button and minimise.
  EXPECT_EQ(group->CloseButton()->Left() + group->CloseButton()->Width(), main->Ribbon()->Width());
  // Two widths from the list button's left edge: one for the button itself and one for the gap.
  EXPECT_EQ(group->MinimizeButton()->Left(),
            group->WindowListButton()->Left() + 2 * group->WindowListButton()->Width());
  EXPECT_EQ(group->CloseButton()->Top(), main->Ribbon()->GetRibbonMetric(rmCaption) + 1);
  const TPoint menuAt = group->GetWindowListPoint();
  // The menu opens 2 pixels below the lower right corner of the list button. The corner is
  // computed in the ribbon's coordinates and must be turned into screen coordinates to compare.
  const TPoint buttonCorner = main->Ribbon()->ClientToScreen(
      TPoint(group->WindowListButton()->Left() + group->WindowListButton()->Width(),
             group->WindowListButton()->Top() + group->WindowListButton()->Height() + 2));
  EXPECT_EQ(menuAt.X, buttonCorner.X);
  EXPECT_EQ(menuAt.Y, buttonCorner.Y);

  // Restore posts WM_MDIRESTORE: the buttons go.
  group->RestoreActiveChild();
  PumpMessages();
  EXPECT_NE(a->WindowState(), wsMaximized);
  EXPECT_FALSE(group->Visible());

  // Maximised again, as the buttons and their commands belong to a maximised window.
  a->SetWindowState(wsMaximized);
  PumpMessages();
  group->MinimizeActiveChild();
  PumpMessages();
  EXPECT_EQ(a->WindowState(), wsMinimized);
  EXPECT_FALSE(group->Visible());

  // Still works on the window just minimised, which shows that the command goes to the active
  // window whether or not the buttons are visible.
  group->CloseActiveChild();
  PumpMessages();
  EXPECT_TRUE(Windows().empty());
  EXPECT_FALSE(group->Visible());

  // The drawing table: state by row, kind by column, restore its own.
  struct Element {
    int kind, state, element;
  };
  // The elements do not rise with the state: for kind 1 the states 0 to 3 give 14, 17, 15 and 16.
  // Kind 2 repeats that pattern eight higher, with 22, 25, 23 and 24.
  for (const Element& e : {Element{1, 0, 14}, Element{1, 1, 17}, Element{1, 2, 15}, Element{1, 3, 16},
                           Element{4, 0, 26}, Element{4, 3, 28}, Element{2, 0, 22}, Element{2, 1, 25},
                           Element{2, 2, 23}, Element{2, 3, 24}, Element{0, 2, 13}, Element{3, 1, 33}})
    EXPECT_EQ(TMDIRibbonSystemButton::ElementFor(e.kind, e.state), e.element) << e.kind << "/" << e.state;
}

TEST_F(MainCommands, WindowMenuListsEveryTraceWindowWithItsThumbnail)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  WriteTrace(u"C:\\Lumivex\\share\\b.sor", "long-1550-clean.link");
  Start();
  TfrmChild* a = Open(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* b = Open(u"C:\\Lumivex\\share\\b.sor");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TOverviewPopupMenu* menu = main->OverviewMenu();
  // The menu is filled by hand, since it is not popped up here, and old entries would shift the
  // numbers.
  menu->Items()->Clear();
  for (TfrmChild* child : Windows())
    menu->AddWindow(child->CurrentRef(), child->RefBox);
  ASSERT_EQ(menu->Items()->Count(), 2);
  auto* first = dynamic_cast<TOverviewMenuItem*>(menu->Items()->Items(0));
  ASSERT_NE(first, nullptr);
  // The tag is the entry's place in the list of windows. The window opened last comes first, so
  // entry 0 is b.sor and entry 1 is a.sor.
  EXPECT_EQ(first->Tag, 0);
  EXPECT_EQ(menu->Items()->Items(1)->Tag, 1);
  EXPECT_EQ(first->Caption(), u"b.sor");
  int width = 0, height = 0;
  // Called without a menu or a canvas: the size is fixed and depends on neither.
  first->MeasureItem(nullptr, nullptr, width, height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, TOverviewMenuItem::ThumbHeight + 4);
  // The thumbnail holds the curve: more than the background colour.
  first->DrawOverview();
  TCanvas* thumb = first->Thumbnail()->Canvas();
  // The corner is taken as background, and pixels of another colour are counted. More than 40 of
  // them means that a line was drawn and not just a few dots.
  const TColor background = thumb->Pixels(0, 0);
  int others = 0;
  for (int x = 0; x < TOverviewMenuItem::ThumbWidth; ++x)
    for (int y = 0; y < TOverviewMenuItem::ThumbHeight; ++y)
      others += thumb->Pixels(x, y) != background ? 1 : 0;
  EXPECT_GT(others, 40);

  // A click on the second entry brings a.sor's window to the front.
  main->ActivateWindowFromMenu(menu->Items()->Items(1));
  PumpMessages();
  EXPECT_EQ(main->ActiveChild(), a);
}

TEST_F(MainCommands, QuickPasteListsOtherWindowsAndForgetsTracesThatAreGone)
{
  TfrmChild* receiver = nullptr;
  TfrmChild* second = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenQuickPasteWindows(receiver, second));
  // The receiver holds a copy of the second window's own second trace.
  auto* copy = new TRef(u"C:\\Lumivex\\share\\three.sor");
  ASSERT_TRUE(main->Files()->Traces().LoadRef(copy));
  // Marks the trace as a copy, which is how the dialog comes to show the matching entry as ticked.
  copy->IsCopy = 1;
  receiver->AddRef(copy, true);

  // Created after the copy was added, because the list and its ticks are looked at without a
  // refresh in between.
  TfrmWndPast dialog(receiver, main);
  dialog.SetRefListContainer(main->RefListContainer());
  EXPECT_EQ(dialog.Caption(), u"Quick paste");
  TStrings* items = dialog.lbxWindows->Items();
  // The receiver itself is left out. The other window gives one line for its first trace and an
  // indented line for its second.
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Strings(0), u"C:\\Lumivex\\share\\two.sor");
  EXPECT_EQ(items->Strings(1), UnicodeString(QuickPasteIndent) + u"C:\\Lumivex\\share\\three.sor");
  // The indented line carries its window as well, so a tick on it can be traced back to where the
  // trace lives.
  EXPECT_EQ(items->Objects(1), second);
  EXPECT_FALSE(dialog.lbxWindows->Checked(0));
  EXPECT_TRUE(dialog.lbxWindows->Checked(1));
  EXPECT_EQ(StripIndent(items->Strings(1)), u"C:\\Lumivex\\share\\three.sor");
  // Only the list's own indent is taken off; plain spaces at the front of a name belong to the
  // name.
  EXPECT_EQ(StripIndent(u"    x"), u"    x");

  // Unticking deletes the receiver's copy.
  dialog.lbxWindows->SetChecked(1, false);
  // SetChecked only moves the tick, so the handler that a click would run is called by hand.
  dialog.ItemUnchecked(1);
  EXPECT_EQ(receiver->GetRefCount(), 1);

  // A trace gone from its window copies nothing and loses its tick; one
  // still there is chosen for the indexed copy.
  main->OpenTraces().IndexedCopyIndex = 0;
  // Takes the trace out of its window while the dialog still lists it. The index was set to 0
  // before, so a 0 afterwards shows that nothing was chosen.
  second->DeleteRef(1);
  dialog.lbxWindows->SetChecked(1, true);
  dialog.ItemChecked(1);
  EXPECT_FALSE(dialog.lbxWindows->Checked(1));
  EXPECT_EQ(main->OpenTraces().IndexedCopyIndex, 0);
  auto* again = new TRef(u"C:\\Lumivex\\share\\three.sor");
  ASSERT_TRUE(main->Files()->Traces().LoadRef(again));
  // The same file returns as a new object, and the old entry finds it again. The index 1 is its
  // place in the window.
  second->AddRef(again, true);
  dialog.lbxWindows->SetChecked(1, true);
  dialog.ItemChecked(1);
  EXPECT_EQ(main->OpenTraces().IndexedCopyIndex, 1);

  // The space bar does not tick.
  WCHAR key = u' ';
  dialog.lbxWindowsKeyPress(nullptr, key);
  // The handler replaces the typed space in place with a plus sign.
  EXPECT_EQ(key, u'+');
}

TEST_F(MainCommands, LevelsAreWrittenWithTheMainWindowsPrecisionWhileItLives)
{
  Start();
  // The same number is written each time, and only the precision changes: 1 gives -12.3, while 12
  // is held at 9 decimals.
  main->Preferences().Precision = 1;
  EXPECT_EQ(ViewTexts::Level(-12.345), "-12.3");
  // Beyond 9 places nothing more is written.
  main->Preferences().Precision = 12;
  EXPECT_EQ(ViewTexts::Level(-12.345), "-12.345000000");
  // With the main window gone there is no precision to ask for, and three decimals are written.
  // The pointer is cleared too, because TearDown uses it to decide whether there are windows to
  // close.
  delete main;
  main = nullptr;
  EXPECT_EQ(ViewTexts::Level(-12.345), "-12.345");
}

TEST_F(MainCommands, QuickPasteOfAWindowsSecondTracePastesThatTrace)
{
  TfrmChild* receiver = nullptr;
  TfrmChild* second = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenQuickPasteWindows(receiver, second));

  // No copy is in the receiver yet, so the ticks below are what bring the traces in.
  TfrmWndPast dialog(receiver, main);
  TStrings* items = dialog.lbxWindows->Items();
  ASSERT_EQ(items->Count(), 2);
  ASSERT_EQ(StripIndent(items->Strings(1)), u"C:\\Lumivex\\share\\three.sor");
  // The ticked trace is what the receiver gets, not its window's first.
  dialog.lbxWindows->SetChecked(1, true);
  dialog.ItemChecked(1);
  // The receiver had one trace of its own, so the pasted one is at index 1.
  ASSERT_EQ(receiver->GetRefCount(), 2);
  EXPECT_EQ(receiver->RefList()->Items(1)->FileName, u"C:\\Lumivex\\share\\three.sor");
  // The paste goes through the main window's trace buffer, which must hold the ticked trace too.
  EXPECT_EQ(main->TraceBuffer()->FileName, u"C:\\Lumivex\\share\\three.sor");
  // A ticked window gives its first trace.
  dialog.lbxWindows->SetChecked(0, true);
  dialog.ItemChecked(0);
  ASSERT_EQ(receiver->GetRefCount(), 3);
  EXPECT_EQ(receiver->RefList()->Items(2)->FileName, u"C:\\Lumivex\\share\\two.sor");
}

TEST_F(MainCommands, TemplateTracesOpenWithTheirLinkedTraceWithoutAsking)
{
  WriteTrace(u"C:\\Lumivex\\share\\t1625.sor", "short-1310-clean.link", 1625);
  // The link names a folder that does not exist, while a file of that name lies beside the opened
  // one. The second trace can only be found by looking there.
  WriteTrace(u"C:\\Lumivex\\share\\t1550.sor", "short-1310-clean.link", 1550, {u"D:\\gone\\t1625.sor"});
  Start();
  std::vector<std::pair<int, UnicodeString>> templates;
  // Records which trace was reported for which slot: the opened file is 1 and the linked one 2.
  main->OnTemplateLoaded = [&](int slot, const TRef* trace) { templates.emplace_back(slot, trace->FileName); };
  MessageBoxScript::Reset();
  // The name is passed in quotation marks, which must be taken off before the file is opened.
  TfrmChild* child = main->OpenTemplateFile(u"\"C:\\Lumivex\\share\\t1550.sor\"");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetRefCount(), 2);
  EXPECT_EQ(child->Caption(), u"t1550.sor");
  // 0 means that no answer is remembered. The linked trace was opened without asking, and no
  // choice was stored on the user's behalf.
  EXPECT_EQ(RememberedAnswer(u"OpenLinkedSor"), 0);
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0], (std::pair<int, UnicodeString>{1, u"C:\\Lumivex\\share\\t1550.sor"}));
  EXPECT_EQ(templates[1], (std::pair<int, UnicodeString>{2, u"C:\\Lumivex\\share\\t1625.sor"}));
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\t1550.sor");

  // An unreadable template: no window.
  MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_EQ(main->OpenTemplateFile(u"C:\\Lumivex\\share\\missing.sor"), nullptr);
  // Only the window of the first template is there, so the failed one left no empty window behind.
  EXPECT_EQ(Windows().size(), 1u);
}

TEST_F(MainCommands, FirstActivationAsksAboutTheAssociationsOnce)
{
  // Answered No with the box ticked: stored, and no registration.
  WhenShown<TMsgBoxCheck> no([](TMsgBoxCheck* box) {
    box->FDontShowAgain->SetChecked(true);
    box->SetModalResult(mrNo);
  });
  Start("", false);
  EXPECT_EQ(no.seen, 1);
  EXPECT_EQ(RememberedAnswer(u"RegisterAssociations"), mrNo);
  EXPECT_FALSE(CheckFileAssociations());
  // Deleting the main window and starting again stands for a second run of the program; the
  // settings file and the registry hive carry over.
  delete main;
  main = nullptr;

  // Asked again only when nothing is stored: Yes registers them, and a
  // start with the associations in place asks nothing.
  Write("etc_gui/ref_user.ini", "");
  WhenShown<TMsgBoxCheck> yes([](TMsgBoxCheck* box) { box->SetModalResult(mrYes); });
  Start("", false);
  EXPECT_EQ(yes.seen, 1);
  EXPECT_TRUE(CheckFileAssociations());
  // The box was not ticked this time, so the Yes itself is not remembered. The next start stays
  // quiet because the associations are found in the registry.
  EXPECT_EQ(RememberedAnswer(u"RegisterAssociations"), 0);
  delete main;
  main = nullptr;
  // Answers No if the question comes up after all, so the test fails on the count below and does
  // not wait in the box.
  WhenShown<TMsgBoxCheck> none([](TMsgBoxCheck* box) { box->SetModalResult(mrNo); });
  Start("", false);
  EXPECT_EQ(none.seen, 0);
}

TEST(MinimizeNameTest, FoldersGiveWayToDots)
{
  // The bitmap is there only to lend a canvas for measuring text; nothing is drawn on it.
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  const UnicodeString name = u"C:\\Data\\Lines\\North\\span7.sor";
  // A name that fits comes back unchanged.
  EXPECT_EQ(MinimizeName(name, canvas, 10000), name);
  const int fileWidth = canvas->TextWidth(u"span7.sor");
  // Shorter widths drop the leading folders first, the drive last.
  const UnicodeString two = MinimizeName(name, canvas, canvas->TextWidth(u"C:\\...\\North\\span7.sor"));
  EXPECT_EQ(two, u"C:\\...\\North\\span7.sor");
  // The limits are measured from the expected texts themselves, so the test does not depend on the
  // font. Each is exactly wide enough for its result, which also shows that a text as wide as the
  // limit still fits.
  EXPECT_EQ(MinimizeName(name, canvas, canvas->TextWidth(u"C:\\...\\span7.sor")), u"C:\\...\\span7.sor");
  EXPECT_EQ(MinimizeName(name, canvas, fileWidth), u"span7.sor");
  // With no folders left to drop, the file name is returned even though it is wider than the
  // single pixel allowed.
  EXPECT_EQ(MinimizeName(u"span7.sor", canvas, 1), u"span7.sor");
}

}  // namespace
