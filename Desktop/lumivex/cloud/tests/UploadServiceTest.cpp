// The upload client against the fake authentication and data services on
// the loopback HTTPS server.
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "CloudTestWorld.h"
#include "DomFixture.h"
#include "cloud/Fupload.h"
#include "net/FakeAuthenticationService.h"
#include "net/FakeDataService.h"
#include "net/TestHttpsServer.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/fileapi.h"

using namespace net::testing;

namespace {

const char kUser[] = "ada@example.invalid";
const char kPassword[] = "fixture-pass-1";
const char kRouteId[] = "5D1C6A34-0B7E-4F21-9A3C-2E8D7F6B1A90";

// The member of a zip archive, or "<bad archive>".
std::string OnlyMember(const std::string& archive, const std::filesystem::path& scratch, std::string* name = nullptr)
{
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // archive before unzOpen reads it.
  std::ofstream(scratch, std::ios::binary) << archive;
  unzFile zip = unzOpen(scratch.string().c_str());
  if (!zip)
    return "<bad archive>";
  unz_global_info global{};
  unz_file_info info{};
  char member[512] = {};
  std::string data;
  // The chain stops at the first failure, so the member is closed below only if it was opened. An
  // archive with no entry or with two entries takes the else branch and yields the marker text.
  if (unzGetGlobalInfo(zip, &global) == UNZ_OK && global.number_entry == 1 && unzGoToFirstFile(zip) == UNZ_OK &&
      unzGetCurrentFileInfo(zip, &info, member, sizeof member, nullptr, 0, nullptr, 0) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    data.resize(info.uncompressed_size);
    // The byte count must equal the size in the directory; a short read or a negative error code
    // turns the result into the marker.
    if (unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size())) != static_cast<int>(data.size()))
      data = "<bad archive>";
    unzCloseCurrentFile(zip);
  } else {
    data = "<bad archive>";
  }
  unzClose(zip);
  if (name)
    *name = member;
  return data;
}

// Runs a real uploader against two fake services behind one HTTPS server on localhost. The
// constructor fills the services, SetUp installs an application object and creates the uploader,
// and a test then signs in if its requests need a session.
class UploadServiceTest : public ::testing::Test {
protected:
  explicit UploadServiceTest(ServerCertificate certificate = ServerCertificate::Good)
      : server_(world_.Certificates().CertificateFile(certificate), world_.Certificates().KeyFile(certificate))
  {
    auth_.AddUser(kUser, kPassword);
    data_.AddTag(kRouteId, "Route 7 & <North>");
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, "\x9F" would swallow the "e".
    data_.AddTag("7F0E2B9C-1D3A-4C5B-8E6F-0A1B2C3D4E5F",
                 "M\xC3\xBCllerstra\xC3\x9F"
                 "e");
    // One port serves both fakes: what FakeDataService claims goes to data_, and the rest, such as
    // the sign-in, goes to auth_. The handler keeps this fixture's address, so the server must not
    // outlive the services.
    server_.SetHandler(
        [this](const HttpRequest& r) { return FakeDataService::Serves(r) ? data_.Handle(r) : auth_.Handle(r); });
  }
  void SetUp() override
  {
    RegisterDomServer();
    app_ = std::make_unique<vcl::TApplication>(nullptr);
    // The global application pointer is kept and put back in TearDown, so that other tests in the
    // same program find it unchanged.
    saved_ = vcl::Application;
    vcl::Application = app_.get();
    app_->Initialize();
    uploader_ = std::make_unique<TFileUploader>("localhost", server_.Port());
  }
  void TearDown() override
  {
    // The order matters: the uploader goes while the fixture's application is still installed, and
    // the global pointer is restored before the object it pointed to is destroyed.
    uploader_.reset();
    vcl::Application = saved_;
    app_.reset();
  }

  void SignIn(bool remember = false) { ASSERT_TRUE(uploader_->Provider.Login(kUser, kPassword, remember)); }

