// The main window opening traces into trace windows in the test process:
// quoted names, linked traces asked for once and remembered, reports with
// their traces (eight at most), module hand-overs, recent files, dropped
// files, the new empty trace, the close question, a trace analysed by the
// module freed after the main window closed, and the docked list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "standin/path.h"

#include <windows.h>
#include "win/user.h"

#include "DrawBackground.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Sd_main/TfrmMain.h"
#include "TMsgBoxCheck.h"
#include "TQProgressBar.h"
#include "TfrmChild.h"
#include "TfrmCloseConfirm.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "WindowsFixture.h"
#include "sor/TSorBlockKeyEvents.h"
#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "vcl/TApplication.h"
#include "win/shellapi.h"
#include "win/user/FileDrop.h"

using namespace vcl;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

namespace {

class TraceWindows : public MainWindowInProcess {
protected:
  TfrmChild* Only() const
  {
    const auto list = Windows();
    return list.size() == 1 ? list[0] : nullptr;
  }
};

TEST_F(TraceWindows, QuotedNameOpensOneWindowAndEntersTheRecentFiles)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  Start();
  main->OpenTraceFile(u"\"C:\\Lumivex\\share\\a.sor\"", 0);
  PumpMessages();
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Caption(), u"a.sor");
  ASSERT_EQ(child->GetRefCount(), 1);
  EXPECT_EQ(child->RefList()->Items(0)->FileName, u"C:\\Lumivex\\share\\a.sor");
  EXPECT_FALSE(child->IsModified());
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\a.sor");
  ASSERT_EQ(main->Ribbon()->RecentItems()->Count(), 1);
  EXPECT_EQ(main->Ribbon()->RecentItems()->Items(0).FileName, u"C:\\Lumivex\\share\\a.sor");
  // The docked list shows the window's trace, the current one marked.
  TfrmRefListContainer* list = main->RefListContainer();
  ASSERT_EQ(list->lbxRefList->Count(), 1);
  EXPECT_EQ(list->lbxRefList->Items()->Strings(0), u"a.sor");
  EXPECT_EQ(list->RefList(), child->RefList());
  EXPECT_EQ(list->RefBox(), child->RefBox);
  EXPECT_EQ(main->Ribbon()->Caption(), u"a.sor - " + Application->Title());
  // The markers stand at a fifth and a quarter of the range.
  const long sum = child->RefBox->GetXValueMax() + child->RefBox->GetXValueMin();
  EXPECT_EQ(child->RefBox->MarkersBox->GetMarker(1)->GetPosition(), sum / 5);
  EXPECT_EQ(child->RefBox->MarkersBox->GetMarker(3)->GetPosition(), sum / 4);
  EXPECT_GE(child->RefBox->MaxZoomScaleX, 1.0);
  CloseAll();
  // The closed window's list and box are forgotten.
  EXPECT_EQ(list->RefList(), nullptr);
  EXPECT_EQ(list->RefBox(), nullptr);
  EXPECT_EQ(list->lbxRefList->Count(), 0);
}

TEST_F(TraceWindows, UnreadableTraceOpensNothingAndLeavesTheRecentFiles)
{
  Write("share/bad.sor", "garbage");
  Write("etc_gui/reflect.ini", "[common]\nloglevel=255\n");
  Start();
  MessageBoxScript::QueueAnswer(IDOK);
  main->OpenTraceFile(u"C:\\Lumivex\\share\\bad.sor", 0);
  EXPECT_TRUE(Windows().empty());
  EXPECT_TRUE(main->Preferences().RecentFiles[0].IsEmpty());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].caption, u"C:\\Lumivex\\share\\bad.sor");
  const std::string log = Read("share/reflect.log");
  const size_t line = log.find("error loading data from file");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("C:\\Lumivex\\share\\bad.sor", line), std::string::npos) << log;
}

