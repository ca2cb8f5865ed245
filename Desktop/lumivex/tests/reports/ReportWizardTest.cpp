// The report wizard driven as a person would: traces chosen from windows
// and files, Back and Next, the preview's pages, options and output, the
// frame's end while its worker is still busy, and the main window's report
// settings and File > Print.
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "ReportsFixture.h"
#include "Sd_main/TfrmMain.h"
#include "TReportWizardFileSelectFrame.h"
#include "TReportWizardPreviewFrame.h"
#include "TReportingThread.h"
#include "TfrmChild.h"
#include "TfrmReportWizard.h"
#include "reportgen/reportgen.h"
#include "vcl/FileUtils.h"
#include "vcl/TForm.h"

using namespace vcl;

namespace {

std::vector<std::string> Items(TListBox* list)
{
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i)
    names.push_back(list->Items()->Strings(i).ToUtf8());
  return names;
}

void Select(TListBox* list, std::initializer_list<int> indexes)
{
  list->ClearSelection();
  for (int i : indexes)
    list->SetSelected(i, true);
}

}  // namespace

class ReportWizard : public ReportsTest {
protected:
  void SetUp() override
  {
    ReportsTest::SetUp();
    windowA_ = Window(2, "a");
    windowB_ = Window(1, "b");
    documents_ = {{AnsiString("Window A"), windowA_.get()}, {AnsiString("Window B"), windowB_.get()}};
  }
  void TearDown() override
  {
    windowA_.reset();
    windowB_.reset();
    ReportsTest::TearDown();
  }
  TSorData* Of(TRefList* list, int i) { return list->Items(i)->Data.get(); }
  // A window's trace list of `count` traces named a1.sor, a2.sor ...
  std::unique_ptr<TRefList> Window(int count, const std::string& prefix)
  {
    auto list = std::make_unique<TRefList>();
    for (int i = 0; i < count; ++i) {
      auto* ref = new TRef(UnicodeString(AnsiString("C:\\Data\\" + prefix + std::to_string(i + 1) + ".sor")));
      ref->Data->Assign(Trace());
      list->Add(ref);
    }
    return list;
  }
  // The wizard frees itself once its close message is handled.
  static void PumpUntilGone()
  {
    for (int i = 0; i < 8; ++i)
      Application->ProcessMessages();
  }

  std::unique_ptr<TRefList> windowA_;
  std::unique_ptr<TRefList> windowB_;
  TRwDocumentList documents_;
};

TEST_F(ReportWizard, SelectionRulesOfWindowsAndFiles)
{
  TReportWizardFileSelectFrame frame(Application);
  std::vector<bool> changes;
  frame.OnSelectionChanged = [&](bool notEmpty) { changes.push_back(notEmpty); };
  frame.SetDocuments(documents_);
  EXPECT_EQ(Items(frame.lbxDocuments), (std::vector<std::string>{"Window A", "Window B"}));
  EXPECT_TRUE(Items(frame.lbxReflectograms).empty());
  frame.FileValidateTimerTimer(nullptr);
  EXPECT_EQ(changes.back(), false);

  // Window A's traces; the second one goes to the selection.
  Select(frame.lbxDocuments, {0});
  frame.lbxDocumentsClick(nullptr);
  EXPECT_EQ(Items(frame.lbxReflectograms), (std::vector<std::string>{"a1.sor", "a2.sor"}));
  Select(frame.lbxReflectograms, {1});
  frame.btnAddRefClick(nullptr);
  EXPECT_EQ(Items(frame.lbxTarget), (std::vector<std::string>{"a2.sor"}));
  EXPECT_EQ(Items(frame.lbxReflectograms), (std::vector<std::string>{"a1.sor"}));
  frame.FileValidateTimerTimer(nullptr);
  EXPECT_EQ(changes.back(), true);

  // The last trace of A: the list empties, both lists are rebuilt and A,
  // wholly selected, is no longer listed; nothing is selected any more.
  Select(frame.lbxReflectograms, {0});
  frame.btnAddRefClick(nullptr);
  EXPECT_EQ(Items(frame.lbxTarget), (std::vector<std::string>{"a2.sor", "a1.sor"}));
  EXPECT_EQ(Items(frame.lbxDocuments), (std::vector<std::string>{"Window B"}));
  EXPECT_TRUE(Items(frame.lbxReflectograms).empty());

  // A whole window at once.
  Select(frame.lbxDocuments, {0});
  frame.btnAddDocumentContentsClick(nullptr);
  EXPECT_EQ(Items(frame.lbxTarget), (std::vector<std::string>{"a2.sor", "a1.sor", "b1.sor"}));
  EXPECT_TRUE(Items(frame.lbxDocuments).empty());

  // Removing a window's trace does not delete it; A comes back.
  Select(frame.lbxTarget, {0});
  frame.btnRemoveTargetItemClick(nullptr);
  EXPECT_EQ(Items(frame.lbxDocuments), (std::vector<std::string>{"Window A"}));
  EXPECT_EQ(windowA_->Items(1)->Data->FixedParameters != nullptr, true);

  // The same file twice gives two copies, both selectable.
  WriteTraceFile(u"C:\\Lumivex\\share\\f.sor");
  frame.LoadTraceFile(u"C:\\Lumivex\\share\\f.sor");
  frame.LoadTraceFile(u"C:\\Lumivex\\share\\f.sor");
  ASSERT_EQ(frame.LoadedTraces().size(), 2u);
  frame.FileValidateTimerTimer(nullptr);
  EXPECT_TRUE(frame.btnAddFileContent->Enabled());
  frame.btnAddFileContentClick(nullptr);
  EXPECT_EQ(frame.LoadFromFileEdit->Text().ToUtf8(), "No file selected");
  const TRwTraceDataList selected = frame.GetSelectedTraces();
  ASSERT_EQ(selected.size(), 4u);
  EXPECT_EQ(selected[0].SorData, Of(windowA_.get(), 0));
  EXPECT_EQ(selected[1].SorData, Of(windowB_.get(), 0));
  EXPECT_EQ(selected[2].FileName, "f.sor");
  EXPECT_EQ(selected[3].FileName, "f.sor");
  EXPECT_NE(selected[2].SorData, selected[3].SorData);
  frame.FileValidateTimerTimer(nullptr);
  EXPECT_FALSE(frame.btnAddFileContent->Enabled());

  // Everything out: the copies go, the windows' traces stay.
  frame.btnExcludeAllClick(nullptr);
  EXPECT_TRUE(Items(frame.lbxTarget).empty());
  EXPECT_EQ(Items(frame.lbxDocuments), (std::vector<std::string>{"Window A", "Window B"}));
  EXPECT_EQ(windowB_->Count(), 1);
}