  // Builds an entry with repeatable contents: the size is also the seed, so equal sizes give equal
  // bytes. The entry is a bare pointer; tests pass it to the uploader or, when they call
  // UploadFile directly, keep it in a unique_ptr.
  static TFileUploader::TEntry* Trace(const std::string& name, const std::string& collection, size_t size)
  {
    auto* entry = new TFileUploader::TSorFileEntry;
    entry->Name = name;
    entry->CollectionName = collection;
    uint32_t seed = static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) {
      // Unsigned arithmetic wraps at 2^32, so the sequence is well defined. With size 1 the seed
      // becomes 1103527590, and its bits 16 to 23 give the byte 198.
      seed = seed * 1103515245u + 12345u;
      entry->Data.push_back(static_cast<uint8_t>(seed >> 16));
    }
    return entry;
  }

  // The folder for the program's temporary files, as a host path. The tests call is_empty on it,
  // which throws for a missing path, so they need the folder to exist as well as to hold no
  // leftovers.
  std::filesystem::path ProgramTempFolder() const
  {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    return win::ToHostPath(vcl::AnsiString(std::string(temp) + "Quendor\\Lumivex").ToUnicode().u16());
  }

  // Declaration order counts: world_ is built first because server_ takes its certificate and key
  // files from it, and destruction runs backwards, so server_ goes before the two services its
  // handler calls.
  CloudTestWorld world_;
  FakeAuthenticationService auth_;
  // The data service asks the authentication service about each cookie it wants checked, so a
  // session opened by a login there is valid here too.
  FakeDataService data_{[this](const std::string& cookie) { return auth_.HasSession(cookie); }};
  TestHttpsServer server_;
  std::unique_ptr<vcl::TApplication> app_;
  vcl::TApplication* saved_ = nullptr;
  std::unique_ptr<TFileUploader> uploader_;
};

TEST_F(UploadServiceTest, TheListNeedsTheSessionAndReplacesTheCollections)
{
  EXPECT_THROW(uploader_->DownloadCollections(), EWinInetRequest);  // not signed in: 401
  // The exception does not replace LastError: the text of the HTTP status is kept there as well.
  EXPECT_EQ(uploader_->LastError, u"Unauthorized");
  SignIn();
  ASSERT_TRUE(uploader_->DownloadCollections());
  // The second download must replace the list. If it appended, the count below would be 4 instead
  // of 2.
  ASSERT_TRUE(uploader_->DownloadCollections());
  ASSERT_EQ(uploader_->GetCollectionCount(), 2);
  EXPECT_EQ(uploader_->Collections[0].Id, kRouteId);
  EXPECT_EQ(uploader_->Collections[0].Name, "Route 7 & <North>");
  EXPECT_EQ(uploader_->GetCollectionName(1), u"M\u00FCllerstra\u00DFe");
  // Valid indexes are 0 and 1; an index past the end or below zero gives an empty name instead of
  // an error.
  EXPECT_EQ(uploader_->GetCollectionName(2), u"");
  EXPECT_EQ(uploader_->GetCollectionName(-1), u"");

  auto requests = server_.Requests();
  // The last request is the second list download. The reference stays valid because requests is a
  // local variable that lives to the end of the test.
  const HttpRequest& list = requests.back();
  EXPECT_EQ(list.method, "GET");
  EXPECT_EQ(list.target, "/Services/LumivexWebDataService.svc/Tags");
  EXPECT_EQ(list.Header("Accept"), "application/atom+xml");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // value of the cookie is left open.
  EXPECT_EQ(list.Header("Cookie").rfind(".DOTNETNUKE=", 0), 0u);
}