TEST_F(TraceWindows, LinkedTracesAreOfferedOnceAndTheAnswerRemembered)
{
  // Three linked names: one in a folder that is gone (found beside the
  // trace), one as written, one that is a folder (never opened).
  std::filesystem::create_directories(Host("share/linked"));
  std::filesystem::create_directories(Host("share/adir.sor"));
  WriteTrace(u"C:\\Lumivex\\share\\linked\\b.sor");
  WriteTrace(u"C:\\Lumivex\\share\\c.sor");
  WriteTrace(u"C:\\Lumivex\\share\\linked\\a.sor", "short-1310-clean.link", 1310,
             {u"D:\\gone\\b.sor", u"C:\\Lumivex\\share\\c.sor", u"C:\\Lumivex\\share\\adir.sor", u"x.s"});
  Start();
  MessageBoxScript::Reset();
  // The question box is the program's own form: answer it with Yes.
  Application->OnIdle = nullptr;
  bool answered = false;
  auto answer = [&](int result, bool remember) {
    vcl::TTimer* timer = new vcl::TTimer(nullptr);
    timer->SetInterval(50);
    timer->OnTimer = [&, timer, result, remember](TObject*) {
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* box = dynamic_cast<TMsgBoxCheck*>(Screen->Forms(i))) {
          box->FDontShowAgain->SetChecked(remember);
          box->SetModalResult(result);
          answered = true;
          timer->SetEnabled(false);
        }
    };
  };
  answer(mrYes, false);
  main->OpenTraceFile(u"C:\\Lumivex\\share\\linked\\a.sor", 0);
  EXPECT_TRUE(answered);
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->GetRefCount(), 3);
  EXPECT_EQ(child->RefList()->Items(1)->FileName, u"C:\\Lumivex\\share\\linked\\b.sor");
  EXPECT_EQ(child->RefList()->Items(2)->FileName, u"C:\\Lumivex\\share\\c.sor");
  CloseAll();

  answered = false;
  answer(mrNo, true);
  main->OpenTraceFile(u"C:\\Lumivex\\share\\linked\\a.sor", 0);
  EXPECT_TRUE(answered);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(Only()->GetRefCount(), 1);
  EXPECT_EQ(RememberedAnswer(u"OpenLinkedSor"), mrNo);
  CloseAll();

  // Remembered No: no question, no linked trace.
  answered = false;
  main->OpenTraceFile(u"C:\\Lumivex\\share\\linked\\a.sor", 0);
  EXPECT_FALSE(answered);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(Only()->GetRefCount(), 1);
}

TEST_F(TraceWindows, ReportOpensItsTracesInOneWindowEightAtMost)
{
  WriteReport("share/ten.sor.pdf",
              {"t0.sor", "t1.sor", "t2.sor", "t3.sor", "t4.sor", "t5.sor", "t6.sor", "t7.sor", "t8.sor", "t9.sor"});
  Start();
  main->OpenPdfFile(u"C:\\Lumivex\\share\\ten.sor.pdf");
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Caption(), u"ten.sor.pdf");
  ASSERT_EQ(child->GetRefCount(), 8);
  EXPECT_EQ(child->RefList()->Items(7)->FileName, u"t7.sor");
  EXPECT_EQ(child->RefList()->Items(0)->NotFromFile, 1);
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\ten.sor.pdf");
  CloseAll();

  // A missing report: nothing at all.
  main->OpenPdfFile(u"C:\\Lumivex\\share\\missing.pdf");
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\ten.sor.pdf");
}

TEST_F(TraceWindows, ModuleHandOversNameTheWindowAndMarkTraceFilesModified)
{
  WriteTrace(u"C:\\Lumivex\\share\\~tempsor.sor");
  WriteReport("share/~temppdf.pdf", {"inside.sor"});
  Start();
  // The command line's -t hands over; quotes are dropped.
  main->HandleCommandLine(u"lumivex -t \"D:\\field\\trace1.sor\"");
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Caption(), u"trace1.sor");
  EXPECT_TRUE(child->IsModified());
  EXPECT_EQ(child->CurrentRef()->Modified, 1);
  EXPECT_EQ(child->CurrentRef()->FileName, u"D:\\field\\trace1.sor");
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\~tempsor.sor");
  CloseAll();

  main->HandleCommandLine(u"lumivex -t D:\\field\\trace1.sor.pdf");
  child = Only();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Caption(), u"trace1.sor");
  EXPECT_FALSE(child->IsModified());
  EXPECT_EQ(child->CurrentRef()->FileName, u"D:\\field\\trace1.sor");
  EXPECT_EQ(main->Preferences().RecentFiles[0], u"C:\\Lumivex\\share\\~temppdf.pdf");
}