TEST_F(ReportWizard, UnreadableFilesAndTypingIntoThePlaceholder)
{
  TReportWizardFileSelectFrame frame(Application);
  Write("share/bad.sor", "not a trace");
  frame.LoadTraceFile(u"C:\\Lumivex\\share\\bad.sor");
  EXPECT_TRUE(frame.LoadedTraces().empty());

  // The user replaces the grey placeholder by typing: only the typed text
  // stays, in the normal colour, the caret at its end.
  frame.btnAddFileContentClick(nullptr);
  ASSERT_EQ(frame.FileEditState(), TReportWizardFileSelectFrame::EditNoFile);
  frame.LoadFromFileEdit->SelectAll();
  frame.LoadFromFileEditRemember(nullptr);
  frame.LoadFromFileEdit->SetSelText(u"C");
  EXPECT_EQ(frame.LoadFromFileEdit->Text().ToUtf8(), "C");
  EXPECT_EQ(frame.FileEditState(), TReportWizardFileSelectFrame::EditPath);
  EXPECT_EQ(frame.LoadFromFileEdit->Font()->Color(), clWindowText);
  EXPECT_EQ(frame.LoadFromFileEdit->SelStart(), 1);

  // A typed path of an existing .sor file is read; other names are not.
  WriteTraceFile(u"C:\\Lumivex\\share\\typed.SOR");
  frame.LoadFromFileEdit->SetText(u"C:\\Lumivex\\share\\typed.SOR");
  EXPECT_EQ(frame.LoadedTraces().size(), 1u);
  frame.LoadFromFileEdit->SetText(u"C:\\Lumivex\\share\\typed.txt");
  EXPECT_TRUE(frame.LoadedTraces().empty());
}

