// The new-version check against a loopback HTTPS version service with an
// authority of the test's own: the once-a-day rule, the request and its
// limits, what the user is asked and what Yes opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KivraConfig/BugReportPage.h"
#include "KivraConfig/NewVersionCheck.h"
#include "mfc/CWinApp.h"
#include "mfc/CWinThread.h"
#include "net/TestCertificates.h"
#include "net/TestHttpsServer.h"
#include "win/TempMachine.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/sysinfo.h"
#include "win/systemfacts.h"
#include "win/uilanguage.h"
#include "win/wininet.h"

namespace {

using net::testing::HttpResponse;
using net::testing::ServerCertificate;
using net::testing::TestCertificates;
using net::testing::TestHttpsServer;

// The one application object is shared by the tests of this process. Its profile values land in
// the registry hive that is current at the time, so nothing stored by one test reaches another as
// long as SetUp has switched the hive first.
CWinApp& App()
{
  static CWinApp app(u"KivraConfig");
  // The initializer of a static runs once, so the registry key is set before the first caller gets
  // the object and is not set again.
  static bool named = [] {
    app.SetRegistryKey(u"Quendor");
    return true;
  }();
  (void)named;
  return app;
}

class NewVersionCheckTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::SetRegistryHive(machine.Root() / "registry.hive");
    certificates = std::make_unique<TestCertificates>(machine.Root() / "pki");
    // The Good certificate is signed by this test's own authority. The check accepts it only
    // because that authority is trusted here, for the whole process.
    WinInetSetTrustedCaFile(certificates->CaFile().string().c_str());
  }
  void TearDown() override
  {
    // Both settings outlive the fixture unless they are cleared, and they refer to files made for
    // this test's machine only.
    WinInetSetTrustedCaFile(nullptr);
    win::SetRegistryHive({});
  }

  std::unique_ptr<TestHttpsServer> Server(ServerCertificate which = ServerCertificate::Good)
  {
    return std::make_unique<TestHttpsServer>(certificates->CertificateFile(which), certificates->KeyFile(which));
  }
  static std::string Base(const TestHttpsServer& server)
  {
    // Each server has its own port, so the address must be built again for each new server.
    return "https://localhost:" + std::to_string(server.Port()) + "/_service/get-last-product-version.php";
  }
  static HttpResponse Reply(const std::string& body, int status = 200)
  {
    HttpResponse r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Not Found";
    r.body = body;
    return r;
  }

  // One check run on this thread; the questions asked and addresses opened.
  struct Outcome {
    std::vector<std::string> questions;
    std::vector<std::string> opened;
  };
  // Runs the check to its end on the calling thread, so the callbacks may write to the local
  // outcome by reference. The clock is fixed: a check that succeeds stores exactly the given time.
  Outcome Check(const std::string& address, const std::string& ownVersion, int64_t now = 1'000'000)
  {
    Outcome outcome;
    KivraConfig::VersionCheckContext context;
    context.app = &App();
    context.serviceAddress = address;
    context.ownVersion = ownVersion;
    context.ask = [&](HWND, const std::string& q) {
      outcome.questions.push_back(q);
      // Stands for the answer Yes, which makes an offered address go on to the open callback.
      return true;
    };
    context.open = [&](const std::string& a) { outcome.opened.push_back(a); };
    context.now = [now] { return now; };
    KivraConfig::runVersionCheck(context);
    return outcome;
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "versioncheck"};
  std::unique_ptr<TestCertificates> certificates;
};

TEST_F(NewVersionCheckTest, RequestCarriesTheQueryAndAgentAndOffersAnHttpsDownload)
{
  auto server = Server();
  // The reply mixes CRLF and LF line ends. The address must come out without its line end, as the
  // exact comparisons below show.
  server->Answer(Reply("lastversion=2.0\r\nlastversiondownloadurl=https://example.test/kivra-2.0.exe\n"));
  Outcome outcome = Check(Base(*server), "1.5");
  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The check appends the query itself; the service address passed in ends at the path.
  EXPECT_EQ(requests[0].target, "/_service/get-last-product-version.php?protocolversion=1.0&product=kivra");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Quendor Version Checker");
  ASSERT_EQ(outcome.questions.size(), 1u);
  EXPECT_EQ(outcome.questions[0],
            "Newer version is available. Would you like to download it now?\n\n"
            "https://example.test/kivra-2.0.exe");
  EXPECT_EQ(outcome.opened, std::vector<std::string>{"https://example.test/kivra-2.0.exe"});
  EXPECT_EQ(KivraConfig::lastVersionCheck(App()), 1'000'000);
}