TEST_F(TraceWindows, DialogsDropsAndRecentEntriesOpenTracesAndReports)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  WriteTrace(u"C:\\Lumivex\\share\\b.sor");
  WriteTrace(u"C:\\Lumivex\\share\\c.sor");
  WriteReport("share/r.sor.pdf", {"r1.sor", "r2.sor"});
  for (DWORD major : {5u, 6u}) {
    win::OsVersion version;
    version.major = major;
    win::SetOsVersion(version);
    Start();
    CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\a.sor"});
    EXPECT_TRUE(main->FileOpenDialog());
    ASSERT_EQ(Windows().size(), 1u);
    CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\r.sor.pdf"});
    EXPECT_TRUE(main->FileOpenDialog());
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(main->ActiveChild()->GetRefCount(), 2);
    CommonDialogScript::QueueCancel();
    EXPECT_FALSE(main->FileOpenDialog());
    EXPECT_EQ(Windows().size(), 2u);
    CloseAll();
    delete main;
    main = nullptr;
  }
  win::ClearOsVersion();

  Start();
  // Three dropped files, three windows.
  const std::u16string dropped[] = {u"C:\\Lumivex\\share\\a.sor", u"C:\\Lumivex\\share\\b.sor",
                                    u"C:\\Lumivex\\share\\c.sor"};
  std::vector<std::u16string> names(std::begin(dropped), std::end(dropped));
  DragAcceptFiles(main->Handle(), TRUE);
  RECT frame{};
  GetWindowRect(main->Handle(), &frame);
  ASSERT_TRUE(win::user::DropFiles(POINT{(frame.left + frame.right) / 2, frame.top + 40}, names));
  PumpMessages();
  EXPECT_EQ(Windows().size(), 3u);
  CloseAll();

  // A recent entry with a drive and ".PDF" in capitals opens as a report.
  Write("share/R2.SOR.PDF", Read("share/r.sor.pdf"));
  for (UnicodeString& entry : main->Preferences().RecentFiles)
    entry = UnicodeString();
  main->Preferences().RecentFiles[0] = u"C:\\Lumivex\\share\\R2.SOR.PDF";
  main->Preferences().RecentFiles[1] = u"share\\a.sor";
  main->UpdateRecentItems();
  ASSERT_EQ(main->Ribbon()->RecentItems()->Count(), 2);
  // The newest entry is listed last.
  main->BrantelRibbonRecentItemClick(main, u"", 1);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0]->GetRefCount(), 2);
  CloseAll();
  main->Preferences().RecentFiles[0] = u"C:\\Lumivex\\share\\R2.SOR.PDF";
  main->Preferences().RecentFiles[1] = u"share\\a.sor";
  main->UpdateRecentItems();
  main->BrantelRibbonRecentItemClick(main, u"", 0);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0]->RefList()->Items(0)->FileName, u"C:\\Lumivex\\share\\a.sor");
  CloseAll();

  // A file of the host's own file system is listed in the host's form,
  // never as a drive Z: path, and still opens from the list.
  const std::filesystem::path outside =
      win::MachineRoot().parent_path() / ("host-file-" + std::to_string(::getpid()) + "-a.sor");
  std::filesystem::copy_file(Host("share/a.sor"), outside, std::filesystem::copy_options::overwrite_existing);
  struct Removed {
    std::filesystem::path path;
    ~Removed() { std::filesystem::remove(path); }
  } removed{outside};
  for (UnicodeString& entry : main->Preferences().RecentFiles)
    entry = UnicodeString();
  main->Preferences().RecentFiles[0] = UnicodeString(win::ToWindowsPath(outside));
  ASSERT_EQ(main->Preferences().RecentFiles[0].u16().substr(0, 2), u"Z:");
  main->UpdateRecentItems();
  ASSERT_EQ(main->Ribbon()->RecentItems()->Count(), 1);
  const std::u16string shown = main->Ribbon()->RecentItems()->Items(0).Caption.u16();
  EXPECT_EQ(shown.find(u"Z:"), std::u16string::npos) << AnsiString(shown).c_str();
  EXPECT_EQ(shown.substr(0, 1), u"/");
  EXPECT_EQ(shown.substr(shown.size() - 5), u"a.sor");
  EXPECT_EQ(std::filesystem::path(shown), outside);
  const size_t before = Windows().size();
  main->BrantelRibbonRecentItemClick(main, u"", 0);
  EXPECT_EQ(Windows().size(), before + 1);
}

