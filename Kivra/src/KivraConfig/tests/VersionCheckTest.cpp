// The version check's pieces: comparisons, the reply, the once-a-day rule,
// the addresses offered and opened.
#include <gtest/gtest.h>

#include "KivraConfig/VersionCheck.h"

namespace {

using KivraConfig::VersionOrder;

// The first part that differs decides the order. When one version runs out of parts first it is
// the lower one, so "1.0" comes before "1.0.0".
TEST(VersionCheckTest, VersionsComparePartByPart)
{
  struct Case {
    const char* own;
    const char* latest;
    VersionOrder order;
  };
  // Parts that begin with digits compare as numbers (10 is above 9) and ignore a trailing letter,
  // so "2.0b" equals "2.0a". An empty part, as in "1..2", does not count. Parts without digits
  // compare by character code, which puts "B" (66) before "a" (97).
  const Case cases[] = {
      {"1.0", "1.0.0", VersionOrder::Lower},   {"1.10", "1.9", VersionOrder::Higher},
      {"2.0b", "2.0a", VersionOrder::Equal},   {"1..2", "1.2", VersionOrder::Equal},
      {"1.2", "1.10", VersionOrder::Lower},    {"1.0.0", "1.0", VersionOrder::Higher},
      {"1.a", "1.b", VersionOrder::Lower},     {"1.B", "1.a", VersionOrder::Lower},
      {"", "", VersionOrder::Equal},           {"-1", "0", VersionOrder::Lower},
      {"3.1.4", "3.1.4", VersionOrder::Equal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KivraConfig::compareVersions(c.own, c.latest), c.order) << c.own << " / " << c.latest;
}

TEST(VersionCheckTest, ReplyLinesAreTrimmedAndLaterKeysWin)
{
  const std::string body = std::string("  lastversion=2.1\r\n\n") +
                           "lastversiondownloadurl=https://quendor.example/get\n"
                           "no equals sign\n"
                           "lastversion=2.2\t\n"
                           "lastversion = 2.0\n"
                           "after=nul\0hidden=1\n";
  const auto reply = KivraConfig::parseVersionReply(std::string_view(body.data(), body.size()));
  // Three values compete here: 2.1 comes first and 2.2 replaces it, while the 2.0 line has a blank
  // before its "=" and so belongs to another key.
  EXPECT_EQ(reply.at("lastversion"), "2.2");
  EXPECT_EQ(reply.at("lastversion "), " 2.0");  // blanks around "=" stay
  EXPECT_EQ(reply.at("lastversiondownloadurl"), "https://quendor.example/get");
  EXPECT_EQ(reply.at("after"), "nul");
  EXPECT_EQ(reply.count("hidden"), 0u);
  // The four keys are the three looked up with "lastversion" in their names, plus "after"; the
  // blank line and the line without "=" add no entry.
  EXPECT_EQ(reply.size(), 4u);
}

TEST(VersionCheckTest, OnceADayAndTheServiceQuery)
{
  // Exactly 86400 seconds after the last check is still too early; one second more makes it due. A
  // last check of 0 follows the same arithmetic.
  EXPECT_FALSE(KivraConfig::versionCheckDue(1000 + 86400, 1000));
  EXPECT_TRUE(KivraConfig::versionCheckDue(1000 + 86401, 1000));
  EXPECT_TRUE(KivraConfig::versionCheckDue(86401, 0));
  EXPECT_EQ(KivraConfig::versionServiceObject("/_service/get-last-product-version.php"),
            "/_service/get-last-product-version.php?protocolversion=1.0&product=kivra");
}

TEST(VersionCheckTest, OnlyHttpsAddressesAreOfferedForDownload)
{
  EXPECT_TRUE(KivraConfig::isDownloadAddress("https://quendor.example/kivra-2.2.msi"));
  for (const char* refused :
       {"http://quendor.example/kivra.msi", "C:\\Windows\\System32\\cmd.exe", "cmd.exe", "file:///C:/x.exe", "https://",
        "https:///etc/passwd", "https://a b/", "https://quendor.example/\"x\"", "HTTPS:\\\\host\\share", ""})
    EXPECT_FALSE(KivraConfig::isDownloadAddress(refused)) << refused;
}

TEST(VersionCheckTest, BugReportAddressPerLanguageAndSystem)
{
  const std::string base = "https://quendor.example/";
  // The second argument picks the page, "en" for false and "ru" for true.
  EXPECT_EQ(KivraConfig::bugReportAddress(base, false, "1.2.3", KivraConfig::operatingSystemTag(6, 1, true, true)),
            "https://quendor.example/report-a-bug-en.php?product=kivra&version=1.2.3&os=win7-64");
  // System 6.2 yields no "os" part at all, whereas the empty version in the next case keeps its
  // "version=" key.
  EXPECT_EQ(KivraConfig::bugReportAddress(base, true, "1.2.3", KivraConfig::operatingSystemTag(6, 2, true, true)),
            "https://quendor.example/report-a-bug-ru.php?product=kivra&version=1.2.3");
  EXPECT_EQ(KivraConfig::bugReportAddress(base, false, "", KivraConfig::operatingSystemTag(5, 1, true, false)),
            "https://quendor.example/report-a-bug-en.php?product=kivra&version=&os=xp");
  // The last argument selects the "-32" or "-64" ending; the "xp" tag above carries neither.
  EXPECT_EQ(KivraConfig::operatingSystemTag(6, 0, true, false), std::optional<std::string>("vista-32"));
  EXPECT_EQ(KivraConfig::operatingSystemTag(6, 1, false, true), std::nullopt);  // a server system
}

}  // namespace