TEST_F(NewVersionCheckTest, RepliesThatOfferNothing)
{
  struct Case {
    const char* body;
    const char* own;
  };
  // Each row misses one condition for an offer. Version 1.9 is not newer than 1.10 because the
  // parts compare as numbers, 9 below 10, although plain text order would put 1.9 last. A newer
  // version without an https address gives no question either.
  const Case cases[] = {
      {"lastversion = 2.0\nlastversiondownloadurl=https://example.test/k.exe", "1.0"},  // key "lastversion "
      {"lastversion=1.9\nlastversiondownloadurl=https://example.test/k.exe", "1.10"},
      {"lastversion=2.0a\nlastversiondownloadurl=https://example.test/k.exe", "2.0b"},
      // Never a path, a program or another scheme.
      {"lastversion=2.0\nlastversiondownloadurl=C:\\Windows\\System32\\calc.exe", "1.0"},
      {"lastversion=2.0\nlastversiondownloadurl=http://example.test/k.exe", "1.0"},
      {"lastversion=2.0\nlastversiondownloadurl=file:///C:/k.exe", "1.0"},
      {"lastversion=2.0", "1.0"},
      {"lastversion=2.0\nlastversiondownloadurl=https://example.test/k.exe", ""},  // no own version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto server = Server();
    server->Answer(Reply(c.body));
    Outcome outcome = Check(Base(*server), c.own);
    EXPECT_TRUE(outcome.questions.empty());
    EXPECT_TRUE(outcome.opened.empty());
  }
}