TEST_F(TraceWindows, NewEmptyTrace)
{
  Start();
  main->FindAction("actFileCreate")->Execute();
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Caption(), u"emtpy.sor");
  ASSERT_EQ(child->GetRefCount(), 1);
  EXPECT_EQ(child->CurrentRef()->FileName, u"empty.sor");
  EXPECT_EQ(child->CurrentRef()->Modified, 1);
  // No points: the zoom limits fall back to 1.
  EXPECT_EQ(child->RefBox->MaxZoomScaleX, 1.0);
  child->UpdateRefBoxRanges(true);
  EXPECT_EQ(child->RefBox->MaxZoomScaleX, 1.0);
}

TEST_F(TraceWindows, CloseQuestionKeepsAWindowWhoseSaveFailed)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  WriteTrace(u"C:\\Lumivex\\share\\b.sor");
  Start();
  main->OpenTraceFile(u"C:\\Lumivex\\share\\a.sor", 0);
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  child->MarkModified();
  // The file became a folder: the save fails, the window stays.
  std::filesystem::remove(Host("share/a.sor"));
  std::filesystem::create_directories(Host("share/a.sor"));
  auto answerClose = [&](int result) {
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(50);
    timer->OnTimer = [this, timer, result](TObject*) {
      if (main->CloseConfirm()->Visible()) {
        main->CloseConfirm()->SetModalResult(result);
        timer->SetEnabled(false);
      }
    };
  };
  answerClose(mrYes);
  MessageBoxScript::QueueAnswer(IDOK);
  bool canClose = true;
  child->FormCloseQuery(child, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(child->IsModified());
  EXPECT_EQ(main->CloseConfirm()->lblText->Caption(), u"\nData not saved. Save?");
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Error writing file.");

  // No to all: this one closes and no other window asks.
  main->OpenTraceFile(u"C:\\Lumivex\\share\\b.sor", 0);
  for (TfrmChild* w : Windows())
    w->SetModified(true);
  answerClose(mrNoToAll);
  canClose = false;
  child->FormCloseQuery(child, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(main->NoToAll);
  canClose = false;
  Windows()[0]->FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  child->Close();
  PumpMessages();
  EXPECT_FALSE(main->NoToAll);

  // Cancel keeps it.
  answerClose(mrCancel);
  Windows()[0]->FormCloseQuery(nullptr, canClose);
  EXPECT_FALSE(canClose);
}

// The events the analysis module adds to a trace opened without any are
// made by that library's own code and freed through it. The trace window
// outlives the main window's closing (the program frees it after), so the
// module stays loaded until the main window itself goes.
TEST_F(TraceWindows, TraceAnalysedByTheModuleIsFreedAfterTheMainWindowCloses)
{
  std::filesystem::copy_file(AUTO_MODULE, Host("lib/auto.so"));
  Write("etc_gui/reflect.ini", "[modules]\nauto=auto.dll\n");
  {
    TSorData data;
    MakeTrace(data);
    data.KeyEvents->Events.Clear();
    data.KeyEvents->TNKE = 0;
    TSorFile out("wb", u"C:\\Lumivex\\share\\a.sor");
    data.Write(out);
    ASSERT_EQ(out.GetStatus(), 0);
  }
  Start();
  main->OpenTraceFile(u"C:\\Lumivex\\share\\a.sor", 0);
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  ASSERT_GE(child->CurrentRef()->Data->KeyEvents->Events.Count(), 2);
  child->SetModified(false);
  main->Close();
  PumpMessages();
  EXPECT_TRUE(main->IsClosing());
  ASSERT_EQ(Only(), child);
  delete child;
  delete main;
  main = nullptr;
  EXPECT_EQ(Modules, nullptr);
}

TEST_F(TraceWindows, TraceListDeletesHidesAndSelects)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor", "short-1310-clean.link", 1310, {u"C:\\Lumivex\\share\\b.sor"});
  WriteTrace(u"C:\\Lumivex\\share\\b.sor", "short-1310-clean.link", 1550);
  Start("[DontShowMeThisDialogAgain]\nOpenLinkedSor=6\n");
  main->OpenTraceFile(u"C:\\Lumivex\\share\\a.sor", 0);
  TfrmChild* child = Only();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->GetRefCount(), 2);
  TfrmRefListContainer* list = main->RefListContainer();
  main->EventsTablePanel->SetHeight(40);
  PumpMessages();
  ASSERT_EQ(list->lbxRefList->Count(), 2);
  list->lbxRefList->SetItemIndex(1);
  main->FindAction("actRefHide")->Execute();
  EXPECT_EQ(child->RefList()->Items(1)->Hidden, 1);
  list->UpdateShowHideAction(1);
  EXPECT_EQ(list->mnShowHideRef->Action(), main->FindAction("actRefShow"));
  main->FindAction("actRefShow")->Execute();
  EXPECT_EQ(child->RefList()->Items(1)->Hidden, 0);
  // The first trace is never deleted.
  list->lbxRefList->SetItemIndex(0);
  main->FindAction("actRefDelete")->Update();
  EXPECT_FALSE(main->FindAction("actRefDelete")->Enabled());
  list->lbxRefList->SetItemIndex(1);
  main->FindAction("actRefDelete")->Execute();
  EXPECT_EQ(child->GetRefCount(), 1);
  child->DeleteRef(0);
  EXPECT_EQ(child->GetRefCount(), 1);
  // A right click below the items leaves the list without a menu.
  list->lbxRefListMouseDown(nullptr, mbRight, TShiftState(), 5, 200);
  EXPECT_EQ(list->lbxRefList->PopupMenu(), nullptr);
  list->lbxRefListMouseDown(nullptr, mbRight, TShiftState(), 5, 2);
  EXPECT_EQ(list->lbxRefList->PopupMenu(), list->RefListMenu)
      << list->lbxRefList->Count() << " " << list->lbxRefList->ItemAtPos(TPoint(5, 2), true) << " "
      << list->lbxRefList->Width() << "x" << list->lbxRefList->Height() << " " << list->lbxRefList->HandleAllocated();
  // Dragging in the overview without a window does nothing.
  CloseAll();
  list->OverviewBoxMouseDown(nullptr, mbLeft, TShiftState(), 10, 10);
  EXPECT_FALSE(list->IsDragging());
}

