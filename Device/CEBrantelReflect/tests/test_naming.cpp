// Naming on the instrument: the application's keyboard (layout memory,
// initial names, the preview) and the file-name template editor (role
// rules, rows, presets, accepting and leaving, the sample values).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "CoreTestSupport.h"
#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/FileFolderNameDialog.h"
#include "appcore/FileNameFromTemplate.h"
#include "appcore/OtdrDevice.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/FileNameTemplate.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"

// Source paths that SetUp copies from. They are declared as arrays, so the definitions elsewhere
// must be arrays too; a pointer definition would link but be read as characters.
extern const char UI_LIBRARY_EN[];
extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// Stands in for the engine's service call. Codes 715 and 702 are answered by storing a pointer to
// a string literal in the caller's slot, so the text outlives the call and must not be freed. Any
// other code returns -1 and leaves the slot untouched.
int32_t FakeService(int32_t code, void*, void* out)
{
  auto* text = static_cast<const char**>(out);
  if (code == 715)
    *text = "OR-720+042+SM-1.55+0042";
  else if (code == 702)
    *text = "30 ns";
  else
    return -1;
  return 0;
}

// Gives each test a machine with both string libraries in place, the English one loaded, and an
// engine answered by FakeService. Tests that need the Russian strings switch with UseLibrary.
class Naming : public CoreMachineTest {
protected:
  void SetUp() override
  {
    // The base is set up first and torn down last, so the library, the device and the catcher live
    // entirely within its span.
    CoreMachineTest::SetUp();
    const fs::path program = machine_->Root() / "Hard Disk" / "Software" / "reflect";
    fs::create_directories(program);
    // copy_file without options throws if the target exists, so every test depends on a fresh
    // program folder. The files end in .so while UseLibrary asks for the .dll name; LoadLibraryW
    // has to match the two.
    fs::copy_file(UI_LIBRARY_EN, program / "uistrings_en.so");
    fs::copy_file(UI_LIBRARY_RU, program / "uistrings_ru.so");
    UseLibrary(u"uistrings_en.dll");
    SetApplicationOtdrDevice(&device_);
    catcher_.emplace();
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse. The global device pointer is cleared here because device_ is
    // destroyed with the fixture, right after TearDown.
    catcher_.reset();
    SetApplicationOtdrDevice(nullptr);
    UseLibrary(nullptr);
    CoreMachineTest::TearDown();
  }
  // Replaces the loaded string library; a null name only unloads it. ASSERT_NE leaves just this
  // helper: during SetUp gtest then skips the test body, but a test that calls it directly carries
  // on.
  void UseLibrary(const char16_t* name)
  {
    // The resource handle is detached before FreeLibrary, so that no resource lookup can go to a
    // module that is already unloaded.
    AfxSetResourceHandle(nullptr);
    if (library_ != nullptr)
      FreeLibrary(library_);
    library_ = nullptr;
    ResetFontSettings();
    if (name == nullptr)
      return;
    library_ = LoadLibraryW((CString(u"\\Hard Disk\\Software\\reflect\\") + name).GetString());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
  }

