#include <gtest/gtest.h>

#include <string>

#include "Sd_uploadframe.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

struct NameCase {
  const char16_t* name;
  const char16_t* extension;
  const char16_t* stem;
  const char16_t* retitled;  // ReplaceTitle(name, u"T")
};

TEST(UploadFrameNames, KnownExtensionStemAndTitle)
{
  const NameCase cases[] = {
      {u"trace.sor", u".sor", u"trace", u"T.sor"},
      {u"TRACE.SOR", u".sor", u"TRACE", u"T.sor"},
      {u"report.sor.pdf", u".sor.pdf", u"report", u"T.sor.pdf"},
      {u"report.PDF", u".pdf", u"report", u"T.pdf"},
      {u"x.sor.old.sor", u".sor", u"x.sor.old", u"T.sor"},
      {u"notes.txt", u"", u"notes.txt", u"T"},
      {u"", u"", u"", u"T"},
      {u".sor", u".sor", u"", u"T.sor"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(vcl::UnicodeString(c.name).ToUtf8());
    EXPECT_EQ(GetKnownExtension(c.name).u16(), c.extension);
    EXPECT_EQ(StripKnownExtension(c.name).u16(), c.stem);
    EXPECT_EQ(ReplaceTitle(c.name, u"T").u16(), c.retitled);
  }
}

struct EntryCase {
  const char* fileName;
  bool made;
  bool pdf;
  const char* name;
};

TEST(UploadFrameEntries, KindAndNameByExactExtension)
{
  const EntryCase cases[] = {
      {"trace.sor", true, false, "trace"},
      {"report.sor.pdf", true, true, "report"},
      {"report.pdf", true, true, "report"},
      {"x.sor.old.sor", true, false, "x.sor.old"},
      // Exact case here: the screen rewrites TRACE.SOR to TRACE.sor first.
      {"TRACE.SOR", false, false, ""},
      {"notes.txt", false, false, ""},
      {"", false, false, ""},
      // A system code page name arrives as UTF-8.
      {"\xD2\xF0\xE0\xF1\xF1\xE0.sor", true, false, "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0"},
  };
  TFileUploader::TSorFileEntry sorTemplates;
  TFileUploader::TPdfFileEntry pdfTemplates;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.fileName);
    TRwTraceData trace;
    trace.FileName = c.fileName;
    auto entry = MakeUploadEntry(trace, u"\u041A\u043E\u043B");
    ASSERT_EQ(entry != nullptr, c.made);
    if (!c.made)
      continue;
    const TFileUploader::TEntry& templates =
        c.pdf ? static_cast<TFileUploader::TEntry&>(pdfTemplates) : static_cast<TFileUploader::TEntry&>(sorTemplates);
    EXPECT_EQ(entry->EntryTemplate, templates.EntryTemplate);
    EXPECT_EQ(entry->EntityUrlFormat, templates.EntityUrlFormat);
    EXPECT_EQ(entry->UriTemplate, templates.UriTemplate);
    EXPECT_EQ(entry->Name, c.name);
    EXPECT_EQ(entry->CollectionName, "\xD0\x9A\xD0\xBE\xD0\xBB");
    EXPECT_TRUE(entry->Data.empty());  // no trace: the client reads FileName
  }
}

TEST(UploadFrameEntries, TraceEntryCarriesTheTraceReportEntryTheReportPath)
{
  TSorData trace;
  std::vector<uint8_t> bytes = TraceToSorBytes(trace);
  ASSERT_FALSE(bytes.empty());
  TSorData back;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  back.Read(in);
  EXPECT_EQ(in.GetStatus(), 0);

  TRwTraceData sor{&trace, "a.sor", "/kept/as/is"};
  auto sorEntry = MakeUploadEntry(sor, u"");
  ASSERT_NE(sorEntry, nullptr);
  EXPECT_EQ(sorEntry->Data, bytes);
  EXPECT_EQ(sorEntry->FileName, "/kept/as/is");
  EXPECT_EQ(sorEntry->CollectionName, "");

  // Never the trace under a report's name: the report file is read instead.
  for (const char* name : {"a.sor.pdf", "a.pdf"}) {
    SCOPED_TRACE(name);
    TRwTraceData pdf{&trace, name, "/reports/a.pdf"};
    auto entry = MakeUploadEntry(pdf, u"");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Data.empty());
    EXPECT_EQ(entry->FileName, "/reports/a.pdf");
  }
}

}  // namespace
