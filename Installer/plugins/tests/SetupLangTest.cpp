// setup_lang through its exports: the settings file, the lists for the
// installer and the languages page with its check boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NsisStack.h"
#include "win/TempMachine.h"
#include "win/user.h"
#include "win/user/Screen.h"
#include "windows.h"

namespace {

// A value of 300 characters, to show that reading and saving do not cut a long line.
const std::string kLongValue(300, 'x');

// The settings hold the odd cases on purpose: numbers written as 01, 1x and abc, the key 0 twice
// in RU_DLL, one font in two letter cases, a DE section without Fonts, no section at all for FR,
// and a last line without a line feed.
std::string Fixture()
{
  return "; languages = the page's order\n"
         "[Languages]\n0=EN\n1=RU\n2=DE\n3=FR\n"
         "[Required]\nEN=1\nRU=01\nDE=1x\nFR=abc\n"
         "[EN]\nDLL=EN_DLL\nFonts=EN_Fonts\nREG_FontsLink=EN_Link\n"
         "[RU]\nDLL=RU_DLL\nFonts=RU_Fonts\n"
         "[DE]\nDLL=DE_DLL\n"
         "[EN_DLL]\n0=uistrings_en.dll;report_uistrings_en.dll\n1=control_panel_en.dll\n"
         "[RU_DLL]\n0=uistrings_ru.dll;r\n0=uistrings_ru2.dll;x\n"
         "[DE_DLL]\n0=uistrings_de.dll;\n"
         "[EN_Fonts]\n0=tahoma.ttf\n1=Arial.ttf\n"
         "[RU_Fonts]\n0=TAHOMA.TTF\n1=cour.ttf\n"
         "[EN_Link]\nTahoma=SimSun.ttf\nbare\n"
         "[Notes]\nlong=" +
         kLongValue + "\nlast=no line feed";
}

// Reads in binary, so line ends are compared exactly as they were written.
std::string Read(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The library keeps the loaded settings between calls, so a test is a sequence of exports over one
// stack. Each test has its own load of the library and its own lang.ini.
class SetupLangTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    module = LoadLibraryW(win::ToWindowsPath(std::filesystem::path(INSTALLER_PLUGINS_DIR) / "setup_lang.so").c_str());
    ASSERT_NE(module, nullptr);
    settings = machine.Root() / "C" / "lang.ini";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings, std::ios::binary) << Fixture();
  }
  void TearDown() override
  {
    // Cleanup is an export, so it has to run while the library is still loaded.
    Call("Cleanup");
    for (HWND h : windows)
      DestroyWindow(h);
    FreeLibrary(module);
  }

  // The assertion ends only this helper; the test itself goes on with the failure recorded.
  void Call(const char* name, HWND parent = nullptr)
  {
    auto function = reinterpret_cast<NsisStack::Export>(GetProcAddress(module, name));
    ASSERT_NE(function, nullptr) << name;
    stack.Call(function, parent);
  }
  // Pops the count, then that many texts, as the installer does.
  std::vector<std::string> PopList(int perItem = 1)
  {
    std::string text;
    EXPECT_TRUE(stack.Pop(text));
    // The count is of items, not texts: with perItem 2, a count of 4 means 8 texts to pop.
    const int count = std::atoi(text.c_str()) * perItem;
    std::vector<std::string> items;
    // Stops early when the stack runs empty, so a count that is too high shows up as a list that
    // is too short.
    for (int i = 0; i < count && stack.Pop(text); ++i)
      items.push_back(text);
    return items;
  }
  void LoadSettings()
  {
    stack.Push("C:\\lang.ini");
    Call("LoadSettings");
  }
  HWND Page(int width, int height)
  {
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 20, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    windows.push_back(page);
    return page;
  }
  // Creates the box at 0, 0 and hands its handle to the plugin. Any other position seen later
  // comes from ArrangeDialogControls.
  HWND Box(HWND page, const char16_t* text, int height = 20)
  {
    HWND box = CreateWindowExW(0, u"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 120, height, page,
                               nullptr, nullptr, nullptr);
    // Handles travel as decimal texts.
    EXPECT_LT(reinterpret_cast<uintptr_t>(box), uintptr_t{0x7FFFFFFF});
    stack.Push(std::to_string(reinterpret_cast<uintptr_t>(box)));
    Call("AddCheckbox");
    return box;
  }
  // Turns the box's screen position into its parent's client coordinates, so the result does not
  // depend on where the page stands.
  static POINT Place(HWND box)
  {
    RECT r{};
    GetWindowRect(box, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(box), &p);
    return p;
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "setuplang"};
  HMODULE module = nullptr;
  NsisStack stack;
  std::filesystem::path settings;
  std::vector<HWND> windows;
};