  // Owned by the fixture: null when nothing is loaded, otherwise freed by the next UseLibrary
  // call.
  HMODULE library_ = nullptr;
  CCEMorvikReflectDoc document_;
  OtdrDevice device_{&FakeService};
  // Optional so that catching starts and ends at chosen points of SetUp and TearDown instead of
  // with the fixture's constructor and destructor.
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

CString Caption(CWnd* window)
{
  CString text;
  window->GetWindowText(text);
  return text;
}

// --- the application's keyboard ---

using CScriptedBrantelKeyboard = ScriptedDialog<CBrantelVirtualKeyboard>;

// Delimiter numbers 0, 1 and 2 give an underscore, a hyphen and nothing. The last case shows that
// the delimiter belongs to the placeholder: with number 0 but no placeholder the name is abc.sor,
// not abc_.sor.
TEST_F(Naming, ThePreviewAddsTheDelimiterTheWavelengthPlaceholderAndTheExtension)
{
  struct Case {
    uint32_t delimiter;
    bool placeholder;
    const char16_t* preview;
  };
  const Case cases[] = {
      {0, true, u"abc_[laser].sor"},
      {1, true, u"abc-[laser].sor"},
      {2, true, u"abc[laser].sor"},
      {0, false, u"abc.sor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delimiter << " " << c.placeholder);
    appConfig_->SetTemplateDelimeterNum(c.delimiter);
    CScriptedBrantelKeyboard keyboard(FileNameParameters(u"\\Data", u"sor", {}, c.placeholder), 0, CString(), CString(),
                                      nullptr);
    CString preview;
    // The controls exist only while the dialog runs, so the step copies the preview out and ends
    // the dialog; the comparison follows DoModal.
    keyboard.steps.push_back([&] {
      keyboard.SetDlgItemText(IDC_VK_TEXT, u"abc");
      keyboard.GetDlgItemText(IDC_VK_PREVIEW, preview);
      keyboard.EndDialog(IDCANCEL);
    });
    keyboard.DoModal();
    EXPECT_EQ(preview, CString(c.preview));
  }
}

// The folder holds 01 and 03, and the expected number is 04: counting goes on from the highest
// number and the gap at 02 is not filled. The differing wavelengths and the order of creation play
// no part.
TEST_F(Naming, AutoNumberingTakesTheNextFreeNumberOfTheFolder)
{
  machine_->Write("Hard Disk/Data/03_abc_1550.sor", "x");
  machine_->Write("Hard Disk/Data/01_abc_1310.sor", "x");
  CScriptedBrantelKeyboard keyboard(FileNameParameters(u"\\Hard Disk\\Data", u"sor", {}, true), 0, CString(), CString(),
                                    nullptr);
  keyboard.steps.push_back([&] {
    const CString numbered = keyboard.BuildFileName(u"abc", true);
    EXPECT_EQ(numbered, CString(u"04_abc_[laser].sor")) << *CStringToStdString(numbered);
    // The second argument alone decides on the number; without it the same folder and text give a
    // name with no prefix.
    EXPECT_EQ(keyboard.BuildFileName(u"abc", false), CString(u"abc_[laser].sor"));
    keyboard.EndDialog(IDCANCEL);
  });
  keyboard.DoModal();
  // The dialog offers no way to the auto-numbering key: never chosen.
  EXPECT_FALSE(keyboard.IsAutoNumbering());
}

// Normalising drops the folder, the extension and the trailing wavelength, so
// \Data\07_abc_1550.sor becomes 07_abc. The keyboard does the same when built with
// FileNameParameters, while the constructor without them shows the initial text unchanged.
TEST_F(Naming, AnInitialFileNameKeepsOnlyItsNumberAndText)
{
  EXPECT_EQ(NormalizeInitialName(u"\\Data\\07_abc_1550.sor"), CString(u"07_abc"));
  CScriptedBrantelKeyboard keyboard(FileNameParameters(u"\\Data", u"sor", {}, false), 0, CString(),
                                    CString(u"07_abc_1550.sor"), nullptr);
  CString shown;
  keyboard.steps.push_back([&] {
    keyboard.GetDlgItemText(IDC_VK_TEXT, shown);
    keyboard.EndDialog(IDCANCEL);
  });
  keyboard.DoModal();
  EXPECT_EQ(shown, CString(u"07_abc"));
  // Text mode leaves the text alone.
  CScriptedBrantelKeyboard plain(0, CString(), CString(u"07_abc_1550.sor"), nullptr);
  plain.steps.push_back([&] {
    plain.GetDlgItemText(IDC_VK_TEXT, shown);
    plain.EndDialog(IDCANCEL);
  });
  plain.DoModal();
  EXPECT_EQ(shown, CString(u"07_abc_1550.sor"));
}

// A stored value of 1 selects the local layout and 0 the Latin one. The test starts from 1,
// switches on screen, and expects 0 in the configuration after an Apply that had no text to
// accept.
TEST_F(Naming, TheLayoutChoiceIsStoredOnEverySaveEvenWhenTheTextIsEmpty)
{
  UseLibrary(u"uistrings_ru.dll");
  appConfig_->SetKeybLang(1);
  CScriptedBrantelKeyboard keyboard(1, CString(), CString(), nullptr);
  win::user::InputInjector input;
  keyboard.steps.push_back([&] {
    // The switch key names the active layout first: RU/EN while the Russian letters show, EN/RU
    // after the change to Latin.
    EXPECT_EQ(Caption(keyboard.GetKey(3, 4)), CString(u"RU/EN"));
    EXPECT_EQ(Caption(keyboard.GetKey(0, 1)), CString(u"й"));
    EXPECT_EQ(Caption(keyboard.GetKey(11, 2)), CString(u"_"));
    SaveWindowPicture(keyboard.m_hWnd, "keyboard-local-layout.png");
    // Space presses whichever button has the focus, so the switch key needs it first. The effect
    // is checked in the next step, after the dialog has handled the key.
    keyboard.GetKey(3, 4)->SetFocus();
    input.Key(VK_SPACE);
  });
  keyboard.steps.push_back([&] {
    EXPECT_EQ(Caption(keyboard.GetKey(3, 4)), CString(u"EN/RU"));
    EXPECT_EQ(Caption(keyboard.GetKey(0, 1)), CString(u"q"));
    // Apply with nothing typed: the keyboard stays, the choice is kept.
    input.Key(VK_F3);
  });
  keyboard.steps.push_back([&] {
    EXPECT_TRUE(keyboard.IsWindowVisible());
    EXPECT_EQ(appConfig_->GetKeybLang(), 0u);
    keyboard.EndDialog(IDCANCEL);
  });
  keyboard.DoModal();
}

// The stored 1 would select the local layout, but the English library has none to offer: the
// switch key reads EN, is disabled, and the letters stay Latin.
TEST_F(Naming, AnEnglishLibraryKeepsTheLatinLayoutWhateverIsStored)
{
  appConfig_->SetKeybLang(1);
  CScriptedBrantelKeyboard keyboard(1, CString(), CString(u"x"), nullptr);
  keyboard.steps.push_back([&] {
    EXPECT_EQ(Caption(keyboard.GetKey(3, 4)), CString(u"EN"));
    EXPECT_FALSE(keyboard.GetKey(3, 4)->IsKeyEnabled());
    EXPECT_EQ(Caption(keyboard.GetKey(0, 1)), CString(u"q"));
    keyboard.EndDialog(IDCANCEL);
  });
  keyboard.DoModal();
}

// Default-constructed parameters count as uninitialised and must raise the fatal assertion.
// ExpectFatal hands back what was caught, so the assertion's text can be compared.
TEST_F(Naming, AFileNameKeyboardNeedsItsParameters)
{
  EXPECT_EQ(ExpectFatal([] { ShowFileNameKeyboard(FileNameParameters(), CString(), CString(), nullptr); }).expression,
            "FileNameParameters should be properly initialized");
}

// --- the template editor ---

using CScriptedNameDialog = ScriptedDialog<CFileFolderNameDialog>;

// One template entry to be put in the configuration. Roles are 0 for unused, 1 for part of the
// file name and 2 for part of the folder name; rows run from 0 to 7.
struct Stored {
  int part;
  int row;
  int role;
};

class TemplateEditor : public Naming {
protected:
  // Writes straight to the configuration, bypassing the dialog's role rules, so the caller must
  // pass a consistent arrangement and do so before the dialog runs. Parts not listed keep whatever
  // they had.
  void Store(std::initializer_list<Stored> parts)
  {
    for (const Stored& p : parts)
      appConfig_->SetTemplatePartProperties(p.part, TemplatePartProperties{p.row, p.role});
  }
  // Runs the dialog through the steps, then ends it with Cancel unless a
  // step ended it.
  INT_PTR Run(CScriptedNameDialog& dialog, std::vector<std::function<void()>> steps)
  {
    dialog.steps = std::move(steps);
    // IDABORT differs from the IDOK and IDCANCEL that the accepting test expects, so a dialog
    // which no step closed cannot pass there as saved or cancelled.
    dialog.steps.push_back([&] { dialog.EndDialog(IDABORT); });
    return dialog.DoModal();
  }
  win::user::InputInjector input;
};

// Each case starts with every part in its own row and only the fibre row, row 2, in the file name.
// A folder part must therefore sit above row 2: ticking Folder in row 0 gives role 2, in row 3 it
// gives role 1.
TEST_F(TemplateEditor, RoleRulesKeepFolderPartsBeforeTheFileParts)
{
  struct Case {
    const char* name;
    std::function<void(CScriptedNameDialog&, win::user::InputInjector&)> act;
    std::array<int, 8> roles;  // by row
  };
  const auto space = [](CFocusFrameCheckbox& box, win::user::InputInjector& in) {
    box.SetFocus();
    in.Key(VK_SPACE);
  };
  const Case cases[] = {
      {"a folder part below a file row becomes a file part",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) { space(d.FolderBox(3), in); },
       {0, 0, 1, 1, 0, 0, 0, 0}},
      {"a folder part above every file row stays",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) { space(d.FolderBox(0), in); },
       {2, 0, 1, 0, 0, 0, 0, 0}},
      {"both boxes above the file rows: the focused Folder box wins",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) {
         // SetCheck changes the box without sending a click, so no rule runs yet. The space key
         // then finds both boxes ticked, and the focus settles which one stays.
         d.FileBox(1).SetCheck(1);
         space(d.FolderBox(1), in);
       },
       {0, 2, 1, 0, 0, 0, 0, 0}},
      {"both boxes, the File box focused: the File box wins",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) {
         d.FolderBox(1).SetCheck(1);
         space(d.FileBox(1), in);
       },
       {0, 1, 1, 0, 0, 0, 0, 0}},
      {"the fibre row cannot change",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) {
         space(d.FileBox(2), in);
         space(d.FolderBox(2), in);
       },
       {0, 0, 1, 0, 0, 0, 0, 0}},
      {"pulse width and device number never become folder parts",
       [&](CScriptedNameDialog& d, win::user::InputInjector& in) {
         // Folder boxes of rows 6 and 7 have no effect, whereas the File box of row 7 still works,
         // hence the single 1 at the end of the expected roles.
         space(d.FolderBox(6), in);
         space(d.FolderBox(7), in);
         space(d.FileBox(7), in);
       },
       {0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, false);
    std::array<int, 8> roles{};
    Run(dialog, {[&] { c.act(dialog, input); },
                 [&] {
                   // Roles are read while the dialog is still open, one step after the keys, and
                   // compared once it has closed.
                   for (int row = 0; row < 8; ++row)
                     roles[row] = dialog.GetRowRole(row);
                 }});
    EXPECT_EQ(roles, c.roles);
    EXPECT_TRUE(dialog.FileBox(2).readOnly);
    EXPECT_TRUE(dialog.FolderBox(2).readOnly);
    EXPECT_TRUE(dialog.FolderBox(6).readOnly);
    EXPECT_FALSE(dialog.FileBox(6).readOnly);
  }
}