class RecordingObserver : public TRefListObserver {
public:
  void RefListChanged(TRefList* list) override { lists.push_back(list); }
  void RefBoxChanged(TRefBox* box) override { boxes.push_back(box); }
  std::vector<TRefList*> lists;
  std::vector<TRefBox*> boxes;
};

TEST_F(TraceWindows, ClearingTheTraceListTellsItsObserver)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  Start();
  RecordingObserver observer;
  main->RefListContainer()->SetObserver(&observer);
  main->OpenTraceFile(u"C:\\Lumivex\\share\\a.sor", 0);
  ASSERT_FALSE(observer.lists.empty());
  EXPECT_NE(observer.lists.back(), nullptr);
  CloseAll();
  EXPECT_EQ(observer.lists.back(), nullptr);
  EXPECT_EQ(observer.boxes.back(), nullptr);
  main->RefListContainer()->SetObserver(nullptr);
}

TEST_F(TraceWindows, SmallPieces)
{
  // The question's stored answer is given without a box.
  Write("etc_gui/ref_user.ini", "[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n");
  EXPECT_EQ(MessageBoxWithCheck(nullptr, u"Register?", u"Lumivex", MB_YESNO, 0, u"RegisterAssociations"), 7);
  EXPECT_EQ(MessageBoxWithCheck(nullptr, u"Register?", u"Lumivex", MB_YESNO, 6, u"RegisterAssociations"), 6);

  // Gradient from blue to black over 100 rows: row 50 has blue 128.
  EXPECT_EQ(GradientChannel(255, 0, 50, 100), 128);
  EXPECT_EQ(GradientChannel(0, 255, 0, 100), 0);
  EXPECT_EQ(GradientChannel(10, 10, 99, 100), 10);

  // The progress bar: a defined fill and only %d and %% in the mask.
  struct Fill {
    int w, position, min, max, filled;
  };
  const Fill fills[] = {{200, 10, 0, 100, 20}, {200, 100, 50, 150, 200}, {200, 5, 7, 7, 0},
                        {200, 7, 7, 7, 200},   {200, 300, 0, 100, 200},  {200, -5, 0, 100, 0}};
  for (const Fill& f : fills)
    EXPECT_EQ(TQProgressBar::FilledWidth(f.w, f.position, f.min, f.max), f.filled) << f.position << " " << f.max;
  EXPECT_EQ(TQProgressBar::FormatText(u"", 10), u"10");
  EXPECT_EQ(TQProgressBar::FormatText(u"%d%%", 40), u"40%");
  EXPECT_EQ(TQProgressBar::FormatText(u"%s %n %x", 3), u"%s %n %x");
  EXPECT_EQ(TQProgressBar::FormatText(UnicodeString(std::u16string(300, u'a')), 1).Length(), 254);
}

}  // namespace
