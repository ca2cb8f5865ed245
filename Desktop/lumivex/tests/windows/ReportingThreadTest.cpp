// The report worker: the files it writes, the messages it sends the wizard's
// window, its error boxes, termination and the preparation of its copies.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Reportingthread/TReportingThread.h"
#include "ReportsFixture.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockKeyEvents.h"

using win::user::MessageBoxScript;

namespace {

using Entry = RecordingWindow::Entry;
// Recorded entries read {message, wParam, lParam}. For Written, wParam is the number of files the
// run was to make and lParam the zero-based place of this one; ErrorShown and Ended carry zeros.
constexpr UINT Written = TReportingThread::WM_FILE_WRITTEN;
constexpr UINT Ended = TReportingThread::WM_RUN_ENDED;
constexpr UINT ErrorShown = TReportingThread::WM_ERROR_SHOWN;

// Gives each test three traces, a recording window and an empty output folder. The scripted
// message boxes are reset on both sides of a test, so no answer or recorded box passes from one
// test to the next.
class ReportWorker : public ReportsTest {
protected:
  void SetUp() override
  {
    ReportsTest::SetUp();
    MessageBoxScript::Reset();
    std::filesystem::create_directories(Host("share/out"));
    // The raw pointer goes into list_ before the unique_ptr is moved. Moving it leaves the trace
    // at the same address, so the pointer stays valid while traces_ keeps its element.
    for (const char* name : {"a.sor", "b.sor", "c.sor"}) {
      auto trace = std::make_unique<TSorData>();
      MakeTrace(*trace);
      list_.push_back({trace.get(), name, ""});
      traces_.push_back(std::move(trace));
    }
  }
  void TearDown() override
  {
    MessageBoxScript::Reset();
    ReportsTest::TearDown();
  }
  // Only builds the worker. Options, OnTerminate and DetachWindow are applied between this call
  // and StartSeparate or StartSingle. The fixture neither keeps nor deletes the pointer.
  TReportingThread* Worker(const vcl::AnsiString& captions = Captions())
  {
    return new TReportingThread(window_.Handle(), captions, Font(), 1, false);
  }
  // A timeout fails the test but returns only from this helper, so the checks after the call still
  // run.
  void WaitForEnd()
  {
    // The window belongs to the test's thread, so messages from the worker are handled only while
    // this thread pumps.
    ASSERT_TRUE(PumpUntil([&] { return window_.Got(Ended); }));
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
  // has a result.
  std::vector<std::u16string> BoxTexts() const
  {
    std::vector<std::u16string> texts;
    for (const auto& box : MessageBoxScript::Asked()) {
      EXPECT_EQ(box.caption, u"Report Wizard");
      EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      texts.push_back(box.text);
    }
    return texts;
  }

  RecordingWindow window_;
  std::vector<std::unique_ptr<TSorData>> traces_;
  // Borrows from traces_ in the same order, so index i means the same trace in both.
  TRwTraceDataList list_;
};

}  // namespace

TEST_F(ReportWorker, OneFilePerTraceEachToldToTheWindow)
{
  Worker()->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  WaitForEnd();
  EXPECT_EQ(window_.Entries(), (std::vector<Entry>{{Written, 3, 0}, {Written, 3, 1}, {Written, 3, 2}, {Ended, 0, 0}}));
  for (size_t i = 0; i < list_.size(); ++i) {
    // The extension is added to the whole trace name, not swapped: "a.sor" gives "a.sor.pdf".
    const auto embedded =
        EmbeddedTraces((u"C:\\Lumivex\\share\\out\\" + vcl::AnsiString(list_[i].FileName).ToUnicode() + u".pdf").u16());
    ASSERT_EQ(embedded.size(), 1u);
    EXPECT_EQ(embedded[0].first, list_[i].FileName);
    EXPECT_TRUE(embedded[0].second == SorBytes(*traces_[i]));
  }
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
}

TEST_F(ReportWorker, AFileThatCannotBeWrittenIsToldAndTheNextFollows)
{
  std::filesystem::create_directories(Host("share/out/b.sor.pdf"));  // a folder in the way
  MessageBoxScript::QueueAnswer(IDOK);
  Worker()->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  WaitForEnd();
  // The error stands in place of the second file's message, and c.sor still reports 2. The index
  // is therefore the place in the list, not a count of successes.
  EXPECT_EQ(window_.Entries(),
            (std::vector<Entry>{{Written, 3, 0}, {ErrorShown, 0, 0}, {Written, 3, 2}, {Ended, 0, 0}}));
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Cannot generate report \"C:\\Lumivex\\share\\out\\b.sor.pdf\""});
  EXPECT_TRUE(Exists("share/out/c.sor.pdf"));
}