TEST_F(UploadServiceTest, OneTraceGoesIntoAnExistingCollection)
{
  SignIn();
  ASSERT_TRUE(uploader_->DownloadCollections());
  // The collection name differs from the stored tag in letter case only. The look-up must ignore
  // case, so the file gets kRouteId and the number of tags stays at 2.
  TFileUploader::TEntry* entry = Trace("Span A.sor", "route 7 & <north>", 30000);
  // The bytes are copied before the upload, so the comparison below does not depend on the entry
  // still being there.
  std::string sent(entry->Data.begin(), entry->Data.end());
  uploader_->Entries = {entry};
  int started = 0, uploaded = 0, failed = 0;
  uploader_->FileStartedNotifier = [&] { ++started; };
  uploader_->FileUploadedNotifier = [&] { ++uploaded; };
  uploader_->UploadFailedNotifier = [&] { ++failed; };
  EXPECT_TRUE(uploader_->UploadEntries());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(uploaded, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(uploader_->LastError, u"");

  auto files = data_.Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Type, "SorFile");
  EXPECT_EQ(files[0].Name, "Span A.sor");
  std::string member;
  // The service receives a zip archive, not the bare trace. It must hold exactly one member, named
  // like the entry and unpacking to the original bytes.
  EXPECT_EQ(OnlyMember(files[0].Body, world_.Root() / "back.zip", &member), sent);
  EXPECT_EQ(member, "Span A.sor");
  EXPECT_EQ(files[0].TagIds, std::vector<std::string>{kRouteId});
  EXPECT_EQ(data_.Tags().size(), 2u);
  // UploadEntries ends the session itself once the batch is done; the test never signs out.
  EXPECT_EQ(auth_.Logouts(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(ProgramTempFolder()));

  // The batch as the service sees it.
  auto requests = server_.Requests();
  // Keeps the address of the first batch request; requests must therefore stay unchanged while
  // batch is in use.
  const HttpRequest* batch = nullptr;
  for (const HttpRequest& r : requests)
    if (r.target == "/Services/LumivexWebDataService.svc/$batch" && !batch)
      batch = &r;
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->Header("Content-Length"), std::to_string(batch->body.size()));
  EXPECT_EQ(batch->Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(batch->Header("DataServiceVersion"), "1.0;NetFx");
  // The boundary is checked only up to its fixed prefix; the rest of it is left open.
  EXPECT_NE(batch->Header("Content-Type").find("multipart/mixed; charset=UTF-8; boundary=batch_"), std::string::npos);
  EXPECT_EQ(batch->Header("Cookie").rfind(".DOTNETNUKE=", 0), 0u);
}

TEST_F(UploadServiceTest, ThreeTracesMakeANewCollectionOnce)
{
  SignIn();
  ASSERT_TRUE(uploader_->DownloadCollections());
  // The first entry has no matching collection and creates one; the other two must find it, the
  // third in spite of its small "s". Two stored tags plus one make 3, and the new tag keeps the
  // spelling "Survey 2026".
  uploader_->Entries = {Trace("a.sor", "Survey 2026", 1000), Trace("b.sor", "Survey 2026", 2000),
                        Trace("c.sor", "survey 2026", 3000)};
  EXPECT_TRUE(uploader_->UploadEntries());
  auto tags = data_.Tags();
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[2].Name, "Survey 2026");
  auto files = data_.Files();
  ASSERT_EQ(files.size(), 3u);
  for (const auto& file : files)
    EXPECT_EQ(file.TagIds, std::vector<std::string>{tags[2].Id}) << file.Name;
  EXPECT_TRUE(std::filesystem::is_empty(ProgramTempFolder()));
}

