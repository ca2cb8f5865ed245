// Two meter screens, each with its own main menu strip: the periodic saving
// started or stopped from one strip is that strip's alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../OPMDialog.h"
#include "../OpmMainMenuDialog.h"
#include "../OpticmeterContext.h"
#include "../PMDocument.h"
#include "OpticmeterResources.h"
#include "devui/AppConfig.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/registry.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

class MainMenuStrip : public ::testing::Test {
protected:
  void SetUp() override
  {
    fs::copy_file(UI_LIBRARY_RU, machine_.Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language_ = LoadLibraryW(u"\\uistrings_ru.dll");
    ASSERT_NE(language_, nullptr);
    AfxSetResourceHandle(language_);
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    settings_ = std::make_unique<CAppConfig>(u"Software\\ZRV");
    // Saving on F1 stores readings periodically.
    settings_->SetBool(u"Opticmeter_AutoSave", true);
    context_.SetOpticmeterSettings(settings_.get());
    context_.SetOpticmeterDocument(&document_);
  }
  void TearDown() override
  {
    context_.SetOpticmeterDocument(nullptr);
    context_.SetOpticmeterSettings(nullptr);
    AfxSetResourceHandle(nullptr);
    if (language_ != nullptr)
      FreeLibrary(language_);
  }

  // A screen without meter or laser, made as the program makes it.
  std::unique_ptr<COPMDialog> OpenScreen()
  {
    auto screen = std::make_unique<COPMDialog>(context_, nullptr, nullptr, nullptr);
    EXPECT_TRUE(screen->Create(IDD_OPM, nullptr));
    EXPECT_NE(screen->GetMainMenu(), nullptr);
    return screen;
  }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "opm-strip"};
  HMODULE language_ = nullptr;
  std::unique_ptr<CAppConfig> settings_;
  COpticmeterContext context_;
  CPMDocument document_{context_};
};

TEST_F(MainMenuStrip, PeriodicSavingBelongsToItsOwnStrip)
{
  std::unique_ptr<COPMDialog> first = OpenScreen();
  std::unique_ptr<COPMDialog> second = OpenScreen();
  COpmMainMenuDialog& one = *first->GetMainMenu();
  COpmMainMenuDialog& other = *second->GetMainMenu();

  one.RunCommand(COpmMainMenuDialog::kSaveCommand);
  EXPECT_TRUE(one.IsAutoSaveRunning());
  EXPECT_FALSE(other.IsAutoSaveRunning()) << "the other strip started nothing";

  // The other strip's F1 starts its own saving; it does not stop the first.
  other.RunCommand(COpmMainMenuDialog::kSaveCommand);
  EXPECT_TRUE(other.IsAutoSaveRunning());
  EXPECT_TRUE(one.IsAutoSaveRunning()) << "the first strip's saving goes on";

  // A screen that closes stops its own strip's saving only.
  second->DestroyWindow();
  EXPECT_FALSE(other.IsAutoSaveRunning());
  EXPECT_TRUE(one.IsAutoSaveRunning());

  one.RunCommand(COpmMainMenuDialog::kSaveCommand);
  EXPECT_FALSE(one.IsAutoSaveRunning()) << "F1 again stops it";
  first->DestroyWindow();
}

}  // namespace