TEST_F(ReportWorker, CaptionLibraryMissing)
{
  const vcl::AnsiString missing("Z:/nonexistent/captions.so");
  MessageBoxScript::QueueAnswer(IDOK);
  Worker(missing)->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  WaitForEnd();
  // The separate run stops at one general error instead of repeating it for all three traces. The
  // single run below names its file.
  EXPECT_EQ(window_.Entries(), (std::vector<Entry>{{ErrorShown, 0, 0}, {Ended, 0, 0}}));
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Report generating error."});

  MessageBoxScript::Reset();
  MessageBoxScript::QueueAnswer(IDOK);
  // A window of its own starts with no entries, so the first run's Ended cannot satisfy the second
  // wait.
  RecordingWindow second;
  (new TReportingThread(second.Handle(), missing, Font(), 1, true))->StartSingle(list_, u"C:\\Lumivex\\share\\all.pdf");
  ASSERT_TRUE(PumpUntil([&] { return second.Got(Ended); }));
  EXPECT_EQ(second.Entries(), (std::vector<Entry>{{ErrorShown, 0, 0}, {Ended, 0, 0}}));
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Cannot generate report \"C:\\Lumivex\\share\\all.pdf\""});
  EXPECT_TRUE(std::filesystem::is_empty(Host("share/out")));
  EXPECT_FALSE(Exists("share/all.pdf"));
}

TEST_F(ReportWorker, OneFileOfAllTraces)
{
  Worker()->StartSingle(list_, u"C:\\Lumivex\\share\\all.pdf");
  // The caller's traces may go once the worker has its copies.
  traces_.clear();
  // From here the pointers in list_ dangle; the checks below read only the messages and the PDF.
  WaitForEnd();
  // Three traces in one file count as one, hence {Written, 1, 0}.
  EXPECT_EQ(window_.Entries(), (std::vector<Entry>{{Written, 1, 0}, {Ended, 0, 0}}));
  const auto embedded = EmbeddedTraces(u"C:\\Lumivex\\share\\all.pdf");
  ASSERT_EQ(embedded.size(), 3u);
  EXPECT_EQ(embedded[2].first, "c.sor");
}

// The first file goes to a pipe whose reader asks for termination while the
// worker writes into it: that file is completed, no other is begun.
TEST_F(ReportWorker, TerminationEndsTheRunAfterTheFileBeingWritten)
{
  const std::string fifo = Host("share/out/a.sor.pdf").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A non-blocking open for reading returns without waiting for a writer. It has to come before
  // the worker starts, so that the worker's open for writing finds a reader.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The smallest pipe: the report cannot fit, so its writer waits for us.
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  TReportingThread* worker = Worker();
  worker->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  std::string pdf;
  bool terminated = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    pollfd p{reader, POLLIN, 0};
    // Readable data proves that the worker has opened the pipe and begun to write. Terminate comes
    // before the first bytes are drained, and only once.
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0 && !terminated) {
      worker->Terminate();  // the worker is inside the write, waiting on the pipe
      terminated = true;
    }
    char buffer[65536];
    // A result of 0 means that no writer has the pipe open, which is also so before the worker
    // opens it; terminated tells the two apart. A negative result, as when the pipe is empty but
    // still open for writing, just leads to another round.
    const ssize_t got = read(reader, buffer, sizeof buffer);
    if (got > 0)
      pdf.append(buffer, static_cast<size_t>(got));
    else if (got == 0 && terminated)
      break;  // the writer closed the file
  }
  close(reader);
  WaitForEnd();
  // The total stays 3 although the run stopped after one file.
  EXPECT_EQ(window_.Entries(), (std::vector<Entry>{{Written, 3, 0}, {Ended, 0, 0}}));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // The end mark must lie in the last 16 bytes, which shows the PDF was written to its end.
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
  EXPECT_FALSE(Exists("share/out/b.sor.pdf"));
  EXPECT_FALSE(Exists("share/out/c.sor.pdf"));
}

