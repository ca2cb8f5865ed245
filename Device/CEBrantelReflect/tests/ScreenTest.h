// What the screen tests share: the instrument machine with the Russian
// language library as resources, a document of the application's own and
// a catcher of fatal assertions.
#pragma once

#include <filesystem>
#include <optional>

#include "CoreTestSupport.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "devui/FontCreator.h"
#include "sor/TLenUnit.h"

extern const char UI_LIBRARY_RU[];

class ScreenTest : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    std::filesystem::copy_file(UI_LIBRARY_RU, machine_->Root() / "uistrings_ru.so",
                               std::filesystem::copy_options::overwrite_existing);
    language_ = LoadLibraryW(u"\\uistrings_ru.dll");
    ASSERT_NE(language_, nullptr);
    AfxSetResourceHandle(language_);
    ResetFontSettings();
    catcher_.emplace();
  }
  void TearDown() override
  {
    catcher_.reset();
    while (document_.refsList.GetRefCount() > 0)
      document_.refsList.DeleteRef(0);
    ResetFontSettings();
    AfxSetResourceHandle(nullptr);
    if (language_ != nullptr)
      FreeLibrary(language_);
    CoreMachineTest::TearDown();
  }

  HMODULE language_ = nullptr;
  CCEMorvikReflectDoc document_;
  TLenUnit lenUnit_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};