// Moving a row swaps it with its neighbour, and the moved part stays current, so repeated presses
// carry the same part along. At either end a further press changes nothing.
TEST_F(TemplateEditor, TheSpinMovesTheCurrentRowWithinTheEightRows)
{
  CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, false);
  std::array<int, 8> rows{};
  std::array<CString, 2> labels;
  Run(dialog, {[&] {
                 // Row 0 is current: Up does nothing, Down swaps job and cable.
                 dialog.RowSpin().SetFocus();
                 input.Key(VK_UP);
               },
               [&] {
                 EXPECT_EQ(dialog.GetPartRow(tpJobID), 0);
                 input.Key(VK_DOWN);
               },
               [&] {
                 dialog.GetDlgItem(1134)->GetWindowText(labels[0]);
                 dialog.GetDlgItem(1403)->GetWindowText(labels[1]);
                 for (int part = 0; part < 8; ++part)
                   rows[part] = dialog.GetPartRow(part);
                 // Down from the job's row 1 to the bottom, then once more.
                 for (int i = 0; i < 7; ++i)
                   input.Key(VK_DOWN);
               },
               [&] {
                 // From row 1, six of the seven presses bring the job to row 7 and the last has no
                 // effect. Each swap lifted the part it passed, so the device number went from row
                 // 7 to row 6.
                 EXPECT_EQ(dialog.GetPartRow(tpJobID), 7);
                 EXPECT_EQ(dialog.GetPartRow(tpDeviceNum), 6);
               }});
  EXPECT_EQ(rows[tpJobID], 1);
  EXPECT_EQ(rows[tpCableID], 0);
  EXPECT_EQ(labels[0], CString(u"Job"));
  EXPECT_EQ(labels[1], CString(u"Cable"));
}

