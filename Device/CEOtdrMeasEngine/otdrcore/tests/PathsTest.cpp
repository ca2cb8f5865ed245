// Path joins and the working copies of configuration files.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "otdrcore/ConfigPaths.h"
#include "otdrcore/TFileWorkCopy.h"

using otdrcore_test::EngineMachine;

namespace {

// A backslash is added only when both parts have text and neither brings a separator to the joint.
// Separators already there are kept as they are, even two of them: "a\" and "/b" give "a\/b".
TEST(JoinPath, OneSeparatorBetweenTheParts)
{
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  } cases[] = {
      {"lib", "m.dll", "lib\\m.dll"}, {"lib/", "x", "lib/x"}, {"lib", "\\x", "lib\\x"}, {"", "x", "x"}, {"a", "", "a"},
      {"a\\", "/b", "a\\/b"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(JoinPath(c.a, c.b).c_str(), c.joined) << c.a << " + " << c.b;
}

TEST(FileWorkCopy, WorkPathTakesThePrefixBeforeTheFileName)
{
  EXPECT_EQ(TFileWorkCopy::MakeWorkPath("etc/unit.ini", "p_"), "etc/p_unit.ini");
  // Both kinds of slash end a folder, and the last one of either kind decides where the prefix
  // goes.
  EXPECT_EQ(TFileWorkCopy::MakeWorkPath("a\\b/c\\unit.ini", "p_"), "a\\b/c\\p_unit.ini");
  EXPECT_EQ(TFileWorkCopy::MakeWorkPath("unit.ini", "p_"), "p_unit.ini");
  // An empty prefix gives no work path, so below EffectivePath falls back to the source and no
  // copy is made.
  EXPECT_EQ(TFileWorkCopy::MakeWorkPath("unit.ini", ""), "");
  TFileWorkCopy copy;
  copy.Reset("etc/unit.ini", "");
  EXPECT_EQ(copy.EffectivePath(), "etc/unit.ini");
  EXPECT_EQ(copy.CopyMade, 0);
}

TEST(FileWorkCopy, CopiesLiveUntilThePrefixChanges)
{
  EngineMachine m;
  m.EtcText("unit.ini", "[Unit]\nTL=0\n");
  const std::string source = "/Hard Disk/Software/reflect/etc/unit.ini";
  {
    TFileWorkCopy copy;
    copy.Reset(source, "p_");
    EXPECT_EQ(copy.CopyMade, 1);
    EXPECT_EQ(copy.EffectivePath(), "/Hard Disk/Software/reflect/etc/p_unit.ini");
    EXPECT_EQ(m.EtcFile("p_unit.ini"), "[Unit]\nTL=0\n");
    // The altered text acts as a marker: a second copy from the source would overwrite it, so its
    // survival shows that repeating the same prefix does nothing.
    m.EtcText("p_unit.ini", "changed");
    copy.SetPrefix("p_");
    EXPECT_EQ(m.EtcFile("p_unit.ini"), "changed");
    copy.SetPrefix("q_");
    EXPECT_FALSE(std::filesystem::exists(m.Etc("p_unit.ini")));
    EXPECT_TRUE(std::filesystem::exists(m.Etc("q_unit.ini")));
  }
  // Leaving the scope destroyed the object, which removes its last copy but leaves the source.
  EXPECT_FALSE(std::filesystem::exists(m.Etc("q_unit.ini")));
  EXPECT_TRUE(std::filesystem::exists(m.Etc("unit.ini")));
  // A failed copy leaves the work path named but nothing to delete.
  TFileWorkCopy missing;
  missing.Reset("/Hard Disk/Software/reflect/etc/none.ini", "p_");
  EXPECT_EQ(missing.CopyMade, 0);
  EXPECT_EQ(missing.EffectivePath(), "/Hard Disk/Software/reflect/etc/p_none.ini");
}

}  // namespace