TEST_F(ReportWorker, UserOffsetFromADistanceAndTheNearestEvent)
{
  TSorData trace;
  MakeTrace(trace);
  // An index of 1.468 makes 1 km last 1.468 / 299792.458 s, about 48967.2 units of 0.1 ns, cut to
  // 48967.
  trace.FixedParameters->GI = 146800;
  trace.KeyEvents->Events.Clear();
  trace.KeyEvents->TNKE = 0;
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, 1.0, false), 48967);
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, 1.0, true), 48967) << "no event: the time stays";
  for (int32_t ept : {40000, 50000}) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = ept;
    trace.KeyEvents->Events.Add(e);
  }
  // TNKE is the record's own event count and is set by hand to match the list.
  trace.KeyEvents->TNKE = 2;
  // From 48967 the event at 50000 is 1033 away and the one at 40000 is 8967 away, so the later one
  // wins.
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, 1.0, true), 50000);
  // Rounding down would give -48968 here.
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, -1.0, false), -48967) << "cut towards zero";
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, 1e9, false), INT32_MAX) << "held to the field";
  // Every event farther than the trace's end time: the time stays.
  const auto end = static_cast<int32_t>(trace.GetEndTime());
  trace.KeyEvents->Events.At(0)->EPT = 48967 + end + 10;
  trace.KeyEvents->Events.At(1)->EPT = 48967 + end + 20;
  EXPECT_EQ(TReportingThread::UserOffsetTime(trace, 1.0, true), 48967);
}

// Prepared copies are saved under plain names inside the output folder and
// the caller's traces stay as they were.
TEST_F(ReportWorker, SavedCopiesUnderPlainNamesInsideTheFolder)
{
  // Followed literally, this name would lead from share\out up to the program folder; the checks
  // below look there and one level higher.
  list_[0].FileName = "..\\..\\escaped.sor";
  list_[1].FileName = "C:\\Windows\\b.sor";
  list_[2].FileName = "..";
  const int32_t before = traces_[0]->GeneralParameters->UO;
  TReportingThread* worker = Worker();
  worker->FixUserOffsetOption = true;
  worker->UserOffsetDistance = 0.5;
  worker->SaveModifiedTraces = true;
  // Both answers are for the third trace, which raises one box for the copy and one for the
  // report.
  MessageBoxScript::QueueAnswer(IDOK);
  MessageBoxScript::QueueAnswer(IDOK);
  worker->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  WaitForEnd();
  EXPECT_EQ(traces_[0]->GeneralParameters->UO, before);
  EXPECT_TRUE(Exists("share/out/escaped.sor"));
  EXPECT_TRUE(Exists("share/out/escaped.sor.pdf"));
  EXPECT_TRUE(Exists("share/out/b.sor"));
  EXPECT_TRUE(Exists("share/out/b.sor.pdf"));
  EXPECT_FALSE(Exists("escaped.sor"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "escaped.sor"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Windows"));
  // The name with nothing left of it is told twice: not saved, no report.
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"Cannot save trace \"C:\\Lumivex\\share\\out\"",
                                                     u"Cannot generate report \"C:\\Lumivex\\share\\out\\.pdf\""}));
  TSorData saved;
  TSorFile in("rb", u"C:\\Lumivex\\share\\out\\escaped.sor");
  saved.Read(in);
  // The original trace still has its old offset and events, so it can serve to compute the
  // expected value.
  EXPECT_EQ(saved.GeneralParameters->UO, TReportingThread::UserOffsetTime(*traces_[0], 0.5, false));
  // Without this, a distance that happened to give the old offset would let the check above pass
  // with nothing changed.
  EXPECT_NE(saved.GeneralParameters->UO, before);
}

// A wizard that goes away before its worker ends detaches it: the worker
// still tells its failure in a box, sends and posts nothing to the window,
// and ends.
TEST_F(ReportWorker, DetachedWorkerLeavesTheWindowAlone)
{
  MessageBoxScript::QueueAnswer(IDOK);
  TReportingThread* worker = Worker("Z:/nonexistent/captions.so");
  bool ended = false;
  // With the window detached no Ended message arrives, so this handler is what tells the test that
  // the worker is done.
  worker->OnTerminate = [&](vcl::TObject*) { ended = true; };
  worker->DetachWindow();
  worker->StartSeparate(list_, u"C:\\Lumivex\\share\\out");
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  PumpUntil([] { return true; });
  EXPECT_TRUE(window_.Entries().empty());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  // The box has no owner, since the detached window may no longer exist when it is shown.
  EXPECT_EQ(MessageBoxScript::Asked()[0].owner, nullptr);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Report generating error.");
}