// Each step notes the focus before pressing its key. The first entry is thus the initial focus,
// and each later one shows the effect of the previous key; the last key's effect is not recorded.
TEST_F(TemplateEditor, ArrowsWalkEditsBoxesAndTheSpin)
{
  CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, false);
  std::vector<HWND> focus;
  std::vector<HWND> expected;
  const auto step = [&](BYTE key) {
    // The key is captured by value because the parameter is gone once the outer lambda returns,
    // long before the step runs.
    return [&, key] {
      focus.push_back(::GetFocus());
      input.Key(key);
    };
  };
  Run(dialog, {[&] {
                 // Filled in inside the first step because window handles exist only after the
                 // dialog has been created.
                 expected = {dialog.PartEdit(tpJobID).m_hWnd,   dialog.FileBox(0).m_hWnd,
                             dialog.FolderBox(0).m_hWnd,        dialog.RowSpin().m_hWnd,
                             dialog.FileBox(0).m_hWnd,          dialog.PartEdit(tpJobID).m_hWnd,
                             dialog.PartEdit(tpCableID).m_hWnd, dialog.PartEdit(tpCableID).m_hWnd};
               },
               step(VK_RIGHT), step(VK_RIGHT), step(VK_RIGHT), step(VK_RIGHT), step(VK_LEFT), step(VK_DOWN),
               step(VK_LEFT), step(VK_LEFT)});
  // Right: File box, Folder box, spin, File box of row 0; Left: the edit;
  // Down: the next row's edit; Left in an edit stays.
  EXPECT_EQ(focus, expected);
}