// Failed checks store no time, so they are retried next time.
TEST_F(NewVersionCheckTest, FailuresStoreNoTime)
{
  // A known old time makes a wrong store visible: it would read 1000000 instead of 5.
  KivraConfig::storeVersionCheck(App(), 5);
  struct Case {
    const char* what;
    ServerCertificate certificate;
    HttpResponse reply;
    bool httpAddress;
  };
  // None of these replies names a download address, so no question would be asked even if the
  // check succeeded. The stored time is what tells a failure apart. The long reply has 16 bytes in
  // its first line and 65536 after it, 65552 in all.
  const Case cases[] = {
      {"status 404", ServerCertificate::Good, Reply("lastversion=9.0", 404), false},
      {"certificate of another authority", ServerCertificate::OtherCa, Reply("lastversion=9.0"), false},
      {"certificate for another name", ServerCertificate::WrongName, Reply("lastversion=9.0"), false},
      {"a reply over 64 KiB", ServerCertificate::Good, Reply("lastversion=9.0\n" + std::string(64 * 1024, 'x')), false},
      {"a service address without https", ServerCertificate::Good, Reply("lastversion=9.0"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = Server(c.certificate);
    server->Answer(c.reply);
    std::string address = Base(*server);
    // Only the five letters of the scheme are exchanged. Host, port and path still lead to the
    // running server, so the refusal comes from the scheme and not from a wrong address.
    if (c.httpAddress)
      address.replace(0, 5, "http");
    Outcome outcome = Check(address, "1.0");
    EXPECT_TRUE(outcome.questions.empty());
    EXPECT_EQ(KivraConfig::lastVersionCheck(App()), 5);
  }
  // Exactly 64 KiB is read.
  auto server = Server();
  // The first line takes 16 bytes and the filler 65520, together 65536: the limit itself is still
  // allowed.
  server->Answer(Reply("lastversion=1.0\n" + std::string(64 * 1024 - 16, 'x')));
  // 77 is only 72 seconds after the stored 5 and the check still runs. The once-a-day rule belongs
  // to startVersionCheck; runVersionCheck does not apply it.
  Check(Base(*server), "1.0", 77);
  EXPECT_EQ(KivraConfig::lastVersionCheck(App()), 77);
}

TEST_F(NewVersionCheckTest, AtMostOnceADayAndOneThread)
{
  auto server = Server();
  server->SetHandler([](const net::testing::HttpRequest&) { return Reply("lastversion=1.0"); });
  struct Case {
    int64_t sinceLast;
    bool starts;
  };
  // A day has 86400 seconds. Exactly one day is still too early; one second more starts the check.
  for (const Case& c : {Case{86400, false}, Case{86401, true}}) {
    SCOPED_TRACE(c.sinceLast);
    // Stored anew in each round, so that the distance to now is exactly the row's value.
    KivraConfig::storeVersionCheck(App(), 1'000'000);
    auto context = std::make_unique<KivraConfig::VersionCheckContext>();
    context->app = &App();
    context->serviceAddress = Base(*server);
    context->ownVersion = "1.0";
    const int64_t now = 1'000'000 + c.sinceLast;
    context->now = [now] { return now; };
    // Stays null when nothing is started, and otherwise receives the thread object, which the test
    // then has to delete.
    CWinThread* thread = nullptr;
    EXPECT_EQ(KivraConfig::startVersionCheck(std::move(context), thread), c.starts);
    if (!thread)
      continue;
    // The check stores its time on its own thread, so the value may be read only after that thread
    // has ended. The wait gives up after 60 seconds.
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(KivraConfig::lastVersionCheck(App()), now);
    // A second start while a thread object is kept does nothing.
    auto again = std::make_unique<KivraConfig::VersionCheckContext>();
    again->app = &App();
    EXPECT_FALSE(KivraConfig::startVersionCheck(std::move(again), thread));
    // The object must survive the end of its thread, or the wait above and this delete would use
    // freed memory. It therefore must not delete itself at the end, as MFC threads do by default.
    delete thread;
  }
  // A stored value of another size counts as never checked.
  const BYTE four[4] = {1, 2, 3, 4};
  // Overwrites the value that lastVersionCheck reads. The bytes are not zero, so the 0 expected
  // next comes from refusing the size and not from the content.
  App().WriteProfileBinary(u"State", u"LastVersionCheck", four, 4);
  EXPECT_EQ(KivraConfig::lastVersionCheck(App()), 0);
}

TEST_F(NewVersionCheckTest, AClosedDialogIsNoOwnerAnyMore)
{
  // No such window exists. The handle is only a recognizable number that must arrive at the ask
  // callback unchanged.
  auto owner = std::make_shared<KivraConfig::VersionCheckOwner>(reinterpret_cast<HWND>(0x1234));
  auto server = Server();
  server->SetHandler([](const net::testing::HttpRequest&) {
    return Reply("lastversion=3.0\nlastversiondownloadurl=https://example.test/k.exe");
  });
  std::vector<HWND> owners;
  // The attached round comes first because detach is not undone here.
  for (bool closed : {false, true}) {
    if (closed)
      owner->detach();
    KivraConfig::VersionCheckContext context;
    context.app = &App();
    context.serviceAddress = Base(*server);
    context.ownVersion = "1.0";
    context.owner = owner;
    context.ask = [&](HWND w, const std::string&) {
      owners.push_back(w);
      // Stands for the answer No, after which open must not be called.
      return false;
    };
    context.open = [](const std::string&) { ADD_FAILURE() << "No opens nothing"; };
    KivraConfig::runVersionCheck(context);
  }
  // A detached owner does not suppress the question; it is asked with a null window instead.
  EXPECT_EQ(owners, (std::vector<HWND>{reinterpret_cast<HWND>(0x1234), nullptr}));
}

}  // namespace

namespace {

TEST(BugReportPageTest, LanguageAndSystemPickPageAndTag)
{
  struct Case {
    DWORD major, minor;
    BYTE productType;
    LANGID systemDefault;
    std::vector<LANGID> preferred;
    const char* address;
  };
  const char* base = "https://maker.test/";
  // The os tag appears only for the systems named by the rows. Version 6.1 as a server and the
  // workstation version 6.2 get an address without any tag rather than that of a neighbouring
  // system. 0x0409 is US English and 0x0419 Russian.
  const Case cases[] = {
      {6,
       1,
       VER_NT_WORKSTATION,
       0x0409,
       {0x0409},
       "https://maker.test/report-a-bug-en.php?product=kivra&version=1.2&os=win7-64"},
      {6,
       0,
       VER_NT_WORKSTATION,
       0x0409,
       {0x0409},
       "https://maker.test/report-a-bug-en.php?product=kivra&version=1.2&os=vista-64"},
      {6, 1, VER_NT_SERVER, 0x0409, {0x0409}, "https://maker.test/report-a-bug-en.php?product=kivra&version=1.2"},
      {6, 2, VER_NT_WORKSTATION, 0x0409, {0x0409}, "https://maker.test/report-a-bug-en.php?product=kivra&version=1.2"},
      {5,
       1,
       VER_NT_WORKSTATION,
       0x0419,
       {0x0419},
       "https://maker.test/report-a-bug-ru.php?product=kivra&version=1.2&os=xp"},
      // A Russian second preferred language counts from Vista on only.
      {6,
       1,
       VER_NT_WORKSTATION,
       0x0409,
       {0x0409, 0x0419},
       "https://maker.test/report-a-bug-ru.php?product=kivra&version=1.2&os=win7-64"},
      {5,
       1,
       VER_NT_WORKSTATION,
       0x0409,
       {0x0409, 0x0419},
       "https://maker.test/report-a-bug-en.php?product=kivra&version=1.2&os=xp"},
  };
  for (const Case& c : cases) {
    win::OsVersion v;
    v.major = c.major;
    v.minor = c.minor;
    v.build = 1;
    // The version, product type and languages are process-wide replacements and must be in place
    // before bugReportPage is called.
    win::SetOsVersion(v);
    win::SetOsProductType(c.productType);
    win::SetUiLanguages(c.systemDefault, c.preferred);
    EXPECT_EQ(KivraConfig::bugReportPage(base, "1.2"), c.address);
  }
  // Without these two calls later tests would run on the last row's system. The loop uses EXPECT,
  // not ASSERT, so a failed row still gets here.
  win::ClearOsVersion();
  win::ClearUiLanguages();
}

}  // namespace
