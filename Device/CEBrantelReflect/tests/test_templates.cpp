// File names from the template: parsing, formatting with each delimiter and
// the next free number over fixture folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "CoreTestSupport.h"
#include "ToolkitTestSupport.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/FileFolderNameDialog.h"
#include "appcore/FileNameFromTemplate.h"
#include "devui/AppConfig.h"
#include "devui/FileNameTemplate.h"

namespace {

class Templates : public CoreMachineTest {
protected:
  // The objects are built in order of dependence once the base class has set up the machine: the
  // store, the configuration over it, then the template over the configuration.
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    store_.emplace(u"Software\\ZRV");
    config_.emplace(*store_);
    names_.emplace(*config_);
  }
  void TearDown() override
  {
    // Released in the reverse order, since each object was built on the one after it here, and
    // before the base class takes the machine down.
    names_.reset();
    config_.reset();
    store_.reset();
    CoreMachineTest::TearDown();
  }
  // The content is a filler: the tests that use it look only at file names.
  void Touch(const std::string& relative) { machine_->Write(relative, "x"); }

  std::optional<CAppConfig> store_;
  std::optional<CCEMorvikReflectConfig> config_;
  std::optional<FileNameTemplate> names_;
};

// One row of the parse table. When fits is false the name must be rejected as a whole, and the
// other fields are not looked at.
struct ParseCase {
  const char16_t* name;
  bool fits;
  std::optional<uint32_t> number;
  const char16_t* text;
  std::optional<uint32_t> wavelength;
};

TEST(FileNameParse, NamesAsTable)
{
  // A trailing wavelength is what makes a name fit: "trace" is rejected, "trace1550" accepted, and
  // 1650 is still taken where 1651 is not. Leading digits count as a number only when a delimiter
  // and some text follow: "12_1310" and "02Изм1550" keep their digits as text. Delimiters inside
  // the text stay, as in "A_B".
  const ParseCase cases[] = {
      {u"01_Изм_1310", true, 1, u"Изм", 1310},
      {u"Изм_1310", true, std::nullopt, u"Изм", 1310},
      {u"trace1550", true, std::nullopt, u"trace", 1550},
      {u"trace", false, std::nullopt, nullptr, std::nullopt},
      {u"05_A_B_1625", true, 5, u"A_B", 1625},
      {u"12_1310", true, std::nullopt, u"12", 1310},
      {u"100_Изм_850", true, 100, u"Изм", 850},
      {u"07-K1-1490", true, 7, u"K1", 1490},
      {u"02Изм1550", true, std::nullopt, u"02Изм", 1550},
      // Too long for 32 bits: the leading part is text.
      {u"4294967296_A_1310", true, std::nullopt, u"4294967296_A", 1310},
      {u"4294967295_A_1310", true, 4294967295u, u"A", 1310},
      {u"A_1650", true, std::nullopt, u"A", 1650},
      {u"A_1651", false, std::nullopt, nullptr, std::nullopt},
  };
  for (const ParseCase& row : cases) {
    const auto fields = FileNameTemplate::Parse(row.name);
    ASSERT_EQ(fields.has_value(), row.fits) << CString(row.name).GetLength();
    // Rejected rows have a null text and an empty result, so they must not reach the dereferences
    // below.
    if (!row.fits)
      continue;
    EXPECT_EQ(fields->number, row.number);
    ASSERT_TRUE(fields->text.has_value());
    EXPECT_EQ(*fields->text, CString(row.text));
    EXPECT_EQ(fields->wavelength, row.wavelength);
  }
  // Neither the folders nor the double extension may hinder the parse: the number is still 3.
  const auto path = FileNameTemplate::ParsePath(u"\\Hard Disk\\Data\\03_Изм_1550.sor.pdf");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->number, 3u);
}

