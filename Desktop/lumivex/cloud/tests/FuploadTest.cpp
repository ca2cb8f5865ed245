/*
 * Checks the XML entries and the multipart batch bodies that the uploader builds, and how it reads
 * the server's answer, without sending anything. The builders are compared with their own
 * templates after the expected values are put in, so a change elsewhere in the text shows too. A
 * whole upload body is then taken apart again: the Base64 text is cut out, decoded, stored as a
 * zip and read back with minizip. The fixture's machine, registry hive and COM apartment have to
 * be in place before a test body runs, as the inherited SetUp sees to.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "DomFixture.h"
#include "cloud/Cryptutils.h"
#include "cloud/Fupload.h"
#include "standin/path.h"
#include "vcl/AnsiString.h"
#include "win/fileapi.h"

namespace {

// The four ids differ from each other, so one put in another's place fails the comparison.
const char kFileId[] = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
const char kBatchId[] = "11111111-2222-4333-8444-555555555555";
const char kChangesetId[] = "66666666-7777-4888-9999-AAAAAAAAAAAA";
const char kCollectionId[] = "BBBBBBBB-CCCC-4DDD-8EEE-FFFFFFFFFFFF";

// Changes the first occurrence only. If the text sought is missing, the test is marked as failed
// but goes on with the text unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The time stamp the builder wrote, checked for its form.
std::string UpdatedOf(const std::string& xml)
{
  // The pattern also accepts an empty element, so a stamp that was never filled in is found here
  // and then fails the check of its form below.
  std::smatch match;
  EXPECT_TRUE(std::regex_search(xml, match, std::regex("<updated>([^<]*)</updated>")));
  std::string stamp = match.size() > 1 ? match[1].str() : "";
  EXPECT_TRUE(std::regex_match(stamp, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"))) << stamp;
  return stamp;
}

// Returns what lies between the first opening text and the next closing text, or nothing if the
// opening text is absent. Without a closing text the result runs to the end, because substr cuts
// the oversized count.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
  size_t start = text.find(open);
  if (start == std::string::npos)
    return {};
  start += open.size();
  return text.substr(start, text.find(close, start) - start);
}

// Members are constructed before SetUp and destroyed after TearDown, so the uploader's constructor
// and destructor run outside the COM apartment.
class FuploadTest : public DomTest {
protected:
  std::filesystem::path TempFolder() const
  {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    // The folder is appended without a separator because GetTempPathA returns a path that ends in
    // a backslash.
    return win::ToHostPath(vcl::AnsiString(std::string(temp) + "Quendor\\Lumivex").ToUnicode().u16());
  }

  TFileUploader uploader_{"cloud.example.test", 443};
};

TEST_F(FuploadTest, EntriesAreTheirTemplatesWithTheTargetsSet)
{
  std::string tag = uploader_.BuildTagEntry(TagEntryTemplate, "Tom & <Jerry> M\xC3\xBCller", kCollectionId);
  // The stamp is taken from the result itself, so the comparison doesn't depend on the clock.
  std::string expected = Replace(TagEntryTemplate, "<updated></updated>", "<updated>" + UpdatedOf(tag) + "</updated>");
  // The name must arrive escaped as XML, while the two UTF-8 bytes of the umlaut stay as they are.
  expected = Replace(expected, "<d:Name></d:Name>", "<d:Name>Tom &amp; &lt;Jerry&gt; M\xC3\xBCller</d:Name>");
  expected =
      Replace(expected, "m:type=\"Edm.Guid\"></d:Id>", std::string("m:type=\"Edm.Guid\">") + kCollectionId + "</d:Id>");
  EXPECT_EQ(tag, expected);

  // QUJD is Base64 for ABC. It has to appear unchanged, so the caller encodes the data before
  // calling the builder.
  std::string body = uploader_.BuildFileBodyEntry(FileBodyEntryTemplate, "QUJD", kFileId);
  expected = Replace(FileBodyEntryTemplate, "<updated></updated>", "<updated>" + UpdatedOf(body) + "</updated>");
  expected = Replace(expected, "m:type=\"Edm.Binary\"></d:Data>", "m:type=\"Edm.Binary\">QUJD</d:Data>");
  expected =
      Replace(expected, "m:type=\"Edm.Guid\"></d:Id>", std::string("m:type=\"Edm.Guid\">") + kFileId + "</d:Id>");
  EXPECT_EQ(body, expected);
}

TEST_F(FuploadTest, FileEntriesOfBothKinds)
{
  TFileUploader::TSorFileEntry sor;
  sor.Name = "SR trace 1.sor";
  std::string xml = sor.BuildEntryXml(kFileId);
  std::string expected =
      Replace(SorFileEntryTemplate, "<updated></updated>", "<updated>" + UpdatedOf(xml) + "</updated>");
  expected = Replace(expected, "<d:Name></d:Name>", "<d:Name>SR trace 1.sor</d:Name>");
  expected =
      Replace(expected, "m:type=\"Edm.Guid\"></d:Id>", std::string("m:type=\"Edm.Guid\">") + kFileId + "</d:Id>");
  EXPECT_EQ(xml, expected);

  TFileUploader::TPdfFileEntry pdf;
  pdf.Name = "report.pdf";
  xml = pdf.BuildEntryXml(kFileId);
  // A stamp from the running clock can't be this past moment, so a fixed value left in the entry
  // would show.
  EXPECT_NE(UpdatedOf(xml), "2013-04-05T08:44:00Z");
  EXPECT_NE(xml.find("<d:UserId m:type=\"Edm.Guid\">00000000-0000-0000-0000-000000000000</d:UserId>"),
            std::string::npos);
}

TEST_F(FuploadTest, UriDocumentsNameTheFileEntity)
{
  TFileUploader::TSorFileEntry sor;
  TFileUploader::TPdfFileEntry pdf;
  const char* prefix =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<uri xmlns=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">"
      "https://cloud.example.test:8443/Services/LumivexWebDataService.svc/Files(guid'";
  // The address is passed in with its port; the two kinds of file differ only in the type name
  // after the entity's key.
  EXPECT_EQ(sor.BuildUriXml(kFileId, "cloud.example.test:8443"),
            std::string(prefix) + kFileId + "')/LumivexWeb.Site.DataAccessLayer.Context.SorFile</uri>");
  EXPECT_EQ(pdf.BuildUriXml(kFileId, "cloud.example.test:8443"),
            std::string(prefix) + kFileId + "')/LumivexWeb.Site.DataAccessLayer.Context.PdfFile</uri>");
}

TEST_F(FuploadTest, ServerAddressCarriesOnlyUnusualPorts)
{
  const struct {
    // 80 is left out like 443, although the addresses built from it start with https, while 0 is
    // written out like 8443.
    int Port;
    const char* Address;
  } cases[] = {{443, "h.test"}, {80, "h.test"}, {8443, "h.test:8443"}, {0, "h.test:0"}};
  for (const auto& c : cases)
    EXPECT_EQ(TFileUploader("h.test", c.Port).GetServerAddress(), c.Address);
}

TEST_F(FuploadTest, CollectionBatchBodies)
{
  // The fixture's uploader uses port 443, which is left out of addresses, so a second one on 8443
  // shows that the port reaches the request line.
  TFileUploader uploader("cloud.example.test", 8443);
  std::string body = uploader.BuildCreateTagBatchBody(kBatchId, kChangesetId, "Route 7", kCollectionId);
  std::string entry = uploader.BuildTagEntry(TagEntryTemplate, "Route 7", kCollectionId);
  entry = Replace(entry, UpdatedOf(entry), UpdatedOf(body));  // the clock may have ticked between the two
  // The lines and blank lines are compared exactly because they are the framing: a blank line ends
  // each block of headers, and two trailing hyphens close first the changeset and then the batch.
  // No line end follows the last delimiter.
  EXPECT_EQ(body, std::string("--batch_") + kBatchId +
                      "\r\n"
                      "Content-Type: multipart/mixed; boundary=changeset_" +
                      kChangesetId +
                      "\r\n"
                      "\r\n"
                      "--changeset_" +
                      kChangesetId +
                      "\r\n"
                      "Content-Type: application/http\r\n"
                      "Content-Transfer-Encoding: binary\r\n"
                      "\r\n"
                      "POST https://cloud.example.test:8443/Services/LumivexWebDataService.svc/Tags HTTP/1.1\r\n"
                      "Content-ID: 1\r\n"
                      "Content-Type: application/atom+xml\r\n"
                      "DataServiceVersion: 1.0;NetFx\r\n"
                      "MaxDataServiceVersion: 3.0;NetFx\r\n"
                      "\r\n" +
                      entry +
                      "\r\n"
                      "--changeset_" +
                      kChangesetId +
                      "--\r\n"
                      "--batch_" +
                      kBatchId + "--");

  TFileUploader::TSorFileEntry sor;
  body = uploader.BuildLinkBatchBody(&sor, kBatchId, kChangesetId, kFileId, kCollectionId);
  EXPECT_NE(
      body.find(std::string("POST https://cloud.example.test:8443/Services/LumivexWebDataService.svc/Tags(guid'") +
                kCollectionId + "')/$links/ChildFiles HTTP/1.1\r\nContent-ID: 1\r\nContent-Type: application/xml\r\n"),
      std::string::npos);
  // The blank line before and the delimiter after prove that the URI document is the whole content
  // of the request.
  EXPECT_NE(body.find("\r\n\r\n" + sor.BuildUriXml(kFileId, "cloud.example.test:8443") + "\r\n--changeset_"),
            std::string::npos);
}

TEST_F(FuploadTest, GuidsAreUpperCaseRegistryFormAndFresh)
{
  std::string a = TFileUploader::NewGuid(), b = TFileUploader::NewGuid();
  // regex_match has to cover the whole string, so braces around the id or lower-case digits would
  // fail.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << a;
  EXPECT_NE(a, b);
}

TEST_F(FuploadTest, UploadBodyCarriesTheZippedFileAndLeavesNoTemporaryFile)
{
  TFileUploader::TSorFileEntry entry;
  // The literal is split because a hex escape takes all the hex digits that follow, and the c and
  // e of the name would be read as part of it.
  entry.Name =
      "Tr\xC3\xA4"
      "ce.sor";
  uint32_t seed = 12345;  // barely compressible, so the body passes the old 200,000-byte bound
  for (int i = 0; i < 200000; ++i) {
    // The unsigned product wraps at 32 bits by definition, so the data is the same on each run.
    // The top byte is used because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    entry.Data.push_back(static_cast<uint8_t>(seed >> 24));
  }
  std::string fileId, body;
  ASSERT_TRUE(uploader_.MakeUploadBody(&entry, kBatchId, fileId, body));
  ASSERT_FALSE(fileId.empty());
  // The closing delimiter is 8 + 36 + 2 = 46 characters long, so it must be the very end of the
  // body.
  EXPECT_EQ(body.rfind("--batch_" + std::string(kBatchId) + "--"), body.size() - 46);
  size_t first = body.find(
      "POST https://cloud.example.test/Services/LumivexWebDataService.svc/FileBodies HTTP/1.1\r\nContent-ID: 1\r\n");
  size_t second = body.find(
      "POST https://cloud.example.test/Services/LumivexWebDataService.svc/Files HTTP/1.1\r\nContent-ID: 2\r\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  // Searching from each request line onwards finds the id of that request's own entry. Both must
  // carry the id handed back to the caller, which ties the contents to the file.
  EXPECT_EQ(Between(body.substr(first), "<d:Id m:type=\"Edm.Guid\">", "<"), fileId);
  EXPECT_EQ(Between(body.substr(second), "<d:Id m:type=\"Edm.Guid\">", "<"), fileId);
  // 200,000 bytes become 266,668 characters in Base64, which leaves a little room for what
  // compression saves.
  EXPECT_GT(body.size(), 260000u);

  std::string archive = Base64Decode(Between(body, "<d:Data m:type=\"Edm.Binary\">", "</d:Data>"));
  std::filesystem::path copy = machine_.Root() / "back.zip";
  // The unnamed stream is destroyed at the end of the statement, so the file is written and closed
  // before unzOpen reads it.
  std::ofstream(copy, std::ios::binary) << archive;
  unzFile zip = unzOpen(copy.string().c_str());
  ASSERT_NE(zip, nullptr);
  // The last argument asks for a case-sensitive match.
  EXPECT_EQ(unzLocateFile(zip, entry.Name.c_str(), 1), UNZ_OK);
  unz_file_info info{};
  char name[256] = {};
  ASSERT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_EQ(std::string(name), entry.Name);
  // Method 8 is deflate; a member that was merely stored would have 0.
  EXPECT_EQ(info.compression_method, 8u);
  EXPECT_NE(info.dosDate, 0u);
  ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
  // The spare byte exposes a member that is too long: the read would then return 200,001. It is
  // cut off again before the contents are compared.
  std::vector<uint8_t> back(entry.Data.size() + 1);
  EXPECT_EQ(unzReadCurrentFile(zip, back.data(), static_cast<unsigned>(back.size())),
            static_cast<int>(entry.Data.size()));
  back.resize(entry.Data.size());
  EXPECT_EQ(back, entry.Data);
  unzCloseCurrentFile(zip);
  unzClose(zip);

  // is_empty throws if the folder doesn't exist, so the folder must remain after the upload and
  // just its contents must be gone.
  EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
  EXPECT_EQ(std::filesystem::status(TempFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  std::string secondId, secondBody;
  // The same entry and batch id are used again, so a new file id and changeset boundary must come
  // from the call itself.
  ASSERT_TRUE(uploader_.MakeUploadBody(&entry, kBatchId, secondId, secondBody));
  EXPECT_NE(secondId, fileId);
  EXPECT_NE(Between(secondBody, "boundary=changeset_", "\r\n"), Between(body, "boundary=changeset_", "\r\n"));
}

TEST_F(FuploadTest, AnEmptyFileIsOneEmptyMember)
{
  TFileUploader::TSorFileEntry entry;
  entry.Name = "empty.sor";
  std::string fileId, body;
  ASSERT_TRUE(uploader_.MakeUploadBody(&entry, kBatchId, fileId, body));
  std::string archive = Base64Decode(Between(body, "<d:Data m:type=\"Edm.Binary\">", "</d:Data>"));
  std::filesystem::path copy = machine_.Root() / "empty.zip";
  std::ofstream(copy, std::ios::binary) << archive;
  unzFile zip = unzOpen(copy.string().c_str());
  ASSERT_NE(zip, nullptr);
  unz_global_info global{};
  unzGetGlobalInfo(zip, &global);
  // An empty file must still give a member with its name and size 0, not an archive without
  // members.
  EXPECT_EQ(global.number_entry, 1u);
  EXPECT_EQ(unzLocateFile(zip, "empty.sor", 1), UNZ_OK);
  unz_file_info info{};
  unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(info.uncompressed_size, 0u);
  unzClose(zip);
}

TEST_F(FuploadTest, BatchAnswerScan)
{
  // A refusal counts even if a 201 follows it, and its status line becomes the error text. Without
  // a complete status line the result is false and the error text stays as it was.
  const struct {
    const char* Answer;
    bool Result;
    const char16_t* LastError;
  } cases[] = {
      {"--b\r\nHTTP/1.1 201 Created\r\nx\r\nHTTP/1.1 201 Created\r\n--b--", true, u"Uploaded successfully"},
      {"HTTP/1.1 201 Created\r\nHTTP/1.1 400 Bad Request\r\nHTTP/1.1 201 Created\r\n", false,
       u"HTTP/1.1 400 Bad Request"},
      {"HTTP/1.1 202 Accepted\r\n", true, u"Uploaded successfully"},
      {"no status lines\r\nat all\r\n", false, u"before"},
      {"", false, u"before"},
      {"HTTP/1.1 201 Created", false, u"before"},  // after the last line end: not read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    // The uploader is shared by the cases, so the text is set anew to show whether the scan
    // touched it.
    uploader_.LastError = u"before";
    EXPECT_EQ(uploader_.ScanBatchAnswer(c.Answer), c.Result);
    EXPECT_EQ(uploader_.LastError, c.LastError);
  }
}

TEST_F(FuploadTest, CollectionsAreFoundIgnoringCase)
{
  uploader_.Collections = {
      {"Route 7", "ID-1"}, {"\xC3\x84rger", "ID-2"}, {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "ID-3"}};
  const struct {
    const char* Name;
    const char* Id;
  } cases[] = {{"route 7", "ID-1"},      {"ROUTE 7", "ID-1"},
               {"\xC3\xA4rger", "ID-2"}, {"\xD0\xBC\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "ID-3"},
               {"Route 7 ", nullptr},    {"", nullptr}};
  for (const auto& c : cases) {
    // A new string for each case shows that a failed search leaves the id empty.
    std::string id;
    EXPECT_EQ(uploader_.FindCollectionId(c.Name, id), c.Id != nullptr) << c.Name;
    EXPECT_EQ(id, c.Id ? c.Id : "");
  }
}

}  // namespace