TEST_F(UploadServiceTest, BatchAnswersDecideTheFile)
{
  SignIn();
  // The overall status is judged first, then the status lines inside the body. One 400 part fails
  // the file even after a 201 part, and its line becomes LastError. A body without any status
  // line, or an answer without Content-Length, also fails, but leaves LastError alone.
  const struct {
    HttpResponse Answer;
    bool Result;
    const char16_t* LastError;
  } cases[] = {
      {{400, "Bad Request", {}, "x", true}, false, u"Bad Request"},
      {{202, "Accepted", {}, "--b\r\nHTTP/1.1 201 Created\r\n\r\nHTTP/1.1 400 Bad Request\r\n--b--\r\n", true},
       false,
       u"HTTP/1.1 400 Bad Request"},
      {{202, "Accepted", {}, "--b\r\nHTTP/1.1 201 Created\r\n\r\nHTTP/1.1 201 Created\r\n--b--\r\n", true},
       true,
       u"Uploaded successfully"},
      {{202, "Accepted", {}, "--b\r\nno status here\r\n--b--\r\n", true}, false, u"before"},
      {{202, "Accepted", {}, "--b\r\nHTTP/1.1 201 Created\r\n--b--\r\n", false},
       false,
       u"before"},  // no Content-Length
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer.body);
    server_.Answer(c.Answer);
    // A known text shows whether the call wrote LastError at all: the rows that expect "before"
    // must not touch it.
    uploader_->LastError = u"before";
    std::unique_ptr<TFileUploader::TEntry> entry(Trace("x.sor", "Route", 100));
    std::string fileId;
    EXPECT_EQ(uploader_->UploadFile(entry.get(), fileId), c.Result);
    EXPECT_EQ(uploader_->LastError, c.LastError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(ProgramTempFolder()));
}

TEST_F(UploadServiceTest, FailedFilesAreReportedAndTheRestGoesOn)
{
  SignIn();
  // This entry has a path that does not exist and no data of its own, so the failure comes from
  // reading the file, before anything is sent for it.
  auto* missing = new TFileUploader::TSorFileEntry;
  missing->Name = "gone.sor";
  missing->FileName = "C:\\nowhere\\gone.sor";
  // Index 0 is a null entry, index 1 is unreadable and index 2 is good: two failures in a row must
  // not stop the third file.
  uploader_->Entries = {nullptr, missing, Trace("ok.sor", "Route 7 & <North>", 10)};
  std::vector<int> failed, uploaded;
  std::vector<std::u16string> reasons;
  uploader_->LastError = u"Bad Request";  // left by an earlier file
  uploader_->UploadFailedNotifier = [&] {
    // The notifiers carry no arguments; they read CurrentIndex and LastError from the uploader,
    // which therefore must be set for the current file before the call.
    failed.push_back(uploader_->CurrentIndex);
    reasons.push_back(uploader_->LastError.u16());
  };
  uploader_->FileUploadedNotifier = [&] { uploaded.push_back(uploader_->CurrentIndex); };
  // The result is true although two of three files failed, so a caller learns of single failures
  // only through the notifier.
  EXPECT_TRUE(uploader_->UploadEntries());
  EXPECT_EQ(failed, (std::vector<int>{0, 1}));
  // A file that cannot be read is told as such, not as a network or server fault.
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[1], u"The file C:\\nowhere\\gone.sor cannot be read.");
  EXPECT_EQ(uploaded, (std::vector<int>{2}));
  EXPECT_EQ(auth_.Logouts(), 1);
}