// In every preset the folder parts take the top rows. F4, for example, puts parts 4, 5 and 0 in
// rows 0, 1 and 2 with role 2, and the file parts fill rows 3 to 7.
TEST_F(TemplateEditor, PresetsSetEveryRowAndRole)
{
  struct Case {
    BYTE key;
    std::array<int, 8> rows;   // by part
    std::array<int, 8> roles;  // by part
  };
  const Case cases[] = {
      {VK_F2, {2, 3, 5, 4, 0, 1, 6, 7}, {1, 1, 1, 1, 2, 2, 1, 1}},
      {VK_F3, {0, 4, 5, 1, 2, 3, 6, 7}, {2, 1, 1, 1, 1, 1, 1, 1}},
      {VK_F4, {2, 3, 4, 5, 0, 1, 6, 7}, {2, 1, 1, 1, 2, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The last constructor argument changes what the function keys do: with true F2 to F4 choose
    // presets, with false they are Enter name, Save and Cancel, as in the accepting test.
    CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, true);
    std::array<int, 8> rows{};
    std::array<int, 8> roles{};
    CString emptied;
    Run(dialog, {[&] {
                   dialog.PartEdit(tpDescription).SetWindowText(u"");
                   input.Key(c.key);
                 },
                 [&] {
                   for (int part = 0; part < 8; ++part) {
                     rows[part] = dialog.GetPartRow(part);
                     // GetRowRole takes a row, so the part's row is looked up first to list the
                     // roles by part.
                     roles[part] = dialog.GetRowRole(rows[part]);
                   }
                   dialog.PartEdit(tpDescription).GetWindowText(emptied);
                   SaveWindowPicture(dialog.m_hWnd, "template-preset.png");
                 }});
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(roles, c.roles);
    EXPECT_EQ(emptied, CString(u"meas")) << "an emptied text takes its default";
  }
}

TEST_F(TemplateEditor, ResetPutsEveryPartInItsOwnRowUnused)
{
  Store({{tpJobID, 1, 2}, {tpCableID, 0, 2}});
  CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, true);
  std::array<int, 8> rows{};
  std::array<int, 8> roles{};
  Run(dialog, {[&] {
                 // Shows that the stored swap was really loaded; otherwise the reset could pass
                 // without having changed anything.
                 EXPECT_EQ(dialog.GetPartRow(tpJobID), 1);
                 EXPECT_EQ(dialog.GetRowRole(1), 2);
                 input.Key(VK_F1);
               },
               [&] {
                 for (int part = 0; part < 8; ++part) {
                   rows[part] = dialog.GetPartRow(part);
                   // Using the part as the row is right only because reset puts each part in the
                   // row of its own number, which the check on rows confirms.
                   roles[part] = dialog.GetRowRole(part);
                 }
               }});
  EXPECT_EQ(rows, (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(roles, (std::array<int, 8>{0, 0, 1, 0, 0, 0, 0, 0}));
}

// Three keys accept and two leave. The C key arrives as Escape yet saves and returns IDOK, unlike
// the usual Escape of a dialog. The fibre counter must stay at 7 whichever way the dialog ends.
TEST_F(TemplateEditor, AcceptingSavesAndLeavingKeepsTheStoredTemplate)
{
  struct Case {
    const char* name;
    BYTE key;
    INT_PTR result;
    bool enterName;
    bool saved;
  };
  const Case cases[] = {
      {"Save", VK_F3, IDOK, false, true},
      {"Enter name", VK_F2, IDOK, true, true},
      {"the C key", VK_ESCAPE, IDOK, false, true},
      {"Cancel", VK_F4, IDCANCEL, false, false},
      {"the measure key", VK_F9, IDCANCEL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for every case, since a saving case leaves c99 and role 1 behind.
    Store({{tpJobID, 0, 0}, {tpCableID, 1, 0}});
    appConfig_->SetTemplatePartText(tpCableID, u"c01");
    appConfig_->SetFiberCounter(7);
    CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, false);
    const INT_PTR result = Run(dialog, {[&] {
                                          dialog.PartEdit(tpCableID).SetWindowText(u"c99");
                                          // Cable was stored in row 1 with role 0, so this press
                                          // makes it a file part; the saved state is then 1, and 0
                                          // if the change was dropped.
                                          dialog.FileBox(1).SetFocus();
                                          input.Key(VK_SPACE);
                                        },
                                        [&] { input.Key(c.key); }});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.EnterNameChosen(), c.enterName);
    const TemplatePart cable = appConfig_->GetTemplatePart(tpCableID);
    EXPECT_EQ(cable.text, CString(c.saved ? u"c99" : u"c01"));
    ASSERT_TRUE(cable.properties);
    EXPECT_EQ(cable.properties->state, c.saved ? 1 : 0);
    EXPECT_EQ(appConfig_->GetFiberCounter(), 7);
    // No fibre properties were stored beforehand, so their presence shows that saving writes parts
    // the user never touched.
    EXPECT_EQ(appConfig_->GetTemplatePart(tpFiberID).properties.has_value(), c.saved);
    // Removes the fibre entry a saving case wrote, so that the next case's check reflects its own
    // dialog alone.
    appConfig_->GetStore().SetString(u"TNameFiberIDProperties", u"");
  }
}

// With settings true the pulse width is FakeService's 30 ns and the device number is the piece
// after the last plus sign, 0042. With false both come from the document's trace, where the width
// is 300 ns.
TEST_F(TemplateEditor, SampleValuesComeFromTheEngineOrTheTrace)
{
  CString pulse;
  CString device;
  for (bool settings : {true, false}) {
    CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, settings);
    Run(dialog, {[&] {
          dialog.PartEdit(tpPulsewidth).GetWindowText(pulse);
          dialog.PartEdit(tpDeviceNum).GetWindowText(device);
          if (settings)
            SaveWindowPicture(dialog.m_hWnd, "template-settings.png");
        }});
    EXPECT_EQ(pulse, CString(settings ? u"30 ns" : u"300 ns"));
    EXPECT_EQ(device, CString(u"0042"));
  }
  SetApplicationOtdrDevice(nullptr);
  CScriptedNameDialog dialog(nullptr, document_, &*appConfig_, true);
  // Should the assertion not fire, this step still closes the dialog, so the death test fails
  // instead of hanging.
  dialog.steps.push_back([&] { dialog.EndDialog(IDCANCEL); });
  // The statement runs in a child process, so the handler set inside it does not replace the
  // fixture's catcher in the test process.
  EXPECT_DEATH(
      {
        SetFatalAssertionHandler(&PrintFatalAndExit);
        dialog.DoModal();
      },
      "fatal\\[otdrDevice.get\\(\\)\\]");
}

// Without stored properties for the part, the call writes no text at all. Once they exist it
// stores 1000 as plain digits and leaves row 6 and role 1 as they were.
TEST_F(TemplateEditor, TheStoredPulseWidthFollowsTheTraceOnceThePartIsStored)
{
  StoreTemplatePulseWidth(*appConfig_, 1000);
  EXPECT_FALSE(appConfig_->GetStore().QueryString(u"TNamePulsewidthText").has_value());
  Store({{tpPulsewidth, 6, 1}});
  StoreTemplatePulseWidth(*appConfig_, 1000);
  const TemplatePart pulse = appConfig_->GetTemplatePart(tpPulsewidth);
  EXPECT_EQ(pulse.text, CString(u"1000"));
  ASSERT_TRUE(pulse.properties);
  EXPECT_EQ(pulse.properties->position, 6);
  EXPECT_EQ(pulse.properties->state, 1);
}

}  // namespace