TEST_F(Templates, FormatsWithEachDelimiter)
{
  struct Case {
    const char16_t* delimiter;
    const char16_t* runName;
  };
  // 0 gives an underscore, 1 a hyphen, 2 nothing, and 5, which is none of these, falls back to the
  // underscore. The number is padded to two digits, so 2 becomes "02".
  for (const Case& row :
       {Case{u"0", u"02_Изм_1550"}, Case{u"1", u"02-Изм-1550"}, Case{u"2", u"02Изм1550"}, Case{u"5", u"02_Изм_1550"}}) {
    // Written straight to the registry, with the terminating null a stored string carries. The
    // same names_ object must follow each new value, so the delimiter may not be cached when it is
    // built.
    WriteRaw(u"Software\\ZRV", u"TemplateDelimeterNum", std::u16string(row.delimiter) + u'\0');
    EXPECT_EQ(names_->FormatNumberAndWavelength(u"Изм", 2, 1550), CString(row.runName));
  }
  // The explicit length 2 keeps the null in the string; without it the constructor would stop at
  // the "1".
  WriteRaw(u"Software\\ZRV", u"TemplateDelimeterNum", std::u16string(u"1\0", 2));
  // The delimiter is found before the wavelength, whatever is configured.
  EXPECT_EQ(*FileNameTemplate::Parse(u"05_A_B_1625")->text, CString(u"A_B"));
  // Two digits are the least width, not a limit: 100 is written in full.
  EXPECT_EQ(names_->FormatNumber(u"Изм", 100), CString(u"100-Изм"));
  EXPECT_EQ(names_->FormatWavelength(u"Изм", 1310), CString(u"Изм-1310"));
}

TEST_F(Templates, NextFileNameOverFolders)
{
  Touch("Hard Disk/Data/01_Изм_1310.sor");
  Touch("Hard Disk/Data/03_Изм_1550.sor");
  Touch("Hard Disk/Data/09_Изм_1550.sor.pdf");  // another extension
  Touch("Hard Disk/Data/12_Изм_1550.PDF");      // its own extensions in capitals
  Touch("Hard Disk/Data/15_Изм_1550.bak.sor");  // the last extension alone fits
  Touch("Hard Disk/Data/07_Other_1550.sor");
  Touch("Hard Disk/Data/Изм_1625.sor");  // no number
  Touch("Hard Disk/Data/11_Изм.sor");    // no wavelength
  Touch("Hard Disk/Empty/readme.txt");
  // Of the .sor files only 01 and 03 count. 15 has a further extension, 07 another text, 11 no
  // wavelength, and the unnumbered one gives nothing to compare.
  EXPECT_EQ(names_->HighestNumber(u"Изм", u"\\Hard Disk\\Data", u".sor"), 3u);
  EXPECT_EQ(names_->MakeNextFileName(u"Изм", u"\\Hard Disk\\Data", u".sor"), CString(u"04_Изм"));
  // A report is named with both extensions; a ".pdf" alone is another file.
  EXPECT_EQ(names_->MakeNextFileName(u"Изм", u"\\Hard Disk\\Data", u".sor.pdf"), CString(u"10_Изм"));
  // 12 is found although its extension is in capitals, so the next is 13; the line below checks
  // the same with the capitals in the argument.
  EXPECT_EQ(names_->MakeNextFileName(u"Изм", u"\\Hard Disk\\Data", u".pdf"), CString(u"13_Изм"));
  EXPECT_EQ(names_->MakeNextFileName(u"Изм", u"\\Hard Disk\\Data", u".SOR"), CString(u"04_Изм"));
  // With no matching file the numbering starts at 1.
  EXPECT_EQ(names_->MakeNextFileName(u"Изм", u"\\Hard Disk\\Empty", u".sor"), CString(u"01_Изм"));
  auto existing = names_->FindExistingFiles(u"\\Hard Disk\\Data", u".sor");
  // unique drops only neighbouring duplicates, so the list is sorted first. Two distinct entries
  // remain, in keeping with the two texts Изм and Other among the names that parse.
  std::sort(existing.begin(), existing.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  existing.erase(std::unique(existing.begin(), existing.end()), existing.end());
  ASSERT_EQ(existing.size(), 2u);
  // A missing folder breaks a precondition and ends in a fatal assertion, unlike the folder
  // without matches above, which gives 01.
  const auto failure = ExpectFatal([&] { names_->HighestNumber(u"Изм", u"\\Hard Disk\\Missing", u".sor"); });
  EXPECT_EQ(failure.expression, "CWindowsPathUtils::IsExistentDirectory( dir )");
}

}  // namespace