TEST_F(UploadServiceTest, TheWorkerReportsThroughTheMainThreadAndSignsOut)
{
  SignIn(true);  // the stored credentials serve the upload's sign-in
  std::vector<std::string> events;
  // The events vector needs no lock because the worker's reports are run by the main thread, while
  // it waits in StartUpload or calls CheckSynchronize.
  uploader_->OnFileUploadStarted = [&](vcl::TObject* sender, int index, const vcl::UnicodeString&) {
    EXPECT_EQ(sender, nullptr);
    events.push_back("started " + std::to_string(index));
  };
  uploader_->OnFileUploaded = [&](vcl::TObject*, int index, const vcl::UnicodeString&) {
    events.push_back("uploaded " + std::to_string(index));
  };
  uploader_->OnUploadFailed = [&](vcl::TObject*, int index, const vcl::UnicodeString& text) {
    events.push_back("failed " + std::to_string(index) + " " + text.ToUtf8());
  };
  ASSERT_EQ(uploader_->StartUpload({Trace("a.sor", "Route 7 & <North>", 10), nullptr}), 1);
  // One worker at once: the second upload waits for the first (whose
  // reports arrive meanwhile) and then runs.
  EXPECT_EQ(uploader_->StartUpload({Trace("b.sor", "Route 7 & <North>", 10)}), 1);
  // The first batch is already reported in full here, since the second StartUpload handled its
  // reports while waiting. "failed 1 " ends in a blank because the null entry comes with an empty
  // text.
  EXPECT_EQ(events, (std::vector<std::string>{"started 0", "uploaded 0", "failed 1 "}));
  EXPECT_EQ(auth_.Logouts(), 1);
  // Waits for the second sign-out, for at most 400 times 25 ms, or 10 seconds. Without these calls
  // the main thread would not run the worker's reports.
  for (int i = 0; i < 400 && auth_.Logouts() == 1; ++i)
    vcl::CheckSynchronize(25);
  // A sign-out can be counted before the last reports have been run, so a further 20 short rounds
  // collect them.
  for (int i = 0; i < 20; ++i)
    vcl::CheckSynchronize(5);
  EXPECT_EQ(events, (std::vector<std::string>{"started 0", "uploaded 0", "failed 1 ", "started 0", "uploaded 0"}));
  EXPECT_EQ(auth_.Logouts(), 2);
  EXPECT_EQ(data_.Files().size(), 2u);
}

TEST_F(UploadServiceTest, DestroyingTheUploaderWaitsForItsWorker)
{
  SignIn(true);
  std::vector<TFileUploader::TEntry*> many;
  for (int i = 0; i < 5; ++i)
    many.push_back(Trace("t" + std::to_string(i) + ".sor", "Route 7 & <North>", 5000));
  ASSERT_EQ(uploader_->StartUpload(many), 1);
  uploader_.reset();  // must neither crash nor leave the worker running
  // How many files arrive before the uploader goes depends on timing, so only the upper bound is
  // fixed. The sign-out, however, must have happened by the time reset returns.
  EXPECT_LE(data_.Files().size(), 5u);
  EXPECT_EQ(auth_.Logouts(), 1);
}

// Repeats the fixture with a server whose certificate the client must refuse; the parameter picks
// the reason.
class UploadCertificateTest : public UploadServiceTest, public ::testing::WithParamInterface<ServerCertificate> {
protected:
  // The certificate has to be known here, because the base constructor already builds the server
  // with it. GoogleTest sets the parameter before it constructs the fixture, so GetParam is valid.
  UploadCertificateTest() : UploadServiceTest(GetParam()) {}
};

TEST_P(UploadCertificateTest, AnyCertificateFailureEndsTheRequestAtOnce)
{
  std::unique_ptr<TFileUploader::TEntry> entry(Trace("x.sor", "Route", 100));
  std::string fileId;
  EXPECT_FALSE(uploader_->UploadFile(entry.get(), fileId));
  EXPECT_EQ(uploader_->LastError, u"Invalid certificate");
  // The TLS handshake fails before any HTTP is sent, so the server sees no request and the test
  // needs no sign-in.
  EXPECT_EQ(server_.Requests().size(), 0u);
  // One connection attempt: the batch was not sent again. The server counts
  // a handshake on its own thread, a moment after the client gave up.
  auto handshakes = [this] { return server_.FailedHandshakes() + server_.CompletedHandshakes(); };
  // Polls for up to 100 times 10 ms, one second, until the server has counted the first handshake.
  for (int i = 0; i < 100 && handshakes() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Leaves time for a second attempt to show up; without the pause a retry could be missed and the
  // count of 1 would prove little.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(handshakes(), 1);
  EXPECT_THROW(uploader_->DownloadCollections(), EWinInetRequest);
  // The two paths report differently: UploadFile returns false and sets the text without a full
  // stop, while DownloadCollections throws and its text ends with one.
  EXPECT_EQ(uploader_->LastError, u"Invalid certificate.");
}

INSTANTIATE_TEST_SUITE_P(Certificates, UploadCertificateTest,
                         ::testing::Values(ServerCertificate::WrongName, ServerCertificate::Expired,
                                           ServerCertificate::OtherCa),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the two names with a hyphen are replaced and the third
                           // passes unchanged.
                           return std::string(ServerCertificateName(info.param)) == "wrong-name"
                                      ? std::string("wrongname")
                                  : std::string(ServerCertificateName(info.param)) == "other-ca"
                                      ? std::string("otherca")
                                      : std::string(ServerCertificateName(info.param));
                         });

}  // namespace