TEST_F(SetupLangTest, ListsComeOutInTheOrderTheInstallerPopsThem)
{
  Call("GetLangSymbolsList");
  EXPECT_EQ(PopList(), std::vector<std::string>{}) << "no settings: only the count 0";
  LoadSettings();
  Call("GetLangSymbolsList");
  EXPECT_EQ(PopList(), (std::vector<std::string>{"EN", "RU", "DE", "FR"}));
  // Each entry is split at the semicolon and its second part pops first:
  // "uistrings_en.dll;report_uistrings_en.dll" gives the report name, then the other. Without a
  // semicolon, or with nothing after it, the first text popped is empty.
  Call("GetRequiredResourceLibrariesList");
  EXPECT_EQ(PopList(2),
            (std::vector<std::string>{"report_uistrings_en.dll", "uistrings_en.dll", "", "control_panel_en.dll", "x",
                                      "uistrings_ru2.dll", "", "uistrings_de.dll"}))
      << "01 and 1x are chosen, abc is not; the later of two equal keys wins";
  // TAHOMA.TTF of RU repeats tahoma.ttf of EN in another letter case, so it is dropped and the
  // first spelling stays.
  Call("GetRequiredFontsList");
  EXPECT_EQ(PopList(), (std::vector<std::string>{"tahoma.ttf", "Arial.ttf", "cour.ttf"}));
  stack.Push("EN");
  // Here the key pops before its value, and the bare key comes with an empty value.
  Call("GetFontMappingKeyValueList");
  EXPECT_EQ(PopList(2), (std::vector<std::string>{"Tahoma", "SimSun.ttf", "bare", ""}));
  stack.Push("EN");
  Call("GetFontMappingKeyValueList");
  // Two pairs from the first call and two more from the second make 4 pairs, 8 texts.
  EXPECT_EQ(PopList(2).size(), 8u) << "a second call adds the pairs again";
  EXPECT_EQ(stack.Size(), 0u);
}

TEST_F(SetupLangTest, SavingKeepsCommentsLongLinesAndAddsWhatLookupsMade)
{
  LoadSettings();
  // DE is chosen but has no Fonts key; looking it up adds the bare key that the saved file then
  // shows.
  Call("GetRequiredFontsList");
  PopList();
  Call("SaveSettings");
  const std::string saved = Read(settings);
  EXPECT_NE(saved.find("; languages = the page's order\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[RU_DLL]\n0=uistrings_ru2.dll;x\n\n"), std::string::npos) << "one entry, first place";
  EXPECT_NE(saved.find("[DE]\nDLL=DE_DLL\nFonts\n"), std::string::npos) << "the bare key a lookup added";
  EXPECT_NE(saved.find("[EN_Link]\nTahoma=SimSun.ttf\nbare\n"), std::string::npos);
  EXPECT_NE(saved.find("long=" + kLongValue + "\n"), std::string::npos) << "a long line stays whole";
  EXPECT_NE(saved.find("last=no line feed\n"), std::string::npos) << "the last character is kept\n" << saved;
}

// A save that works would change this file, by merging the double key in RU_DLL and ending the
// last line, so equal text proves that nothing was written.
TEST_F(SetupLangTest, AFailedSaveLeavesTheOldFile)
{
  LoadSettings();
  std::filesystem::create_directory(machine.Root() / "C" / "lang.ini.new");  // the temporary file cannot be made
  Call("SaveSettings");
  EXPECT_EQ(Read(settings), Fixture());
}

TEST_F(SetupLangTest, ThePageTiesItsCheckBoxesToTheChosenLanguages)
{
  LoadSettings();
  HWND page = Page(300, 200);
  Call("InitDialog", page);
  std::vector<HWND> boxes;
  // The boxes are added in the order of the [Languages] list, which is how each one gets its
  // language.
  for (const char16_t* name : {u"English", u"Russian", u"German", u"French"})
    boxes.push_back(Box(page, name));
  Call("ArrangeDialogControls");
  // Four boxes of 20 with three gaps of 10 take 110 of the 200, so the first starts at (200 - 110)
  // / 2 = 45 and each next one 30 lower. Across, (300 - 120) / 2 = 90.
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(Place(boxes[i]).x, 90);
    EXPECT_EQ(Place(boxes[i]).y, 45 + 30 * static_cast<int>(i)) << "spacing 10, centred";
  }
  Call("RefreshCheckboxesState");
  std::vector<LRESULT> states;
  for (HWND b : boxes)
    states.push_back(SendMessageW(b, BM_GETCHECK, 0, 0));
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_CHECKED, BST_CHECKED, BST_UNCHECKED}));
  // No language is called xx; the call after it must still work, and fr must find FR in spite of
  // its case. The default language is ticked and its box disabled, so the user cannot untick it.
  stack.Push("xx");
  Call("SetDefaultLanguage");
  stack.Push("fr");
  Call("SetDefaultLanguage");
  EXPECT_EQ(SendMessageW(boxes[3], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(boxes[3]));
  EXPECT_TRUE(IsWindowEnabled(boxes[0]));
  // BM_SETCHECK sends the parent no click notice, so the RU=0 saved below has to come from the
  // state of the box.
  SendMessageW(boxes[1], BM_SETCHECK, BST_UNCHECKED, 0);
  // Painted before the picture.
  UpdateWindow(page);
  for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
    DispatchMessageW(&msg);
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "artifacts" / "installer";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(win::user::SaveWindowToPng(page, (folder / "setup_lang-page.png").c_str()));
  Call("SaveSettings");
  const std::string saved = Read(settings);
  // Saving writes plain 0 or 1: DE=1x becomes 1, and FR=abc becomes 1 through the default
  // language.
  EXPECT_NE(saved.find("[Required]\nEN=1\nRU=0\nDE=1\nFR=1\n"), std::string::npos) << saved;
}

// Three boxes of 20 need 60 but the page has 50, so the spacing is (50 - 60) / 2 = -5. The boxes
// overlap at steps of 15 and the last one ends exactly at 50.
TEST_F(SetupLangTest, BoxesThatDoNotFitGetANegativeSpacing)
{
  LoadSettings();
  HWND page = Page(200, 50);
  Call("InitDialog", page);
  std::vector<HWND> boxes;
  for (const char16_t* name : {u"A", u"B", u"C"})
    boxes.push_back(Box(page, name));
  Call("ArrangeDialogControls");
  EXPECT_EQ(Place(boxes[0]).y, 0);
  EXPECT_EQ(Place(boxes[1]).y, 15);
  EXPECT_EQ(Place(boxes[2]).y, 30);
}

}  // namespace
