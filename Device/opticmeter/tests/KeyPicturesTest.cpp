// The soft-key pictures the power meter and the inspection program show in
// Russian come from the Russian library as Russian captions: none of them is
// the English library's picture of the same key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OpticmeterResources.h"
#include "devui/ToolkitResources.h"
#include "standin/path.h"
#include "win/module.h"
#include "win/rsrc.h"

// Both libraries are installed in a temporary machine root and loaded from there, and Picture
// copies a bitmap's bytes out of each by resource id. The test then compares the two copies key by
// key. The machine root is shared by the whole process, so the old one is put back at the end.
extern const char UI_LIBRARY_EN[];
extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// The bytes are copied because LockResource points into the loaded library, and that pointer dies
// with FreeLibrary. A missing bitmap gives an empty vector.
std::vector<unsigned char> Picture(HMODULE library, UINT id)
{
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (found == nullptr)
    return {};
  const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(library, found)));
  return bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + SizeofResource(library, found))
                          : std::vector<unsigned char>();
}

TEST(KeyPictures, TheRussianScreensKeysAreNotTheEnglishOnes)
{
  const fs::path root = fs::temp_directory_path() / ("opticmeter-keys-" + std::to_string(::getpid()));
  // A leftover directory from an earlier process with the same id would make copy_file throw,
  // since it refuses to overwrite.
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy_file(UI_LIBRARY_EN, root / "uistrings_en.so");
  fs::copy_file(UI_LIBRARY_RU, root / "uistrings_ru.so");
  const fs::path savedRoot = win::MachineRoot();
  win::SetMachineRoot(root);
  HMODULE english = LoadLibraryW(u"\\uistrings_en.dll");
  HMODULE russian = LoadLibraryW(u"\\uistrings_ru.dll");
  ASSERT_NE(english, nullptr);
  ASSERT_NE(russian, nullptr);
  const struct {
    const char* key;
    UINT id;
  } keys[] = {
      {"file (main menu, inspection)", IDB_OPM_KEY_FILE},
      {"parameters (main menu)", IDB_OPM_KEY_PARAMETERS},
      {"apply (parameters)", IDB_KEY_APPLY},
      {"cancel (parameters)", IDB_KEY_CANCEL},
      {"delete (results)", IDB_KEY_DELETE},
      {"save as (files)", IDB_KEY_SAVE_AS},
      {"open (files)", IDB_KEY_OPEN},
      {"information (files)", IDB_KEY_INFORMATION},
      {"other actions (files)", IDB_KEY_OTHER_ACTIONS},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(key.key);
    const std::vector<unsigned char> ru = Picture(russian, key.id);
    // Without this check a picture absent from the Russian library would count as different and
    // pass.
    ASSERT_FALSE(ru.empty());
    // Comparing inside EXPECT_TRUE keeps picture bytes out of the failure text.
    EXPECT_TRUE(ru != Picture(english, key.id)) << "the English library's picture";
  }
  FreeLibrary(russian);
  FreeLibrary(english);
  win::SetMachineRoot(savedRoot);
  fs::remove_all(root);
}

}  // namespace
