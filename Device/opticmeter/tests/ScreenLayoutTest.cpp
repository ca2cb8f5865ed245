// The meter screen's template in the Russian library: the rows that can be
// shown together (the reading, the reference level with its relative
// reading, the laser-on line) lie apart, so none is drawn over another, and
// each is large enough for its text in the screen's font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "OpticmeterResources.h"
#include "devui/ToolkitResources.h"
#include "standin/path.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"
#include "win/userctl.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(MeterScreenLayout, RowsShownTogetherDoNotOverlap)
{
  const fs::path root = fs::temp_directory_path() / ("opticmeter-layout-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy_file(UI_LIBRARY_RU, root / "uistrings_ru.so");
  const fs::path savedRoot = win::MachineRoot();
  win::SetMachineRoot(root);
  HMODULE russian = LoadLibraryW(u"\\uistrings_ru.dll");
  ASSERT_NE(russian, nullptr);
  HWND screen = CreateDialogParamW(russian, MAKEINTRESOURCEW(IDD_OPM), nullptr, PlainProc, 0);
  ASSERT_NE(screen, nullptr);
  const struct {
    const char* name;
    int id;
  } rows[] = {
      {"wavelength", IDC_OPM_WAVELENGTH}, {"dBm", IDC_OPM_DBM},
      {"watts", IDC_OPM_WATTS},           {"relative label", IDC_OPM_RELATIVE_LABEL},
      {"relative", IDC_OPM_RELATIVE},     {"reference label", IDC_OPM_REFERENCE_LABEL},
      {"reference", IDC_OPM_REFERENCE},   {"laser sign", IDC_OPM_LASER_SIGN},
      {"laser on", IDC_OPM_LASER_ON},     {"soft keys", IDC_MENU_CTRL_PLACEHOLDER},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    for (size_t j = i + 1; j < std::size(rows); ++j) {
      // The laser sign stands beside its own text.
      if (rows[i].id == IDC_OPM_LASER_SIGN && rows[j].id == IDC_OPM_LASER_ON)
        continue;
      RECT a{}, b{}, both{};
      ASSERT_TRUE(GetWindowRect(GetDlgItem(screen, rows[i].id), &a)) << rows[i].name;
      ASSERT_TRUE(GetWindowRect(GetDlgItem(screen, rows[j].id), &b)) << rows[j].name;
      EXPECT_FALSE(IntersectRect(&both, &a, &b)) << rows[i].name << " and " << rows[j].name;
    }
  // Each row holds its text in the screen's font for it (bold Tahoma: the
  // reading 28 pixels high, the wavelength and the reference level 24, the
  // labels 16), at full height and, for the widest texts, at full width.
  const struct {
    const char* name;
    int id;
    int height;
    const char16_t* widest;
  } texts[] = {
      {"wavelength", IDC_OPM_WAVELENGTH, 24, u"1550 nm"},
      {"dBm", IDC_OPM_DBM, 28, u"-10.000 dBm"},
      {"watts", IDC_OPM_WATTS, 28, u"100.0 uW"},
      {"relative label", IDC_OPM_RELATIVE_LABEL, 16, u"Относительно опорного уровня:"},
      {"relative", IDC_OPM_RELATIVE, 28, u"-10.00 dB"},
      {"reference label", IDC_OPM_REFERENCE_LABEL, 16, u"Опорный уровень:"},
      {"reference", IDC_OPM_REFERENCE, 24, u"-99.00 dBm"},
      {"laser on", IDC_OPM_LASER_ON, 28, u"1550 2kHz"},
  };
  HDC dc = GetDC(screen);
  for (const auto& text : texts) {
    SCOPED_TRACE(text.name);
    HFONT font = CreateFontW(text.height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.widest, static_cast<int>(std::char_traits<char16_t>::length(text.widest)), &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    RECT client{};
    GetClientRect(GetDlgItem(screen, text.id), &client);
    EXPECT_GE(client.bottom, metrics.tmHeight);
    EXPECT_GE(client.right, extent.cx);
  }
  ReleaseDC(screen, dc);
  DestroyWindow(screen);
  FreeLibrary(russian);
  win::SetMachineRoot(savedRoot);
  fs::remove_all(root);
}

}  // namespace
