// sor2png writes the pages the library copies: each page of its PNG files,
// read back with the image reader, is pixel for pixel the page that
// RwCopyPageBitmap gives in this process for the same traces, at a
// resolution whose pages are laid out in more than one band of rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScreenTestSupport.h"

namespace {

std::filesystem::path TempDir()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "sor2png_pages_XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int width, int height)
{
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  GetBitmapBits(bitmap, static_cast<LONG>(out.size() * 4), out.data());
  for (auto& p : out)
    p &= 0x00FFFFFFu;
  return out;
}

struct PagesCase {
  bool full;
  int dpi;
  std::vector<const char*> links;
};

TEST(ReportScreenSor2png, PagesAreThoseTheLibraryCopies)
{
  const screentest::ScreenApi* api = screentest::Api();
  ASSERT_NE(api, nullptr);
  ASSERT_EQ(api->RwLoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str()), 1);
  const auto dir = TempDir();
  ASSERT_FALSE(dir.empty());
  // 500 dpi pages (97 MB) are laid out a band of rows at a time, two bands
  // of every page whatever their number; 96 dpi pages whole. (The image
  // reader takes no 600 dpi page.)
  for (const PagesCase& c :
       {PagesCase{false, 500, {"short-1550-noisy", "close-events-1550"}}, PagesCase{false, 500, {"break-1550"}},
        PagesCase{true, 96, {"break-1550", "gainer-1310", "short-1310-clean"}}}) {
    const std::string what = std::string(c.full ? "full" : "brief") + " at " + std::to_string(c.dpi) + " dpi";
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    std::string command = std::string(SOR2PNG) + (c.full ? " --full" : " --brief") + " --dpi " + std::to_string(c.dpi) +
                          " --out '" + (dir / "out").string() + "'";
    HDC screen = screentest::ScreenDc(c.dpi);
    void* preview = api->RwCreateTracePreview("Courier New", 786432, 0, screen);
    void* list = api->RwCreateTracesList();
    for (const char* link : c.links) {
      const std::vector<uint8_t>& bytes = screentest::TraceBytes(link);
      const auto file = dir / (std::string(link) + ".sor");
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      command += " '" + file.string() + "'";
      ASSERT_EQ(api->RwAddTraceToTracesList(list, bytes.data(), static_cast<int>(bytes.size()),
                                            (std::string(link) + ".sor").c_str()),
                1);
    }
    ASSERT_EQ(c.full ? api->RwGenerateFullReport(preview, list) : api->RwGenerateBriefReport(preview, list), 1);
    ASSERT_EQ(std::system((command + " > /dev/null").c_str()), 0) << command;
    const int pages = api->RwGetPreviewPagesCount(preview);
    const int width = MulDiv(595, c.dpi, 72);
    const int height = MulDiv(842, c.dpi, 72);
    for (int page = 0; page < pages; ++page) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%03d.png", page + 1);
      HBITMAP written = win::gdi::LoadImageFromHost((dir / "out" / name).string().c_str());
      ASSERT_NE(written, nullptr) << what << ", " << name;
      BITMAP size{};
      GetObject(written, sizeof size, &size);
      EXPECT_EQ(size.bmWidth, width) << what;
      EXPECT_EQ(size.bmHeight, height) << what;
      screentest::Canvas copied(width, height, RGB(0, 0, 0));
      ASSERT_EQ(api->RwCopyPageBitmap(preview, page, copied.Dc(), 1.0), 1);
      std::vector<uint32_t> expected = copied.Pixels();
      for (auto& p : expected)
        p &= 0x00FFFFFFu;
      EXPECT_TRUE(PixelsOf(written, width, height) == expected) << what << ", " << name << " differs";
      DeleteObject(written);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / ("page-00" + std::to_string(pages + 1) + ".png"))) << what;
    api->RwFreeTracesList(list);
    api->RwFreeReportPreview(preview);
    DeleteDC(screen);
  }
  win::gdi::SetScreenMetrics(800, 600, 96);
  api->RwUnloadResourceDll();
  std::filesystem::remove_all(dir);
}

}  // namespace
