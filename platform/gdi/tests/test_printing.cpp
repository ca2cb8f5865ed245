// Printing on the machine's printers: configured printers, two-page jobs in
// both orientations written as PNG pages and one PDF (checked with
// pdfinfo), copies, and injected failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "win/TempMachine.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/winspool.h"
#include "windows.h"

namespace {

// Prints jobs on simulated printers through the GDI calls, then checks what each job left in its
// own folder: PNG pages, document.pdf and job.txt. The fixture points the registry at a hive in
// the test's own machine folder, so added printers last for one test. A job runs StartDoc, then
// StartPage and EndPage for each page, then EndDoc; the number from StartDoc leads to the files
// through Job. The PDF is examined with pdfinfo, pdfimages and qpdf, whose text is searched for
// the expected values.
std::string PdfInfo(const std::filesystem::path& pdf)
{
  std::string command = "pdfinfo '" + pdf.string() + "' 2>&1";
  std::string out;
  // If the command can't be started the result stays empty; Line then returns "" and the caller's
  // comparison fails.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces, which the append joins again.
    while (fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

// The exit status is dropped, so callers judge the command by its text, with stderr merged in, or
// by the files it wrote.
std::string Output(const std::string& command)
{
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

// Returns the text after the first "key:" up to the end of that line, without leading spaces, or
// "" if the key isn't there. The colon in the search keeps "Page" from matching "Pages:".
std::string Line(const std::string& info, const std::string& key)
{
  size_t at = info.find(key + ":");
  if (at == std::string::npos)
    return "";
  size_t end = info.find('\n', at);
  // For "Pages:   2" with the newline at 10 this takes 10 - 0 - 5 - 1 = 4 characters, "   2",
  // which the next line trims to "2".
  std::string value = info.substr(at + key.size() + 1, end - at - key.size() - 1);
  return value.substr(value.find_first_not_of(' '));
}

class PrintJobs : public ::testing::Test {
protected:
  void SetUp() override { win::SetRegistryHive(machine_.Root() / "registry.hive"); }
  // Runs before machine_ is destroyed, so the registry no longer refers to the hive when its
  // folder's owner goes.
  void TearDown() override { win::SetRegistryHive({}); }

  // A two-page job on the printer: a black box on page 1, two on page 2.
  int PrintTwoPages(const char16_t* printer, short orientation, short copies = 1, bool collate = false)
  {
    DEVMODE mode{};
    mode.dmSize = sizeof mode;
    // Only members flagged here count as set in a DEVMODE; a value without its flag would be
    // ignored.
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
    mode.dmOrientation = orientation;
    mode.dmPaperSize = DMPAPER_A4;
    mode.dmCopies = copies;
    mode.dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    HDC dc = CreateDC(u"WINSPOOL", printer, nullptr, &mode);
    // ASSERT_NE can't be used in a function that returns int, so the failure is recorded here and
    // -1 returned below.
    EXPECT_NE(dc, nullptr);
    if (!dc)
      return -1;
    DOCINFO info{sizeof(DOCINFO), u"Trace report", nullptr, nullptr, 0};
    int job = StartDoc(dc, &info);
    EXPECT_GT(job, 0);
    for (int page = 1; page <= 2; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      // The page number is also the number of boxes: page 1 gets x 10 to 50, page 2 also x 70 to
      // 110, both at y 10 to 50.
      for (int box = 0; box < page; ++box) {
        RECT r{10 + 60 * box, 10, 50 + 60 * box, 50};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The number is returned even if a page call failed, as the EXPECT checks don't stop the
    // function.
    return job;
  }

  std::filesystem::path Job(int job) { return machine_.Root() / "share" / "print" / std::to_string(job); }

  win::testing::TempMachine machine_;
};

TEST_F(PrintJobs, TheDefaultPrinterPrintsAt600Dpi)
{
  WCHAR name[64];
  // Goes in as the buffer's capacity in characters, not bytes.
  DWORD size = 64;
  ASSERT_TRUE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Simulated Printer");
  HDC dc = CreateDC(u"WINSPOOL", name, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);  // 210 mm at 600 dpi
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
  DeleteDC(dc);
  EXPECT_EQ(CreateDC(u"WINSPOOL", u"No Such Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  // The display's DC beside it.
  HDC display = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 96);
  DeleteDC(display);
}

TEST_F(PrintJobs, TwoPageJobsInBothOrientationsBecomePngPagesAndOnePdf)
{
  // The 100 is the resolution in dpi, which gives the small page sizes expected below. The empty
  // text injects no failure.
  ASSERT_TRUE(win::print::AddPrinter({u"Office", 100, u"", 0}));
  EXPECT_EQ(win::print::Printers().size(), 2u);
  EXPECT_EQ(win::print::DefaultPrinter()->name, u"Simulated Printer");  // the first stays the default
  int portrait = PrintTwoPages(u"office", DMORIENT_PORTRAIT);           // names ignore case
  int landscape = PrintTwoPages(u"Office", DMORIENT_LANDSCAPE);
  // Jobs are numbered from 1 on a new machine and count on across the jobs, so the two land in
  // separate folders.
  ASSERT_EQ(portrait, 1);
  ASSERT_EQ(landscape, 2);

  struct Case {
    int job;
    const char* size;
    // The PNG size in pixels at 100 dpi: 210 mm / 25.4 * 100 = 826.8, so 827, and 297 mm gives
    // 1169. Landscape swaps them.
    int width, height;
  } cases[] = {{portrait, "595 x 842 pts (A4)", 827, 1169}, {landscape, "842 x 595 pts (A4)", 1169, 827}};
  for (const Case& c : cases) {
    std::string info = PdfInfo(Job(c.job) / "document.pdf");
    EXPECT_EQ(Line(info, "Pages"), "2") << info;
    EXPECT_EQ(Line(info, "Page size"), c.size) << info;
    EXPECT_EQ(Line(info, "Title"), "Trace report");
    for (int page = 1; page <= 2; ++page) {
      std::string png = (Job(c.job) / ("page-" + std::to_string(page) + ".png")).string();
      HBITMAP b = win::gdi::LoadImageFromHost(png.c_str());
      ASSERT_NE(b, nullptr) << png;
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, c.width);
      EXPECT_EQ(bm.bmHeight, c.height);
      // Page 2 has a second box; page 1 is white there.
      const auto* px = static_cast<const uint32_t*>(bm.bmBits);
      // Pixel (90, 30) lies in the second box, x 70 to 110, and right of the first, which ends at
      // 50. The mask drops the unused top byte.
      EXPECT_EQ(px[30 * c.width + 90] & 0xFFFFFF, page == 2 ? 0u : 0xFFFFFFu);
      DeleteObject(b);
    }
    std::ifstream record(Job(c.job) / "job.txt");
    std::string text((std::istreambuf_iterator<char>(record)), {});
    EXPECT_NE(text.find("result=printed"), std::string::npos) << text;
  }
}

// A sheet at 600 dpi is larger than an image reader takes by default; the
// job's PDF still carries it (it once came out as empty pages).
TEST_F(PrintJobs, A600DpiSheetIsInTheJobsPdf)
{
  int job = PrintTwoPages(u"Simulated Printer", DMORIENT_PORTRAIT);
  ASSERT_GT(job, 0);
  // The -list output has a row for each picture, with its width and height in columns.
  std::string command = "pdfimages -list '" + (Job(job) / "document.pdf").string() + "' 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  // One picture a page, as large as the sheet.
  size_t first = out.find(" 4961  7016 ");
  // Must stop here when nothing was found: the search below starts at first + 1, which would wrap
  // to 0.
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(" 4961  7016 ", first + 1), std::string::npos) << out;
}

TEST_F(PrintJobs, CopiesArePrintedCollatedOrNot)
{
  ASSERT_TRUE(win::print::AddPrinter({u"Office", 100, u"", 0}));
  // Two pages in 2 copies make 4 PDF pages, and in 3 copies 6, whichever way the copies are
  // sorted.
  int collated = PrintTwoPages(u"Office", DMORIENT_PORTRAIT, 2, true);
  int grouped = PrintTwoPages(u"Office", DMORIENT_PORTRAIT, 3, false);
  EXPECT_EQ(Line(PdfInfo(Job(collated) / "document.pdf"), "Pages"), "4");
  EXPECT_EQ(Line(PdfInfo(Job(grouped) / "document.pdf"), "Pages"), "6");
  // The pages are written once each, whatever the copies.
  EXPECT_FALSE(std::filesystem::exists(Job(grouped) / "page-3.png"));
}

// What the job's files hold is exactly what was drawn: a page where every
// row differs from the one above and no two neighbours are alike comes back
// pixel for pixel from the PNG and from the picture inside the PDF, and the
// PDF itself is sound and keeps a title that holds PDF syntax as text.
TEST_F(PrintJobs, PngAndPdfHoldTheDrawnPixelsExactly)
{
  ASSERT_TRUE(win::print::AddPrinter({u"Office", 100, u"", 0}));
  HDC dc = CreateDC(u"WINSPOOL", u"Office", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The picture takes its size from the DC, so it covers the sheet exactly and nothing is scaled.
  const int w = GetDeviceCaps(dc, HORZRES);
  const int h = GetDeviceCaps(dc, VERTRES);
  std::vector<uint32_t> drawn(static_cast<size_t>(w) * static_cast<size_t>(h));
  // A fixed seed gives the same picture on every run; the unsigned arithmetic below wraps by
  // definition.
  uint32_t seed = 12345;
  for (size_t i = 0; i < drawn.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Half the rows repeat the row above, as a stretched page does.
    const size_t y = i / static_cast<size_t>(w);
    // Odd rows copy the row above unless their number divides by 7: row 1 repeats row 0, row 7 is
    // new. Row 0 is even, so the index never goes below zero.
    drawn[i] = y % 2 == 1 && y % 7 != 0 ? drawn[i - static_cast<size_t>(w)] : (seed >> 8) & 0xFFFFFF;
  }
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = w;
  // A negative height means top-down rows, so drawn[0] is the sheet's top left pixel, as in the
  // comparison below.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  DOCINFO info{sizeof(DOCINFO), u"Report (draft) \\ 100% <ok>", nullptr, nullptr, 0};
  const int job = StartDoc(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  // The return value is the number of rows set, so h means the whole picture was taken.
  ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, drawn.data(), &bmi, DIB_RGB_COLORS), h);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  // Returns a text rather than a bool, so a failed check tells whether the file was unreadable, of
  // another size, or how many pixels differ.
  const auto same = [&](const std::string& png) {
    HBITMAP b = win::gdi::LoadImageFromHost(png.c_str());
    if (b == nullptr)
      return std::string("unreadable");
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    std::string verdict;
    if (bm.bmWidth != w || bm.bmHeight != h) {
      verdict = "size " + std::to_string(bm.bmWidth) + " x " + std::to_string(bm.bmHeight);
    } else {
      const auto* px = static_cast<const uint32_t*>(bm.bmBits);
      size_t differing = 0;
      for (size_t i = 0; i < drawn.size(); ++i)
        differing += (px[i] & 0xFFFFFF) != drawn[i] ? 1 : 0;
      verdict = std::to_string(differing) + " pixels differ";
    }
    DeleteObject(b);
    return verdict;
  };
  EXPECT_EQ(same((Job(job) / "page-1.png").string()), "0 pixels differ");
  const std::filesystem::path pdf = Job(job) / "document.pdf";
  const std::filesystem::path extracted = machine_.Root() / "extracted";
  // pdfimages appends a running number to the name it is given, so the first picture becomes
  // extracted-000.png. A -001 file would mean a second picture in the PDF.
  Output("pdfimages -png '" + pdf.string() + "' '" + extracted.string() + "'");
  EXPECT_EQ(same(extracted.string() + "-000.png"), "0 pixels differ");
  EXPECT_FALSE(std::filesystem::exists(extracted.string() + "-001.png"));
  const std::string check = Output("qpdf --check '" + pdf.string() + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  EXPECT_EQ(Line(PdfInfo(pdf), "Title"), "Report (draft) \\ 100% <ok>");
}

TEST_F(PrintJobs, InjectedFailuresStopTheJob)
{
  // The last number is how many pages succeed before the failure: Tray prints one and fails on the
  // second, while a 0 fails at the first chance.
  ASSERT_TRUE(win::print::AddPrinter({u"Tray", 100, u"paper-out", 1}));
  ASSERT_TRUE(win::print::AddPrinter({u"Queue", 100, u"cancel", 0}));
  ASSERT_TRUE(win::print::AddPrinter({u"Away", 100, u"offline", 0}));
  DOCINFO info{sizeof(DOCINFO), u"", nullptr, nullptr, 0};

  HDC tray = CreateDC(u"WINSPOOL", u"Tray", nullptr, nullptr);
  int job = StartDoc(tray, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(tray), 0);
  EXPECT_GT(EndPage(tray), 0);  // one good page
  ASSERT_GT(StartPage(tray), 0);
  EXPECT_EQ(EndPage(tray), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUT_OF_PAPER));
  EXPECT_EQ(EndDoc(tray), SP_ERROR);  // the job is gone
  DeleteDC(tray);
  // The page finished before the failure stays on disk, but no PDF is made of a job that failed.
  EXPECT_TRUE(std::filesystem::exists(Job(job) / "page-1.png"));
  EXPECT_FALSE(std::filesystem::exists(Job(job) / "document.pdf"));

  HDC queue = CreateDC(u"WINSPOOL", u"Queue", nullptr, nullptr);
  ASSERT_GT(StartDoc(queue, &info), 0);
  ASSERT_GT(StartPage(queue), 0);
  // The cancellation shows at EndPage; StartDoc and StartPage still succeed.
  EXPECT_EQ(EndPage(queue), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  DeleteDC(queue);

  HDC away = CreateDC(u"WINSPOOL", u"Away", nullptr, nullptr);
  // An offline printer refuses the job at once, so there is no page to start or document to end.
  EXPECT_EQ(StartDoc(away, &info), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  DeleteDC(away);

  // A DC deleted inside its job aborts it.
  HDC office = CreateDC(u"WINSPOOL", u"Tray", nullptr, nullptr);
  int aborted = StartDoc(office, &info);
  DeleteDC(office);
  std::ifstream record(Job(aborted) / "job.txt");
  std::string text((std::istreambuf_iterator<char>(record)), {});
  EXPECT_NE(text.find("result=aborted"), std::string::npos) << text;

  // A machine without printers.
  for (const auto& p : win::print::Printers())
    ASSERT_TRUE(win::print::RemovePrinter(p.name));
  WCHAR name[64];
  DWORD size = 64;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));
  // With the last printer removed there is no default either, and the call reports that instead of
  // an empty name.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
