// Report pages from the report screen library and print jobs on the
// machine's printers: plot resolution, copies at a scale, the failures of
// the preview, the lock that lets a printing thread and the main thread
// take turns, and jobs in both orientations, stretched to the printer's
// resolution, cancelled, and failing at each step.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "Reportprinter/TReportPreview.h"
#include "Reportprinter/TReportPrinter.h"
#include "Reportprinter/TReportScreenLock.h"
#include "ReportsFixture.h"
#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "win/gdi.h"

using namespace vcl;

namespace {

const uint32_t kRed = 0x00FF0000;  // 0x00RRGGBB as the bitmap holds it

uint32_t Pixel(TBitmap& b, int x, int y) { return b.Bits()[y * b.Width() + x] & 0x00FFFFFF; }

void Fill(TBitmap& b, uint32_t colour)
{
  for (int i = 0; i < b.Width() * b.Height(); ++i)
    b.Bits()[i] = colour;
}

std::string MessageOf(const std::function<void()>& f)
{
  try {
    f();
  } catch (const Exception& e) {
    return e.Message.ToUtf8();
  }
  return "";
}

// The box around every pixel that is not white, of 32-bit rows.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box Ink(const uint32_t* px, int width, int height)
{
  Box box;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((px[y * width + x] & 0x00FFFFFF) != 0x00FFFFFF) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

}  // namespace

using ReportPreview = ReportsTest;

TEST_F(ReportPreview, PlotResolutionFollowsBothScales)
{
  TBitmap reference;
  TReportPreview preview(reference.Canvas()->Handle(), Captions());
  EXPECT_EQ(preview.PlotResolution(), 786432);
  preview.SetScaleX(0.75f);
  preview.SetScaleY(0.75f);
  EXPECT_EQ(preview.PlotResolution(), 442368);
  preview.SetScaleY(0.5f);
  EXPECT_EQ(preview.PlotResolution(), 294912);
}

TEST_F(ReportPreview, NothingBeforeAReportAndHalfAPageAtScaleHalf)
{
  TBitmap reference;
  TReportPreview preview(reference.Canvas()->Handle(), Captions());
  TBitmap target;
  target.SetSize(1200, 900);
  Fill(target, kRed);
  EXPECT_EQ(preview.GetPagesCount(), 0);
  EXPECT_EQ(preview.CopyPage(0, target.Canvas()->Handle(), 1.0), 0);
  EXPECT_EQ(Pixel(target, 5, 5), kRed);

  preview.Generate(List(1), 1, true);
  ASSERT_GE(preview.GetPagesCount(), 1);
  ASSERT_EQ(preview.CopyPage(0, target.Canvas()->Handle(), 0.5), 1);
  // A landscape A4 page at 96 dpi is 1123 x 793: half of it is drawn in the
  // top-left corner, the rest of the target keeps its colour.
  EXPECT_NE(Pixel(target, 0, 0), kRed);
  EXPECT_NE(Pixel(target, 558, 394), kRed);
  EXPECT_EQ(Pixel(target, 563, 10), kRed);
  EXPECT_EQ(Pixel(target, 10, 398), kRed);
  EXPECT_EQ(Pixel(target, 1199, 899), kRed);
}

TEST_F(ReportPreview, FailuresOfThePreview)
{
  TBitmap reference;
  HDC dc = reference.Canvas()->Handle();
  EXPECT_EQ(MessageOf([&] { TReportPreview p(dc, AnsiString("Z:/no/such/captions.so")); }),
            "Could not load report resource library");
  {
    TReportPreview first(dc, Captions());
    EXPECT_EQ(MessageOf([&] { first.Generate({}, 1, true); }), "No data to attach.");
    // The caption library is the process's: a second preview cannot load it.
    EXPECT_EQ(MessageOf([&] { TReportPreview second(dc, Captions()); }), "Could not load report resource library");
  }
  // The first one's end unloaded the library for the next.
  TReportPreview again(dc, Captions());
  again.Generate(List(1), 0, false);
  EXPECT_GE(again.GetPagesCount(), 1);
}

TEST_F(ReportPreview, ANullTraceEndsTheAddingAndKeepsTheTracesBeforeIt)
{
  TBitmap reference;
  TReportPreview preview(reference.Canvas()->Handle(), Captions());
  TRwTraceDataList two = List(2);
  preview.Generate({two[0]}, 1, true);
  const int onePage = preview.GetPagesCount();
  preview.Generate(two, 1, true);
  const int twoPages = preview.GetPagesCount();
  ASSERT_GT(twoPages, onePage);
  preview.Generate({two[0], {nullptr, "none.sor", ""}, two[1]}, 1, true);
  EXPECT_EQ(preview.GetPagesCount(), onePage);
}

TEST_F(ReportPreview, AThreadHoldingThePagesMakesTheMainThreadWaitAndServeIt)
{
  std::atomic<bool> held{false};
  std::atomic<bool> served{false};
  std::atomic<bool> release{false};
  std::thread printer([&] {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    {
      TReportPreview preview(display, Captions());
      held = true;
      while (!release)
        std::this_thread::yield();
      // A hand-over to the main thread while the library is held.
      TThread::Synchronize(nullptr, [&] { served = true; });
    }
    DeleteDC(display);
  });
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
  EXPECT_TRUE(TReportScreenLock::Held());
  release = true;
  TBitmap reference;
  // Waits for the thread's preview instead of failing to load the library.
  TReportPreview mine(reference.Canvas()->Handle(), Captions());
  EXPECT_TRUE(served);
  mine.Generate(List(1), 0, false);
  EXPECT_GE(mine.GetPagesCount(), 1);
  printer.join();
}

class PrintJob : public ReportsTest {
protected:
  struct Outcome {
    int printed = 0;
    int errors = 0;
    bool ended = false;
  };
  // Prints through the dialog's answer already queued; waits for the
  // thread's end when the job started.
  Outcome Run(const TRwTraceDataList& list, int kind, const AnsiString& captions)
  {
    auto outcome = std::make_shared<Outcome>();
    auto* printer = new TReportPrinter(list, captions, AnsiString("Courier New"), kind);
    printer->OnPrinted = [outcome](TObject*) { ++outcome->printed; };
    printer->OnError = [outcome](TObject*) { ++outcome->errors; };
    printer->OnTerminate = [outcome](TObject*) { outcome->ended = true; };
    const size_t asked = win::user::CommonDialogScript::Asked().size();
    HANDLE thread = KeepThreadHandle(printer);
    printer->Print();
    dialogs_ = win::user::CommonDialogScript::Asked().size() - asked;
    started_ = !JobStartedNever();
    if (started_) {
      EXPECT_TRUE(WaitUntil([&] { return outcome->ended; }));
      EXPECT_TRUE(WaitThreadGone(thread));
    } else {
      CloseHandle(thread);
    }
    return *outcome;
  }
  // The job runs when the dialog was shown and answered with Print.
  bool JobStartedNever() const
  {
    const auto asked = win::user::CommonDialogScript::Asked();
    return asked.empty() || !asked.back().accepted;
  }
  std::string JobText(const std::filesystem::path& job) const
  {
    std::ifstream in(job / "job.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t dialogs_ = 0;
  bool started_ = false;
};

TEST_F(PrintJob, BothOrientationsPrintEveryPageOnA4)
{
  const struct {
    int kind;
    short orientation;
    const char* pageSize;
  } cases[] = {{1, DMORIENT_LANDSCAPE, "842 x 595"}, {0, DMORIENT_PORTRAIT, "595 x 842"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const size_t before = JobFolders().size();
    win::user::CommonDialogScript::QueuePrinter(0, 0);
    const Outcome outcome = Run(List(2), c.kind, Captions());
    EXPECT_EQ(outcome.printed, 1);
    EXPECT_EQ(outcome.errors, 0);
    const auto asked = win::user::CommonDialogScript::Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().kind, win::user::CommonDialogKind::Print);
    const auto jobs = JobFolders();
    ASSERT_EQ(jobs.size(), before + 1);
    std::filesystem::path latest;
    for (const auto& j : jobs)
      if (latest.empty() || std::stoi(j.filename().string()) > std::stoi(latest.filename().string()))
        latest = j;
    EXPECT_NE(JobText(latest).find("printed"), std::string::npos) << JobText(latest);
    EXPECT_TRUE(std::filesystem::exists(latest / "document.pdf"));
    EXPECT_TRUE(std::filesystem::exists(latest / "page-1.png"));
    const std::string info = [&] {
      std::string out;
      if (FILE* p = popen(("pdfinfo '" + (latest / "document.pdf").string() + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
          out += buffer;
        pclose(p);
      }
      return out;
    }();
    EXPECT_NE(info.find(c.pageSize), std::string::npos) << info;
  }
}

TEST_F(PrintJob, PagesAreStretchedByThePrinterResolution)
{
  // The same page built as the job builds it, at 96 dpi.
  TRwTraceDataList list = List(1);
  TBitmap page;
  page.SetSize(793, 1123);
  {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    TReportPreview preview(display, Captions());
    preview.SetScaleX(0.75f);
    preview.SetScaleY(0.75f);
    preview.Generate(list, 0, false);
    ASSERT_EQ(preview.CopyPage(0, page.Canvas()->Handle(), 1.0), 1);
    DeleteDC(display);
  }
  const Box ink = Ink(page.Bits(), page.Width(), page.Height());
  ASSERT_GE(ink.right, 0);

  // A page of the job at 192 dpi (one whose picture loads whole here).
  ASSERT_TRUE(win::print::AddPrinter({u"Half", 192, u"", 0}, true));
  win::user::CommonDialogScript::QueuePrinter(0, 0);
  ASSERT_EQ(Run(list, 0, Captions()).printed, 1);
  std::filesystem::path latest = JobFolders().front();
  HBITMAP printed = win::gdi::LoadImageFromHost((latest / "page-1.png").string().c_str());
  ASSERT_NE(printed, nullptr);
  BITMAP bm{};
  GetObjectW(printed, sizeof bm, &bm);
  // 192 dpi against the display's 96: each pixel becomes two.
  const Box on = Ink(static_cast<const uint32_t*>(bm.bmBits), bm.bmWidth, bm.bmHeight);
  EXPECT_NEAR(on.left, ink.left * 2, 2);
  EXPECT_NEAR(on.top, ink.top * 2, 2);
  EXPECT_NEAR(on.right, (ink.right + 1) * 2, 2);
  EXPECT_NEAR(on.bottom, (ink.bottom + 1) * 2, 2);
  DeleteObject(printed);

  // At 600 dpi a portrait page of 793 x 1123 covers 4956 x 7019 printer
  // pixels, a landscape one 7019 x 4956.
  const SIZE portrait = TReportPrinter::PrintedSize(793, 1123, 6.25f, 6.25f);
  EXPECT_EQ(portrait.cx, 4956);
  EXPECT_EQ(portrait.cy, 7019);
  const SIZE landscape = TReportPrinter::PrintedSize(1123, 793, 6.25f, 6.25f);
  EXPECT_EQ(landscape.cx, 7019);
  EXPECT_EQ(landscape.cy, 4956);
}

TEST_F(PrintJob, CancelledDialogPrintsNothingAndRaisesNoEvent)
{
  win::user::CommonDialogScript::QueueCancel();
  const Outcome outcome = Run(List(1), 1, Captions());
  EXPECT_EQ(dialogs_, 1u);
  EXPECT_EQ(outcome.printed + outcome.errors, 0);
  EXPECT_TRUE(JobFolders().empty());
}

TEST_F(PrintJob, EachFailureRaisesTheErrorEvent)
{
  const struct {
    const char16_t* fault;
    DWORD after;
    const char* text;
  } cases[] = {{u"offline", 0, "failed"}, {u"paper-out", 1, "failed"}, {u"cancel", 0, "failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(AnsiString(UnicodeString(c.fault)).c_str());
    ASSERT_TRUE(win::print::AddPrinter({u"Failing", 600, c.fault, c.after}, true));
    win::user::CommonDialogScript::QueuePrinter(0, 0);
    const Outcome outcome = Run(List(3), 1, Captions());
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.printed, 0);
    for (const auto& job : JobFolders())
      EXPECT_FALSE(std::filesystem::exists(job / "document.pdf"));
  }
}

TEST_F(PrintJob, AReportThatCannotBeBuiltRaisesTheErrorEvent)
{
  win::user::CommonDialogScript::QueuePrinter(0, 0);
  Outcome outcome = Run(List(1), 1, AnsiString("Z:/no/such/captions.so"));
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_EQ(outcome.printed, 0);
  EXPECT_TRUE(JobFolders().empty());
}

TEST_F(PrintJob, TheCallersTracesMayGoOnceTheJobIsMade)
{
  TRwTraceDataList list = List(1);
  win::user::CommonDialogScript::QueuePrinter(0, 0);
  auto outcome = std::make_shared<Outcome>();
  auto* printer = new TReportPrinter(list, Captions(), AnsiString("Courier New"), 1);
  printer->OnPrinted = [outcome](TObject*) { ++outcome->printed; };
  printer->OnTerminate = [outcome](TObject*) { outcome->ended = true; };
  traces_.clear();
  HANDLE thread = KeepThreadHandle(printer);
  printer->Print();
  ASSERT_TRUE(WaitUntil([&] { return outcome->ended; }));
  EXPECT_TRUE(WaitThreadGone(thread));
  EXPECT_EQ(outcome->printed, 1);
}