namespace {

// The template of the golden names: job in row 0 as a folder part, cable and
// fibre in rows 1 and 2 as file parts, the rest not used, fibre number 7.
void StoreJobCableFibre(CCEMorvikReflectConfig& config, const CString& job)
{
  // The properties are a row and a state: 0 not used, 1 file part, 2 folder part. Every part is
  // first switched off, so that only the three set below can appear in a name.
  for (int part = 0; part < tpPartsNum; ++part)
    config.SetTemplatePartProperties(part, {part, 0});
  config.SetTemplatePartText(tpJobID, job);
  config.SetTemplatePartProperties(tpJobID, {0, 2});
  config.SetTemplatePartText(tpCableID, u"c01");
  config.SetTemplatePartProperties(tpCableID, {1, 1});
  config.SetTemplatePartProperties(tpFiberID, {2, 1});
  config.SetFiberCounter(7);
}

// The two builders differ in effect. BuildTemplateFileName adds the wavelength and leaves the
// fibre counter at 7; BuildFileNameFromTemplate returns folder and file without a wavelength and
// moves the counter on to 8. The order matters, as both names expect 007.
TEST_F(Templates, BothBuildersGiveTheGoldenNames)
{
  config_->SetTemplateDelimeterNum(0);
  ASSERT_EQ(config_->GetTemplateDelimeter(), CString(u"_"));
  StoreJobCableFibre(*config_, u"j01");
  EXPECT_EQ(BuildTemplateFileName(*config_, 1550), CString(u"c01_007_1550"));
  EXPECT_EQ(config_->GetFiberCounter(), 7);
  CString folder, file;
  BuildFileNameFromTemplate(*config_, folder, file);
  EXPECT_EQ(folder, CString(u"j01"));
  EXPECT_EQ(file, CString(u"c01_007"));
  EXPECT_EQ(config_->GetFiberCounter(), 8);
}

TEST_F(Templates, FolderPartsThatLeaveTheDataFolderAreLeftOut)
{
  config_->SetTemplateDelimeterNum(0);
  for (const char16_t* job : {u".", u"..", u""}) {
    // Stored anew on each pass because the build below advances the counter; otherwise the second
    // pass would give 008 instead of 007.
    StoreJobCableFibre(*config_, job);
    CString folder, file;
    BuildFileNameFromTemplate(*config_, folder, file);
    EXPECT_EQ(folder, CString()) << CString(job).GetLength();
    EXPECT_EQ(file, CString(u"c01_007"));
  }
}

TEST_F(Templates, ANeverStoredTemplateStartsAsTheInitialOne)
{
  config_->SetTemplateDelimeterNum(0);
  // Only the delimiter has been stored. The name holds just the fibre number, from a counter at 0,
  // and the wavelength: the job part has its text j01 but state 0, so it stays out.
  EXPECT_EQ(BuildTemplateFileName(*config_, 1310), CString(u"000_1310"));
  ASSERT_TRUE(config_->GetTemplatePart(tpJobID).properties.has_value());
  EXPECT_EQ(config_->GetTemplatePart(tpJobID).text, CString(u"j01"));
  EXPECT_EQ(config_->GetTemplatePart(tpJobID).properties->state, 0);
  EXPECT_EQ(config_->GetTemplatePart(tpFiberID).properties->state, 1);
}

}  // namespace
