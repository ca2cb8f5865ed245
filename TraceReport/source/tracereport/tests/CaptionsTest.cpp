// Caption lookup through the caption libraries, and its failures.
#include <gtest/gtest.h>

#include <set>

#include "rengine/Utf8.h"
#include "tracereport/AssertionError.h"
#include "tracereport/ResourceDll.h"
#include "tracereport/ResourceException.h"
#include "tracereport/ResourcesLoader.h"

namespace treport {
namespace {

// Leaves no process-wide library behind.
struct CaptionsTest : ::testing::Test {
  // The process-wide module outlives a loader, so a test that left it loaded would change the next
  // one's lookups. Unloading with none loaded just returns false.
  void TearDown() override { UnloadProcessResourceDll(); }
};

// Returns the message of a failed lookup, or "(no error)" when it succeeds. Other exception types
// pass through, so an assertion failure is not mistaken for a missing caption.
std::string MessageOf(const ResourcesLoader& loader, unsigned id)
{
  try {
    loader.GetString(id);
  } catch (const ResourceException& e) {
    EXPECT_STREQ(e.what(), "ResourceException");
    return e.GetMessage();
  }
  return "(no error)";
}

TEST_F(CaptionsTest, RussianLibraryHoldsTheSystemsTexts)
{
  const struct {
    unsigned id;
    const char* text;
  } expected[] = {
      {101, "CID"},
      {102, "Расстояние, %s"},
      {103, "Затухание, dB"},
      {104, "Отражение, dB"},
      {105, "Потери"},
      {106, "ORL: "},
      {107, "Расстояние, %s"},
      {108, "Коэф. затухания, %s"},
      {109, "Затухание, dB"},
      {110, "Отражение, dB"},
      {111, "Суммарное затухание, dB"},
      {112, "CDF"},
      {113, "OP"},
      {114, "[G.652] Стандартное ОМ ОВ"},
      {115, "[G.653] ОМ ОВ со смещенной нулевой дисперсией"},
      {116, "[G.651] ММ ОВ"},
      {117, "[G.655] ОМ ОВ со смещенной ненулевой дисперсией"},
      {118, "CMT"},
      {119, "FT"},
      {120, "TL"},
      {121, "FID"},
      {122, "TT"},
      {123, "другое"},
      {124, "при ремонте"},
      {125, "при прокладке"},
      {126, "OL"},
  };
  ResourcesLoader loader;
  ASSERT_TRUE(loader.LoadResourceDll(CAPTIONS_RU));
  // The id is streamed so that a failure in the loop names the caption concerned.
  for (const auto& e : expected)
    EXPECT_EQ(loader.GetString(e.id), e.text) << e.id;
}

TEST_F(CaptionsTest, EveryLibraryHoldsEveryIdOnceAndDistinctParameterRows)
{
  for (const char* path : {CAPTIONS_RU, CAPTIONS_EN}) {
    ResourcesLoader loader;
    ASSERT_TRUE(loader.LoadResourceDll(path)) << path;
    std::set<std::string> parameterRows;
    for (unsigned id = 101; id <= 141; ++id) {
      // Id 137 is a gap in the numbering, and looking it up must fail.
      if (id == 137) {
        EXPECT_NE(MessageOf(loader, id), "(no error)");
        continue;
      }
      const std::string text = loader.GetString(id);
      EXPECT_FALSE(text.empty()) << path << " " << id;
      // The parameter table tells its rows apart by caption.
      if (id >= 127) {
        // insert().second is false for a text already in the set. Two equal captions could make
        // VerticalMeasurementParamsTable drop the wrong row along with the maker position.
        EXPECT_TRUE(parameterRows.insert(text).second) << path << " " << id;
      }
    }
  }
}

TEST_F(CaptionsTest, NoLibraryAnywhere)
{
  ResourcesLoader loader;
  EXPECT_EQ(MessageOf(loader, 102), "Can't load resource string because resource dll not loaded");
}

TEST_F(CaptionsTest, OwnLibraryFirstThenTheProcessWideOne)
{
  ResourcesLoader own;
  ASSERT_TRUE(own.LoadResourceDll(CAPTIONS_RU));
  ResourcesLoader shared;
  EXPECT_EQ(own.GetString(103), "Затухание, dB");
  // Loading into one loader must not affect another: this one has no module and no process-wide
  // fallback yet.
  EXPECT_EQ(MessageOf(shared, 103), "Can't load resource string because resource dll not loaded");

  ASSERT_TRUE(LoadProcessResourceDll(CAPTIONS_EN));
  // With both libraries present, the loader's own Russian one still wins, while the other loader
  // falls back to English.
  EXPECT_EQ(own.GetString(103), "Затухание, dB");
  EXPECT_EQ(shared.GetString(103), "Loss, dB");

  // A bad path after a good one leaves the builder without a library of its own.
  EXPECT_FALSE(own.LoadResourceDll("Z:/no/such/captions.dll"));
  // The failed load had already released the Russian module, so the same lookup now reaches the
  // process-wide library.
  EXPECT_EQ(own.GetString(103), "Loss, dB");
}

TEST_F(CaptionsTest, MissingIdsAndLongCaptions)
{
  ResourcesLoader loader;
  ASSERT_TRUE(loader.LoadResourceDll(CAPTIONS_TEST));
  EXPECT_EQ(MessageOf(loader, 127), "Can't load resource string by id (127) because it's not found in resource dll");
  EXPECT_EQ(loader.GetString(128), "Trace start");
  const std::string longCaption = loader.GetString(101);
  // The caption buffer holds 512 units, one of them the terminator, which leaves 511.
  ASSERT_EQ(longCaption.size(), 511u);
  EXPECT_EQ(longCaption.substr(0, 3), "abc");
  // The expected text repeats the alphabet: 510 % 26 is 16, so the last character is 'q'. This
  // shows that the text is cut at its end and not garbled.
  EXPECT_EQ(longCaption[510], 'a' + 510 % 26);
}

// An id of 0 is rejected before a module is looked for, so no library is needed here, and the
// error is an AssertionError instead of a ResourceException.
TEST_F(CaptionsTest, KeyZeroIsAProgrammingError)
{
  ResourcesLoader loader;
  try {
    loader.GetString(0);
    FAIL();
  } catch (const AssertionError& e) {
    // The message starts with the checked expression, here the name of the local variable in
    // GetString.
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "key\n");
  }
}

TEST_F(CaptionsTest, ProcessWideLibraryLoadsOnce)
{
  EXPECT_FALSE(IsProcessResourceDllLoaded());
  EXPECT_FALSE(UnloadProcessResourceDll());
  // A failed load leaves the handle null, so the valid load after it is still accepted.
  EXPECT_FALSE(LoadProcessResourceDll("Z:/no/such/captions.dll"));
  EXPECT_FALSE(IsProcessResourceDllLoaded());
  ASSERT_TRUE(LoadProcessResourceDll(CAPTIONS_RU));
  EXPECT_FALSE(LoadProcessResourceDll(CAPTIONS_EN));
  ResourcesLoader loader;
  EXPECT_EQ(loader.GetString(105), "Потери");  // the first stays
  EXPECT_TRUE(UnloadProcessResourceDll());
  EXPECT_FALSE(IsProcessResourceDllLoaded());
  EXPECT_TRUE(LoadProcessResourceDll(CAPTIONS_EN));
  // The same loader object now answers in English, because it asks for the process-wide module at
  // each lookup and keeps no copy of the handle.
  EXPECT_EQ(loader.GetString(105), "Losses");
}

TEST(treport_AssertionError, MessageNamesConditionFileAndLine)
{
  try {
    ThrowAssertionError("key", "ResourcesLoaderWindows", 80);
  } catch (const AssertionError& e) {
    EXPECT_STREQ(e.what(), "key\nFile: ResourcesLoaderWindows\nLine:80\nApplication will be closed");
    return;
  }
  // Reached only if nothing was thrown, since the handler returns.
  FAIL();
}

TEST(treport_Utf8, ConversionsBothWays)
{
  EXPECT_EQ(ToUtf8(nullptr), "");
  EXPECT_EQ(ToUtf8(u""), "");
  // The clef lies outside the basic plane: two UTF-16 units but four UTF-8 bytes, so surrogate
  // pairs are covered in both directions.
  EXPECT_EQ(ToUtf8(u"Ёж 𝄞"), "Ёж 𝄞");
  EXPECT_EQ(FromUtf8(nullptr), u"");
  EXPECT_EQ(FromUtf8(""), u"");
  EXPECT_EQ(FromUtf8("Ёж 𝄞"), u"Ёж 𝄞");
}

}  // namespace
}  // namespace treport
