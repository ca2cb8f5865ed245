/*
 * Reads version strings and the module path through TProjectRCVersion for modules with and without
 * a version resource. The getters return whether the string was found and hand it out through a
 * pointer, while the path is available in all the modules tested. The tests on loaded modules are
 * built only when DEVUTIL_VERSION_MODULES is defined, and there the module is declared before the
 * version object so that it is unloaded after it.
 */
#include "utility/TProjectRCVersion.h"

#include <gtest/gtest.h>

#include <string>

#include <standin/path.h>
#include <windows.h>

namespace {

// Turns null into an empty string, because a std::u16string must not be built from a null pointer.
std::u16string Text(const WCHAR* text) { return text == nullptr ? u"" : text; }

TEST(TProjectRCVersion, ModuleWithoutVersionResource)
{
  const TProjectRCVersion version(GetModuleHandleW(nullptr));
  const WCHAR* value = nullptr;
  EXPECT_FALSE(version.GetComments(&value));
  EXPECT_FALSE(version.GetEMail(&value));
  EXPECT_FALSE(version.GetWebSite(&value));
  EXPECT_FALSE(version.GetLegalCopyright(&value));
  EXPECT_FALSE(version.GetFileVersion(&value));
  EXPECT_FALSE(version.GetProductVersion(&value));
  EXPECT_FALSE(version.GetProductName(&value));
  const char* path = nullptr;
  // The path comes from the module itself, so it is found although all the strings above are
  // missing.
  ASSERT_TRUE(version.GetModulePath(&path));
  EXPECT_NE(std::string(path).find("devutil_tests"), std::string::npos) << path;
}

#if defined(DEVUTIL_VERSION_MODULES)

// Loads a test module by its Windows name.
class LoadedModule {
public:
  // The host path is converted first, as LoadLibraryW is given a Windows name. A failed load
  // leaves a null handle, which the tests check before use and the destructor skips.
  explicit LoadedModule(const char* hostPath) : module_(LoadLibraryW(win::ToWindowsPath(hostPath).c_str())) {}
  ~LoadedModule()
  {
    if (module_ != nullptr)
      FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

private:
  HMODULE module_;
};

TEST(TProjectRCVersion, ReadsTheStringsOfTheFirstTranslation)
{
  LoadedModule module(DEVUTIL_WithVersion_MODULE);
  ASSERT_NE(module.get(), nullptr);
  const TProjectRCVersion version(module.get());
  struct Case {
    const char* name;
    // A pointer to a const member function lets one loop call all the getters, as
    // (version.*c.get)(&value).
    bool (TProjectRCVersion::*get)(const WCHAR**) const;
    std::u16string expected;
  };
  const Case cases[] = {
      {"Comments", &TProjectRCVersion::GetComments, u"Модуль анализа"},
      {"E-Mail", &TProjectRCVersion::GetEMail, u"service@example.org"},
      {"WebSite", &TProjectRCVersion::GetWebSite, u"www.example.org"},
      {"LegalCopyright", &TProjectRCVersion::GetLegalCopyright, u"(c) 2026"},
      // From the block 041904b0, not the 040904b0 one.
      {"FileVersion", &TProjectRCVersion::GetFileVersion, u"2.5.0.17"},
      {"ProductVersion", &TProjectRCVersion::GetProductVersion, u"2.5"},
      {"ProductName", &TProjectRCVersion::GetProductName, u"Reflect test"},
  };
  for (const auto& c : cases) {
    const WCHAR* value = nullptr;
    ASSERT_TRUE((version.*c.get)(&value)) << c.name;
    EXPECT_EQ(Text(value), c.expected) << c.name;
  }
  const char* path = nullptr;
  ASSERT_TRUE(version.GetModulePath(&path));
  EXPECT_NE(std::string(path).find("devutil_WithVersion.so"), std::string::npos) << path;
}

TEST(TProjectRCVersion, WithoutTranslationTableNothingIsFound)
{
  LoadedModule module(DEVUTIL_NoTranslation_MODULE);
  ASSERT_NE(module.get(), nullptr);
  const TProjectRCVersion version(module.get());
  const WCHAR* value = nullptr;
  EXPECT_FALSE(version.GetFileVersion(&value));
  // A null argument is allowed when only the answer matters.
  EXPECT_TRUE(version.GetModulePath(nullptr));
}

#endif

}  // namespace