TEST_F(ReportWizard, BackAndNextCarryTheSelectionToThePreview)
{
  auto* wizard = new TfrmReportWizard(Application, Captions(), AnsiString());
  wizard->OnGetDocuments = [&](TRwDocumentList& list) { list = documents_; };
  bool ran = false;
  wizard->OnShow = [&](TObject*) {
    TReportWizardFileSelectFrame* select = wizard->SelectFrame();
    EXPECT_EQ(wizard->CurrentStep(), 0);
    EXPECT_FALSE(wizard->btnBack->Enabled());
    select->FileValidateTimerTimer(nullptr);
    EXPECT_FALSE(wizard->btnNext->Enabled());
    Select(select->lbxDocuments, {1});
    select->btnAddDocumentContentsClick(nullptr);
    select->FileValidateTimerTimer(nullptr);
    EXPECT_TRUE(wizard->btnNext->Enabled());
    wizard->btnNext->Click();
    EXPECT_EQ(wizard->CurrentStep(), 1);
    EXPECT_FALSE(wizard->btnNext->Enabled());
    EXPECT_TRUE(wizard->btnBack->Enabled());
    TReportWizardPreviewFrame* preview = wizard->PreviewFrame();
    EXPECT_TRUE(preview->Visible());
    EXPECT_FALSE(select->Visible());
    ASSERT_EQ(wizard->Traces().size(), 1u);
    const int onePage = preview->PageBitmapCount();
    EXPECT_GE(onePage, 1);
    EXPECT_EQ(preview->PageNumberIndicator->Text().ToUtf8(), "1/" + std::to_string(onePage));
    EXPECT_EQ(wizard->Width(), preview->Width());

    // Back keeps the selection; one more window and Next again rebuilds.
    wizard->btnBack->Click();
    EXPECT_EQ(wizard->CurrentStep(), 0);
    EXPECT_EQ(Items(select->lbxTarget), (std::vector<std::string>{"b1.sor"}));
    Select(select->lbxDocuments, {0});
    select->btnAddDocumentContentsClick(nullptr);
    wizard->btnNext->Click();
    EXPECT_EQ(wizard->Traces().size(), 3u);
    EXPECT_GT(preview->PageBitmapCount(), onePage);
    ran = true;
    wizard->btnFinish->Click();
  };
  wizard->Execute();
  EXPECT_TRUE(ran);
  PumpUntilGone();
}

TEST_F(ReportWizard, TwelvePagesShowTenAndTheOptionsFollowTheRules)
{
  TForm host(Application);
  TReportWizardPreviewFrame frame(&host, Captions(), AnsiString());
  frame.SetParent(&host);
  // Default state.
  EXPECT_TRUE(frame.cbxReportTypeFull->Checked());
  EXPECT_FALSE(frame.cbxSeparatedFiles->Checked());
  EXPECT_EQ(frame.Width(), 550);
  EXPECT_EQ(frame.EditUO->Value(), 0);
  frame.Activate();
  EXPECT_TRUE(frame.cbxSeparatedFiles->Enabled());
  EXPECT_FALSE(frame.cbxBindToEvent->Enabled());

  // Enough traces for more than ten pages of the full report.
  frame.SetTraces(List(12));
  ASSERT_EQ(frame.PageBitmapCount(), TReportWizardPreviewFrame::MaxPreviewPages);
  EXPECT_EQ(frame.PageNumberIndicator->Text().ToUtf8(), "1/10");
  EXPECT_FALSE(frame.btnPrevPage->Enabled());
  EXPECT_EQ(frame.PageBitmap(0)->Width(), 1123);
  EXPECT_EQ(frame.PageBitmap(0)->Height(), 793);
  for (int i = 0; i < 9; ++i)
    frame.btnNextPage->Click();
  EXPECT_EQ(frame.PageNumberIndicator->Text().ToUtf8(), "10/10");
  EXPECT_FALSE(frame.btnNextPage->Enabled());
  EXPECT_TRUE(frame.btnPrevPage->Enabled());

  // The brief report: portrait, no separated files.
  frame.cbxReportTypeFull->SetChecked(false);
  EXPECT_FALSE(frame.cbxSeparatedFiles->Enabled());
  EXPECT_FALSE(frame.IsSeparated());
  EXPECT_EQ(frame.CurrentPage(), 0);
  EXPECT_EQ(frame.PageBitmap(0)->Width(), 793);
  EXPECT_EQ(frame.PageBitmap(0)->Height(), 1123);
  EXPECT_GT(frame.pbCurrentPage->Height(), frame.pbCurrentPage->Width());

  // Bind to nearest event only with the user offset fixed.
  frame.cbxFixUserOffset->SetChecked(true);
  EXPECT_TRUE(frame.cbxBindToEvent->Enabled());
  frame.cbxFixUserOffset->SetChecked(false);
  EXPECT_FALSE(frame.cbxBindToEvent->Enabled());

  // The advanced options widen the frame by 202 and narrow it again.
  frame.btnAdvancedOptions->Click();
  EXPECT_EQ(frame.Width(), 752);
  EXPECT_EQ(frame.btnAdvancedOptions->Caption().ToUtf8(), "<<");
  frame.btnAdvancedOptions->Click();
  EXPECT_EQ(frame.Width(), 550);
  EXPECT_EQ(frame.btnAdvancedOptions->Caption().ToUtf8(), ">>");
}