namespace {

std::string Gzip(const std::string& text)
{
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // compressBound reckons with the smaller zlib wrapper; the 64 spare bytes cover the gzip one, so
  // a single deflate call with Z_FINISH can complete.
  std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The declaration is a parameter of its own so that a case can vary its quotes. The prefixes d and
// m are bound here, so the output of Entry is well formed only inside this element.
std::string Feed(const std::string& declaration, const std::string& entries)
{
  return declaration +
         "<feed xmlns=\"http://www.w3.org/2005/Atom\" "
         "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
         "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">" +
         entries + "</feed>";
}

std::string Entry(const std::string& properties)
{
  return "<entry><content type=\"application/xml\"><m:properties>" + properties + "</m:properties></content></entry>";
}

TEST_F(UploadServiceTest, FeedsAsTheServiceMightSendThem)
{
  SignIn();
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const std::string two = Entry("<d:Id>A</d:Id><d:Name>Route</d:Name>") + Entry("<d:Id>B</d:Id><d:Name>ROUTE</d:Name>");
  const struct {
    const char* Case;
    HttpResponse Answer;
    std::vector<std::pair<std::string, std::string>> Collections;  // name, id
  } cases[] = {
      {"empty feed", {200, "OK", {}, Feed(decl, ""), true}, {}},
      {"no body", {200, "OK", {}, "", true}, {}},
      {"not xml", {200, "OK", {}, "Service Unavailable", true}, {}},
      {"BOM and text before",
       {200, "OK", {}, "\xEF\xBB\xBF" + Feed(decl, two), true},
       {{"Route", "A"}, {"ROUTE", "B"}}},
      {"single-quoted declaration",
       {200, "OK", {}, Feed("<?xml version='1.0' encoding='utf-8'?>", two), true},
       {{"Route", "A"}, {"ROUTE", "B"}}},
      {"missing fields",
       {200, "OK", {}, Feed(decl, Entry("<d:Name>No id</d:Name>") + Entry("<d:Id>C</d:Id>")), true},
       {{"No id", ""}, {"", "C"}}},
      {"no Content-Length", {200, "OK", {}, Feed(decl, two), false}, {}},
      {"gzip",
       {200, "OK", {{"Content-Encoding", "gzip"}}, Gzip(Feed(decl, two)), true},
       {{"Route", "A"}, {"ROUTE", "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // A marker entry shows whether the answer replaced the list or left it alone.
    uploader_->Collections = {{"stale", "S"}};
    server_.Answer(c.Answer);
    // True is expected in every case, even for answers that are not a feed, so the result does not
    // say that the list is fresh.
    EXPECT_TRUE(uploader_->DownloadCollections());
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& collection : uploader_->Collections)
      got.emplace_back(collection.Name, collection.Id);
    // An answer that carries no feed leaves the list as it was.
    auto expected = c.Collections;
    // An empty feed still contains "<feed", so it must clear the list; a feed without
    // Content-Length counts as none, so "stale" stays. The gzip body is compressed and need not
    // contain that text, which is why the next condition exempts answers with headers.
    bool feed = c.Answer.sendContentLength && c.Answer.body.find("<feed") != std::string::npos;
    if (!feed && c.Answer.headers.empty())
      expected = {{"stale", "S"}};
    EXPECT_EQ(got, expected);
  }
  // Case twins are both listed; the look-up takes the first.
  std::string id;
  EXPECT_TRUE(uploader_->FindCollectionId("route", id));
  EXPECT_EQ(id, "A");
}

}  // namespace