TEST_F(ReportWizard, ModifiedTracesWithoutAFolderWarnAndStartNoWorker)
{
  TForm host(Application);
  TReportWizardPreviewFrame frame(&host, Captions(), AnsiString());
  frame.SetParent(&host);
  frame.SetTraces(List(1));
  frame.cbxSaveModifiedData->SetChecked(true);
  win::user::CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\all"});
  win::user::CommonDialogScript::QueueCancel();
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  frame.btnSaveToPdfClick(nullptr);
  const auto boxes = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(AnsiString(UnicodeString(boxes[0].text)).str(), "Cannot save modified traces: no directory selected.");
  EXPECT_EQ(AnsiString(UnicodeString(boxes[0].caption)).str(), "Report Wizard");
  EXPECT_EQ(frame.RunningWorker(), nullptr);
  EXPECT_FALSE(Exists("share/all.sor.pdf"));
}

TEST_F(ReportWizard, OneFilePerTraceShowsItsProgress)
{
  TForm host(Application);
  auto frame = std::make_unique<TReportWizardPreviewFrame>(&host, Captions(), Fonts());
  frame->SetParent(&host);
  frame->Activate();
  TRwTraceDataList list = List(3);
  frame->SetTraces(list);
  frame->cbxSeparatedFiles->SetChecked(true);
  std::filesystem::create_directories(Host("share/out"));
  win::user::CommonDialogScript::QueueFolder(u"C:\\Lumivex\\share\\out");
  for (int i = 0; i < 3; ++i)
    win::user::MessageBoxScript::QueueAnswer(IDOK);
  frame->btnSaveToPdfClick(nullptr);
  ASSERT_NE(frame->RunningWorker(), nullptr);
  HANDLE worker = KeepThreadHandle(frame->RunningWorker());
  EXPECT_EQ(frame->lblFiles->Caption().ToUtf8(), "Files: 0/3");
  EXPECT_TRUE(frame->lblFiles->Visible());
  std::vector<std::string> seen;
  ASSERT_TRUE(WaitUntil([&] {
    const std::string text = frame->lblFiles->Caption().ToUtf8();
    if (seen.empty() || seen.back() != text)
      seen.push_back(text);
    return frame->RunningWorker() == nullptr;
  }));
  for (const auto& box : win::user::MessageBoxScript::Asked())
    ADD_FAILURE() << AnsiString(UnicodeString(box.text)).str();
  EXPECT_EQ(seen.front(), "Files: 0/3");
  EXPECT_EQ(frame->lblFiles->Caption().ToUtf8(), "Files: 3/3");
  EXPECT_FALSE(frame->lblFiles->Visible());
  EXPECT_FALSE(frame->PdfReportProgress->Visible());
  for (const char* name : {"share/out/trace1.sor.pdf", "share/out/trace2.sor.pdf", "share/out/trace3.sor.pdf"})
    EXPECT_TRUE(Exists(name)) << name;
  EXPECT_TRUE(WaitThreadGone(worker));
}

TEST_F(ReportWizard, TheFramesEndServesAWorkerWaitingInItsErrorBox)
{
  TForm host(Application);
  auto frame = std::make_unique<TReportWizardPreviewFrame>(&host, Captions(), Fonts());
  frame->SetParent(&host);
  TRwTraceDataList list = List(1);
  frame->SetTraces(list);
  // One file for all traces, with a folder in its place: it fails and the
  // worker shows its box from the main thread while the frame is being
  // freed (the one-file run does not stop when asked to).
  std::filesystem::create_directories(Host("share/all.sor.pdf"));
  win::user::CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\all"});
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  frame->btnSaveToPdfClick(nullptr);
  ASSERT_NE(frame->RunningWorker(), nullptr);
  HANDLE worker = KeepThreadHandle(frame->RunningWorker());
  // A worker asked to end before it began would not run at all.
  ASSERT_TRUE(WaitForHandOver());
  frame.reset();
  ASSERT_TRUE(WaitUntil([] {
    const auto boxes = win::user::MessageBoxScript::Asked();
    return !boxes.empty() && !boxes[0].open;
  }));
  // The worker's end lets the report library go.
  ASSERT_TRUE(WaitUntil([] { return IsResourceDllLoaded() == 0; }));
  EXPECT_TRUE(WaitThreadGone(worker));
  const auto boxes = win::user::MessageBoxScript::Asked();
  EXPECT_NE(AnsiString(UnicodeString(boxes[0].text)).str().find("Cannot generate report"), std::string::npos);
  EXPECT_FALSE(boxes[0].open);
}
