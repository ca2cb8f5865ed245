/*
 * Runs TAuthenticationProvider against a local HTTPS server backed by a fake authentication
 * service, and checks what is sent, how answers are judged and what is cached or stored. The
 * fixture holds the test world, the service with one known user, the server and a scripted
 * credentials dialog. server_.Answer replaces the service's reply for one request; later requests
 * reach the service again. Providers made in one test share the registry and the key file, but
 * each has its own cookies and credential cache. In these tests LoginWithStoredCredentials gives 1
 * for a sign-in, 2 for a cancelled dialog and 0 for other failures.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CloudTestWorld.h"
#include "cloud/Authenticationprovider.h"
#include "cloud/Cryptutils.h"
#include "cloud/TCloudSettings.h"
#include "net/FakeAuthenticationService.h"
#include "net/TestHttpsServer.h"
#include "stdsoap2.h"
#include "vcl/Registry.h"

using net::testing::FakeAuthenticationService;
using net::testing::HttpRequest;
using net::testing::HttpResponse;
using net::testing::ServerCertificate;
using net::testing::TestHttpsServer;

namespace {

const char kUser[] = "ada@example.invalid";
const char kPassword[] = "fixture-pass-1";
const char16_t kStateKey[] = u"\\Software\\Quendor\\Lumivex\\State";
const char kNs[] = "http://asp.net/ApplicationServices/v200";

// Wraps the given children in a LoginResponse of the service's namespace, so that the cases below
// differ only in what stands inside it.
std::string LoginAnswer(const std::string& children)
{
  return std::string("<LoginResponse xmlns=\"") + kNs + "\">" + children + "</LoginResponse>";
}

// Base of the tests that need a working server. The constructor registers the one accepted user
// and routes requests to the fake service; a derived fixture could pass another certificate.
class ProviderTest : public ::testing::Test {
protected:
  explicit ProviderTest(ServerCertificate certificate = ServerCertificate::Good)
      : server_(world_.Certificates().CertificateFile(certificate), world_.Certificates().KeyFile(certificate))
  {
    service_.AddUser(kUser, kPassword);
    server_.SetHandler([this](const HttpRequest& r) { return service_.Handle(r); });
  }

  // Gives a provider with an empty cache and no cookies, aimed at the fixture's server. Making a
  // second one in a test shows what survives in the registry alone.
  std::unique_ptr<TAuthenticationProvider> NewProvider()
  {
    return std::make_unique<TAuthenticationProvider>("localhost", server_.Port());
  }

  // A dialog that answers from a script: {result, user, password, remember}.
  struct Answer {
    int result;
    std::string user;
    std::string password;
    bool remember = false;
  };
  // Replaces the script and binds the dialog to the given provider. The script and prompts_ belong
  // to the fixture, not to the provider, and prompts_ is not reset, so later expectations are
  // running totals. Once the script is used up, each further prompt returns 2, the cancel result.
  void Prompts(TAuthenticationProvider& p, std::deque<Answer> answers)
  {
    answers_ = std::move(answers);
    p.OnCredentialsNeeded = [this](std::string& user, std::string& password, bool& remember) {
      ++prompts_;
      // The dialog must be handed blank fields: neither a refused entry nor a stored one is
      // offered again.
      EXPECT_TRUE(user.empty() && password.empty());
      if (answers_.empty())
        return 2;
      Answer a = answers_.front();
      answers_.pop_front();
      user = a.user;
      password = a.password;
      remember = a.remember;
      return a.result;
    };
  }

  bool StoredValue(const char16_t* name)
  {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The false argument keeps OpenKey from creating the key, so a missing key just counts as "not
    // stored" and the check leaves the registry as it was.
    bool found = registry.OpenKey(kStateKey, false) && registry.ValueExists(name);
    registry.CloseKey();
    return found;
  }

  // The order of these members matters. server_ needs the certificates of world_ when it is built,
  // and it is destroyed before service_, which its handler calls through this.
  CloudTestWorld world_;
  FakeAuthenticationService service_;
  TestHttpsServer server_;
  std::deque<Answer> answers_;
  int prompts_ = 0;
};

// Only the address text is checked, no connection is made. 443 is the default port of https and is
// left out; 8443 has to appear.
TEST(ProviderEndpoint, PortOnlyWhenNot443)
{
  CloudTestWorld world;
  EXPECT_EQ(TAuthenticationProvider("cloud.example.invalid", 443).GetEndpoint(),
            "https://cloud.example.invalid/Services/Authentication.svc");
  EXPECT_EQ(TAuthenticationProvider("cloud.example.invalid", 8443).GetEndpoint(),
            "https://cloud.example.invalid:8443/Services/Authentication.svc");
}

TEST_F(ProviderTest, LoginRequestCarriesOnlyNameAndPasswordWithTheBindingsHeaders)
{
  auto provider = NewProvider();
  EXPECT_TRUE(provider->Login(kUser, kPassword, false));
  EXPECT_EQ(provider->GetLastError(), "Success");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/Services/Authentication.svc");
  EXPECT_EQ(r.Header("User-Agent"), "Lumivex Desktop/2.9");
  EXPECT_EQ(r.Header("SOAPAction"), "\"http://asp.net/ApplicationServices/v200/AuthenticationService/Login\"");
  EXPECT_NE(r.Header("Content-Type").find("text/xml"), std::string::npos);
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
  // Every prefix of the namespace table is declared, in the table's order.
  const char* prefixes[] = {"xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"",
                            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"",
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
                            "xmlns:ns2=\"http://schemas.microsoft.com/2003/10/Serialization/\"",
                            "xmlns:ns1=\"http://asp.net/ApplicationServices/v200\""};
  // The first prefix must come after position 0, which holds since the envelope's opening text
  // precedes it. Each find starts at the beginning of the body, so the rising positions prove the
  // order of the declarations.
  size_t at = 0;
  for (const char* p : prefixes) {
    size_t found = r.body.find(p);
    ASSERT_NE(found, std::string::npos) << p;
    EXPECT_GT(found, at) << p;
    at = found;
  }
  EXPECT_EQ(r.body.find("SOAP-ENV:Header"), std::string::npos);
  EXPECT_EQ(r.body.find("encodingStyle"), std::string::npos);
  EXPECT_NE(r.body.find("<ns1:username>ada@example.invalid</ns1:username>"), std::string::npos);
  EXPECT_TRUE(r.body.find(std::string("<ns1:password>") + kPassword + "</ns1:password>") != std::string::npos);
  // Both are optional members of the Login element. A null pointer is left out on writing, so
  // their absence shows that the provider does not set them, not even to false.
  EXPECT_EQ(r.body.find("customCredential"), std::string::npos);
  EXPECT_EQ(r.body.find("isPersistent"), std::string::npos);
  EXPECT_EQ(r.body.find("xsi:type"), std::string::npos);
  EXPECT_NE(r.body.find("\n"), std::string::npos) << "indented output";
}

// An empty string is not a null pointer: the element must still be written. The pattern takes both
// spellings of an empty element, <ns1:username/> and <ns1:username></ns1:username>.
TEST_F(ProviderTest, EmptyNameAndPasswordAreSentAsEmptyElements)
{
  auto provider = NewProvider();
  EXPECT_FALSE(provider->Login("", "", false));
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  for (const char* name : {"username", "password"})
    EXPECT_TRUE(
        std::regex_search(requests[0].body, std::regex(std::string("<ns1:") + name + "(/>|></ns1:" + name + ">)")))
        << name;
}

TEST_F(ProviderTest, LogoutSendsTheEmptyRequestWithTheSessionCookie)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, false));
  // The open session is counted first, so that the 0 after Logout can only come from the cookie
  // that the request carried.
  EXPECT_EQ(service_.OpenSessions(), 1u);
  provider->SetLoggedIn(true);
  EXPECT_TRUE(provider->Logout());
  EXPECT_EQ(provider->GetLastError(), "Success");
  EXPECT_EQ(service_.OpenSessions(), 0u) << "the Logout request named the session";
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const HttpRequest& r = requests[1];
  EXPECT_EQ(r.Header("SOAPAction"), "\"http://asp.net/ApplicationServices/v200/AuthenticationService/Logout\"");
  // White space is allowed between the tags because the engine indents its output.
  EXPECT_TRUE(std::regex_search(r.body, std::regex("<ns1:Logout(/>|>\\s*</ns1:Logout>)")));
  EXPECT_NE(r.Header("Cookie").find(".DOTNETNUKE="), std::string::npos);
}

// Builds attributes with distinct names, since XML forbids the same name twice on an element. A
// count of 2 gives a0 and a1, each with an empty value and a leading space.
std::string ManyAttributes(int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text += " a" + std::to_string(i) + "=\"\"";
  return text;
}

// One reply and what Login must make of it: Accepted returns true, Rejected returns false, Raises
// throws EAuthentication. An empty errorContains is found in any text, so such a case checks only
// that an error is raised.
struct AnswerCase {
  const char* name;
  HttpResponse response;
  enum { Accepted, Rejected, Raises } outcome;
  const char* errorContains;  // for Raises
};

std::vector<AnswerCase> AnswerCases()
{
  auto soap = [](const std::string& body) { return FakeAuthenticationService::SoapAnswer(body); };
  // Builds the envelope by hand because these cases need a Header block, where mustUnderstand and
  // actor are placed.
  auto envelope = [](const std::string& header, const std::string& body) {
    HttpResponse r;
    r.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
    r.body = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>" + header +
             "</s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
    return r;
  };
  const std::string accepted = LoginAnswer("<LoginResult>true</LoginResult>");
  // A SOAP 1.2 fault has another namespace and carries its text in Reason/Text instead of
  // faultstring; the provider must report that text as well.
  HttpResponse soap12;
  soap12.status = 500;
  soap12.reason = "Internal Server Error";
  soap12.headers.emplace_back("Content-Type", "application/soap+xml; charset=utf-8");
  soap12.body =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
      "<env:Code><env:Value>env:Receiver</env:Value></env:Code>"
      "<env:Reason><env:Text xml:lang=\"en\">Service closed for maintenance</env:Text></env:Reason>"
      "</env:Fault></env:Body></env:Envelope>";
  // An error status with a page that is no SOAP at all: the status code is the only thing left to
  // report.
  HttpResponse plain500{500, "Internal Server Error", {{"Content-Type", "text/html"}}, "<html>oops</html>", true};
  // The cases fix these rules. Of two LoginResult elements the first counts, and unknown children
  // are skipped. A nil, missing or empty result is a refusal, not an error. Text other than true,
  // false, 1 or 0 raises, and so does an xsi:type that is not boolean. A header marked
  // mustUnderstand raises unless it is addressed to another actor.
  return {
      {"accepted", soap(accepted), AnswerCase::Accepted, ""},
      {"rejected", soap(LoginAnswer("<LoginResult>false</LoginResult>")), AnswerCase::Rejected, ""},
      {"nil result",
       soap(LoginAnswer("<LoginResult xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>")),
       AnswerCase::Rejected, ""},
      {"missing result", soap(LoginAnswer("")), AnswerCase::Rejected, ""},
      {"doubled, first false", soap(LoginAnswer("<LoginResult>false</LoginResult><LoginResult>true</LoginResult>")),
       AnswerCase::Rejected, ""},
      {"doubled, first true", soap(LoginAnswer("<LoginResult>true</LoginResult><LoginResult>false</LoginResult>")),
       AnswerCase::Accepted, ""},
      {"unknown children first",
       soap(LoginAnswer("<Extra xmlns=\"urn:other\"><Deep>1</Deep></Extra><Note>x</Note><LoginResult>1</LoginResult>")),
       AnswerCase::Accepted, ""},
      {"SOAP 1.1 fault",
       FakeAuthenticationService::SoapAnswer("<s:Fault><faultcode>s:Server</faultcode><faultstring>Directory is "
                                             "offline</faultstring><detail><Why>disk</Why></detail></s:Fault>",
                                             500, "Internal Server Error"),
       AnswerCase::Raises, "Directory is offline"},
      {"SOAP 1.2 fault", soap12, AnswerCase::Raises, "Service closed for maintenance"},
      {"mustUnderstand true", envelope("<x:Session xmlns:x=\"urn:x\" s:mustUnderstand=\"1\">a</x:Session>", accepted),
       AnswerCase::Raises, "must be understood"},
      {"mustUnderstand false", envelope("<x:Session xmlns:x=\"urn:x\" s:mustUnderstand=\"0\">a</x:Session>", accepted),
       AnswerCase::Accepted, ""},
      {"mustUnderstand for another actor",
       envelope("<x:Session xmlns:x=\"urn:x\" s:mustUnderstand=\"1\" s:actor=\"http://example.invalid/other\">a"
                "</x:Session>",
                accepted),
       AnswerCase::Accepted, ""},
      {"HTTP 500 without a fault", plain500, AnswerCase::Raises, "500"},
      {"boolean not a boolean", soap(LoginAnswer("<LoginResult>yes</LoginResult>")), AnswerCase::Raises, ""},
      {"boolean in capitals", soap(LoginAnswer("<LoginResult>TRUE</LoginResult>")), AnswerCase::Raises, ""},
      {"boolean 2", soap(LoginAnswer("<LoginResult>2</LoginResult>")), AnswerCase::Raises, ""},
      {"empty result element", soap(LoginAnswer("<LoginResult/>")), AnswerCase::Rejected, ""},
      {"empty result with an end tag", soap(LoginAnswer("<LoginResult></LoginResult>")), AnswerCase::Rejected, ""},
      {"result typed as an int",
       soap(LoginAnswer("<LoginResult xsi:type=\"xsd:int\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">1</LoginResult>")),
       AnswerCase::Raises, ""},
      {"result typed boolean under another prefix",
       soap(LoginAnswer("<LoginResult i:type=\"q:boolean\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:q=\"http://www.w3.org/2001/XMLSchema\">true</LoginResult>")),
       AnswerCase::Accepted, ""},
      {"answer of another operation", soap(std::string("<LogoutResponse xmlns=\"") + kNs + "\"/>"), AnswerCase::Raises,
       ""},
      // Half a million attributes on the result: once minutes of parsing
      // after the password went out, then an acceptance.
      {"answer far larger than any of the service's",
       soap(LoginAnswer("<LoginResult" + ManyAttributes(500000) + ">true</LoginResult>")), AnswerCase::Raises, ""},
  };
}

TEST_F(ProviderTest, AnswersOfTheService)
{
  for (const AnswerCase& c : AnswerCases()) {
    SCOPED_TRACE(c.name);
    // A new provider for each case, so that no cookie or error text of the case before can
    // influence it.
    auto provider = NewProvider();
    server_.Answer(c.response);
    switch (c.outcome) {
    case AnswerCase::Accepted:
      EXPECT_TRUE(provider->Login(kUser, kPassword, false));
      EXPECT_EQ(provider->GetLastError(), "Success");
      break;
    case AnswerCase::Rejected:
      EXPECT_FALSE(provider->Login(kUser, kPassword, false));
      // A refusal is a completed exchange, so the last error reads "Success" although Login
      // returned false. Callers have to go by the return value.
      EXPECT_EQ(provider->GetLastError(), "Success");
      // The prepared reply was used up by the first Login and has to be set again for the second,
      // which asks to remember the credentials.
      server_.Answer(c.response);
      EXPECT_FALSE(provider->Login(kUser, kPassword, true));
      EXPECT_FALSE(StoredValue(u"Password")) << "a refusal is never stored";
      break;
    case AnswerCase::Raises:
      // Written as try and catch, not EXPECT_THROW, because the message is compared: the exception
      // and GetLastError must carry the same text.
      try {
        provider->Login(kUser, kPassword, false);
        ADD_FAILURE() << "no EAuthentication";
      } catch (const EAuthentication& e) {
        EXPECT_EQ(e.Message.ToUtf8(), provider->GetLastError());
        EXPECT_NE(provider->GetLastError().find(c.errorContains), std::string::npos) << provider->GetLastError();
        EXPECT_NE(provider->GetLastError(), "Success");
      }
      break;
    }
  }
}

TEST(ProviderOffline, AServerThatCannotBeReachedIsToldInWordsWithWhatToDo)
{
  CloudTestWorld world;
  // A port nobody listens on: the address of a server that is not there.
  int port = 0;
  {
    // Takes a port that is free and gives it up at the end of the block, so the number is valid
    // but nothing listens on it.
    TestHttpsServer gone(world.Certificates().CertificateFile(ServerCertificate::Good),
                         world.Certificates().KeyFile(ServerCertificate::Good));
    port = gone.Port();
  }
  TAuthenticationProvider provider("localhost", port);
  EXPECT_THROW(provider.Login(kUser, kPassword, false), EAuthentication);
  const std::string text = provider.GetLastError();
  EXPECT_NE(text.find("cannot be reached"), std::string::npos) << text;
  EXPECT_NE(text.find("Check the network connection"), std::string::npos) << text;
  // No engine report: no fault codes, no function names.
  for (const char* raw : {"SOAP", "[no subcode]", "tcp_connect", "Detail:"})
    EXPECT_EQ(text.find(raw), std::string::npos) << raw << " in " << text;
}

// With no server address set there is nobody to ask: no sign-in dialog,
// and the text says what is missing instead of blaming the network.
TEST(ProviderOffline, NoServerSetIsToldAsSuchWithoutAskingForCredentials)
{
  CloudTestWorld world;
  // An address of blanks alone must be treated like no address.
  for (const char* address : {"", "  "}) {
    SCOPED_TRACE(std::string("'") + address + "'");
    TAuthenticationProvider provider(address, 443);
    int asked = 0;
    provider.OnCredentialsNeeded = [&](std::string&, std::string&, bool&) {
      ++asked;
      return 2;
    };
    // The result is 0 and not 2: the handler would return 2, so 0 together with asked == 0 shows
    // that it was never called.
    EXPECT_EQ(provider.LoginWithStoredCredentials(true), 0);
    EXPECT_EQ(asked, 0);
    const std::string text = provider.GetLastError();
    EXPECT_NE(text.find("No cloud server is set"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot be reached"), std::string::npos) << text;
    // Login called directly must refuse for the same reason and leave the same text, so the check
    // does not depend on the way in.
    EXPECT_THROW(provider.Login(kUser, kPassword, false), EAuthentication);
    EXPECT_EQ(provider.GetLastError(), text);
  }
}

// The fault quotes the password back. It has to be replaced by *** before the text is kept, while
// the rest of the server's message stays readable.
TEST_F(ProviderTest, PasswordEchoedByAFaultIsBlanked)
{
  auto provider = NewProvider();
  server_.Answer(FakeAuthenticationService::SoapAnswer(
      std::string("<s:Fault><faultcode>s:Client</faultcode><faultstring>bad password ") + kPassword +
          "</faultstring></s:Fault>",
      500, "Internal Server Error"));
  EXPECT_THROW(provider->Login(kUser, kPassword, false), EAuthentication);
  EXPECT_EQ(provider->GetLastError().find(kPassword), std::string::npos);
  EXPECT_NE(provider->GetLastError().find("bad password ***"), std::string::npos);
}

// Takes the certificate as the test parameter. It does not build on ProviderTest, so the test body
// sets up its own world, service and server.
class BadCertificateTest : public ::testing::TestWithParam<ServerCertificate> {};

// The service would accept these credentials, so nothing but the certificate can make Login fail.
// The empty request list shows that the name and password did not leave the client.
TEST_P(BadCertificateTest, FailsBeforeCredentialsGoOut)
{
  CloudTestWorld world;
  TestHttpsServer server(world.Certificates().CertificateFile(GetParam()), world.Certificates().KeyFile(GetParam()));
  FakeAuthenticationService service;
  service.AddUser(kUser, kPassword);
  server.SetHandler([&](const HttpRequest& r) { return service.Handle(r); });
  TAuthenticationProvider provider("localhost", server.Port());
  EXPECT_THROW(provider.Login(kUser, kPassword, false), EAuthentication);
  // The engine checks the host name once the handshake is done, so the server
  // may see a handshake; it never sees a request.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(provider.GetLastError().empty());
  EXPECT_EQ(provider.GetLastError().find(kPassword), std::string::npos);
  EXPECT_EQ(provider.FindSessionCookie(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Certificates, BadCertificateTest,
                         ::testing::Values(ServerCertificate::WrongName, ServerCertificate::Expired,
                                           ServerCertificate::OtherCa),
                         [](const auto& info) {
                           std::string n = net::testing::ServerCertificateName(info.param);
                           // Names of parameterized tests may hold only letters, digits and
                           // underscores, so the hyphens are taken out.
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

TEST_F(ProviderTest, NoTrustedAuthorityMeansTheSystemStoreWhichRefusesTheTestAuthority)
{
  // Has to come before NewProvider, because the provider takes up the authority file while it is
  // constructed.
  world_.TrustFile(u"");
  auto provider = NewProvider();
  EXPECT_THROW(provider->Login(kUser, kPassword, false), EAuthentication);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(ProviderTrust, AnAuthorityFileThatCannotBeReadIsATlsSetUpError)
{
  CloudTestWorld world;
  world.TrustFile(u"C:\\pki\\missing.pem");
  try {
    // The constructor itself throws, so there is no provider to ask for GetLastError and the
    // message is read from the exception.
    TAuthenticationProvider provider("localhost", 443);
    ADD_FAILURE() << "constructed";
  } catch (const EAuthentication& e) {
    EXPECT_EQ(e.Message, u"SSL/TLS error.");
  }
}

// Makes an accepting answer that sets the given cookies. A cookie that names no path gets the root
// path, so that the result does not hang on a default taken from the request's path.
HttpResponse WithCookies(std::vector<std::string> cookies)
{
  HttpResponse r = FakeAuthenticationService::SoapAnswer(LoginAnswer("<LoginResult>true</LoginResult>"));
  for (auto& c : cookies)
    r.headers.emplace_back("Set-Cookie", c.find("path=") == std::string::npos ? c + "; path=/" : c);
  return r;
}

TEST_F(ProviderTest, SessionCookieRules)
{
  // The lengths sit on both sides of the limit: a session value needs more than 100 characters, so
  // 100 fails and 101 passes. A different letter for each length shows which cookie was taken.
  const std::string v100(100, 'a'), v101(101, 'b'), v150(150, 'c'), v120(120, 'd');
  struct Case {
    const char* name;
    std::vector<std::string> cookies;
    std::string expected;  // the Cookie header, empty: none
  };
  // A session cookie has to pass two tests, the exact name with its letter case and the length. In
  // the last case the first cookie is long enough but has another name, so the search must go on
  // to the second.
  const Case cases[] = {
      {"100 characters is not a session", {".DOTNETNUKE=" + v100}, ""},
      {"101 characters is", {".DOTNETNUKE=" + v101}, ".DOTNETNUKE=" + v101},
      {"letter case matters", {".dotnetnuke=" + v150, ".DotNetNuke=" + v150}, ""},
      {"a short one is passed over", {"ASP.NET_SessionId=" + v150, ".DOTNETNUKE=" + v101}, ".DOTNETNUKE=" + v101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto provider = NewProvider();
    EXPECT_TRUE(provider->MakeCookieHeader().empty()) << "no sign-in yet";
    server_.Answer(WithCookies(c.cookies));
    ASSERT_TRUE(provider->Login(kUser, kPassword, false));
    std::string header = provider->MakeCookieHeader();
    // Prints only the length on failure, not the cookie itself.
    EXPECT_TRUE(header == c.expected) << "header of " << header.size() << " characters";
    EXPECT_EQ(provider->FindSessionCookie() != nullptr, !c.expected.empty());
  }
}

TEST_F(ProviderTest, OfTwoQualifyingSessionCookiesTheEarlierInTheEnginesListIsTaken)
{
  auto provider = NewProvider();
  // Two cookies of the name, one bound to the host's domain: the engine keeps both.
  server_.Answer(WithCookies(
      {".DOTNETNUKE=" + std::string(120, 'x'), ".DOTNETNUKE=" + std::string(130, 'y') + "; domain=localhost"}));
  ASSERT_TRUE(provider->Login(kUser, kPassword, false));
  struct soap_cookie* found = provider->FindSessionCookie();
  ASSERT_NE(found, nullptr);
  int laterQualifying = 0;
  // Which of the two stands first in the list is up to the engine, so the test does not expect x
  // or y. It walks on from the cookie found and counts those that would qualify too: 1 if the
  // earlier was taken, 0 if the later was.
  for (struct soap_cookie* c = found->next; c; c = c->next)
    if (std::string(c->name) == ".DOTNETNUKE" && std::strlen(c->value) > 100)
      ++laterQualifying;
  EXPECT_EQ(laterQualifying, 1) << "the other one comes after the one taken";
  EXPECT_TRUE(provider->MakeCookieHeader() == std::string(".DOTNETNUKE=") + found->value);
}

TEST_F(ProviderTest, RememberStoresEncipheredCredentialsAndForgetRemovesThem)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));
  vcl::TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey(kStateKey, false));
  // The name is stored as readable text, only the password is enciphered.
  EXPECT_EQ(registry.ReadString(u"Username").ToUtf8(), kUser);
  EXPECT_EQ(registry.GetDataType(u"Password"), vcl::rdBinary);
  unsigned char stored[100];
  int n = registry.ReadBinaryData(u"Password", stored, sizeof stored);
  // The cipher text is as long as the password, 14 bytes for these 14 characters, so no padding or
  // header is stored with it.
  EXPECT_EQ(n, static_cast<int>(std::strlen(kPassword)));
  std::string storedText(stored, stored + n);
  EXPECT_TRUE(storedText != kPassword) << "not in the clear";
  // Deciphers with the key from the settings folder, which proves that the provider stored the
  // password under that same key.
  std::vector<unsigned char> plain = DecryptBytes({stored, stored + n}, TCloudSettings::CredentialKey());
  EXPECT_TRUE(std::string(plain.begin(), plain.end()) == kPassword);
  // Plants a value named "user" next to the two that Login writes; ForgetCredentials below has to
  // remove all three.
  registry.WriteString(u"user", u"old value");
  registry.CloseKey();

  // A new provider signs in from the registry without asking.
  auto second = NewProvider();
  // With an empty script a prompt would be counted and cancelled, so the result 1 and the
  // unchanged count show that the stored credentials were enough.
  Prompts(*second, {});
  EXPECT_EQ(second->LoginWithStoredCredentials(true), 1);
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(second->GetUserName(), kUser);

  EXPECT_TRUE(second->ForgetCredentials());
  EXPECT_TRUE(second->GetUserName().empty());
  for (const char16_t* name : {u"user", u"Username", u"Password"})
    EXPECT_FALSE(StoredValue(name));
  // Nothing stored any more: the prompt is asked.
  auto third = NewProvider();
  Prompts(*third, {});
  // The value 2 comes from the used-up script: it shows that the dialog was reached, not that the
  // provider failed.
  EXPECT_EQ(third->LoginWithStoredCredentials(true), 2);
  EXPECT_EQ(prompts_, 1);
}

// Storing depends on acceptance: the remember flag alone must not put a mistyped password in the
// registry.
TEST_F(ProviderTest, RejectedCredentialsAreNotStoredEvenWithRemember)
{
  auto provider = NewProvider();
  EXPECT_FALSE(provider->Login(kUser, "wrong", true));
  EXPECT_FALSE(StoredValue(u"Username"));
  EXPECT_FALSE(StoredValue(u"Password"));
}

// This test never chose to remember, so there is nothing stored to delete. ForgetCredentials must
// count that as success and still clear the credentials held in memory.
TEST_F(ProviderTest, ForgetWithoutTheKeyIsTrueAndEmptiesTheCache)
{
  auto provider = NewProvider();
  Prompts(*provider, {{1, kUser, kPassword}});
  ASSERT_EQ(provider->LoginWithStoredCredentials(false), 1);
  EXPECT_EQ(provider->GetUserName(), kUser);
  EXPECT_TRUE(provider->ForgetCredentials());
  EXPECT_TRUE(provider->GetUserName().empty());
  // The cache is gone: step 2 has nothing, the prompt is asked again.
  provider->SetLoggedIn(true);
  // The second prompt finds the script used up and cancels, which gives 2 and a total of two
  // prompts.
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 2);
  EXPECT_EQ(prompts_, 2);
}

TEST_F(ProviderTest, PromptRejectedThenAcceptedCachesTheEnteredCredentials)
{
  auto provider = NewProvider();
  // The first entry is refused and the second accepted. The dialog must therefore come up again
  // after a refusal, within the same call, until it is accepted or cancelled.
  Prompts(*provider, {{1, kUser, "typo"}, {1, kUser, kPassword}});
  EXPECT_EQ(provider->LoginWithStoredCredentials(true), 1);
  EXPECT_EQ(prompts_, 2);
  EXPECT_EQ(provider->GetUserName(), kUser);
  EXPECT_EQ(service_.RejectedLogins(), 1);
  EXPECT_EQ(service_.AcceptedLogins(), 1);
  EXPECT_FALSE(StoredValue(u"Password")) << "remember was not chosen";

  // Logged in: the cached credentials serve without a prompt.
  provider->SetLoggedIn(true);
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 1);
  EXPECT_EQ(prompts_, 2);
  // The cache holds credentials, not a result: using it signs in at the server again, which raises
  // the count from 1 to 2.
  EXPECT_EQ(service_.AcceptedLogins(), 2);

  // Logout clears the flag: the cache is skipped and the prompt is asked.
  EXPECT_TRUE(provider->Logout());
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 2);
  EXPECT_EQ(prompts_, 3);
  // The cache survived Logout: with the flag set again no prompt is needed.
  provider->SetLoggedIn(true);
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 1);
  EXPECT_EQ(prompts_, 3);
}

TEST_F(ProviderTest, CancelReturnsTwoAndKeepsTheCache)
{
  auto provider = NewProvider();
  // The second entry is the user's cancel. It must leave the credentials cached by the first entry
  // in place.
  Prompts(*provider, {{1, kUser, kPassword}, {2, "", ""}});
  ASSERT_EQ(provider->LoginWithStoredCredentials(false), 1);
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 2) << "flag not set: the cache is not used";
  EXPECT_EQ(provider->GetUserName(), kUser);
  // SetLoggedIn(false) while already false keeps the cache.
  provider->SetLoggedIn(false);
  EXPECT_EQ(provider->GetUserName(), kUser);
  // Only the change from true to false empties the cache. Logout is different: it clears the flag
  // but keeps the cached credentials.
  provider->SetLoggedIn(true);
  provider->SetLoggedIn(false);
  EXPECT_TRUE(provider->GetUserName().empty());
}

TEST_F(ProviderTest, FailedExchangeInThePromptEndsWithZeroWithoutAnotherPrompt)
{
  auto provider = NewProvider();
  // The second entry would be accepted, as the failing reply covers one request only. The result 0
  // after a single prompt thus shows that an error ends the dialog loop, unlike a refusal.
  Prompts(*provider, {{1, kUser, kPassword}, {1, kUser, kPassword}});
  server_.Answer(HttpResponse{500, "Internal Server Error", {}, "broken", true});
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 0);
  EXPECT_EQ(prompts_, 1);
  EXPECT_NE(provider->GetLastError(), "Success");
}

// An error while using stored or cached credentials reaches the caller as an exception, whereas
// the same error after a prompt is turned into 0. Callers of LoginWithStoredCredentials must be
// ready for both.
TEST_F(ProviderTest, FailedExchangeWithStoredOrCachedCredentialsRaises)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));
  Prompts(*provider, {});
  server_.Answer(HttpResponse{503, "Service Unavailable", {}, "", true});
  EXPECT_THROW(provider->LoginWithStoredCredentials(true), EAuthentication);
  EXPECT_EQ(prompts_, 0);

  auto cached = NewProvider();
  Prompts(*cached, {{1, kUser, kPassword}});
  // The 503 was used up by the provider above, so this sign-in reaches the service and fills the
  // cache for the second half.
  ASSERT_EQ(cached->LoginWithStoredCredentials(false), 1);
  cached->SetLoggedIn(true);
  server_.Answer(HttpResponse{503, "Service Unavailable", {}, "", true});
  EXPECT_THROW(cached->LoginWithStoredCredentials(false), EAuthentication);
  EXPECT_EQ(prompts_, 1);
}

TEST_F(ProviderTest, StoredCredentialsRejectedStayAndThePromptFollows)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));
  // Adding the same name again replaces its password, so the stored one is now refused.
  service_.AddUser(kUser, "changed-elsewhere");
  Prompts(*provider, {{1, kUser, "changed-elsewhere"}});
  EXPECT_EQ(provider->LoginWithStoredCredentials(true), 1);
  EXPECT_EQ(prompts_, 1);
  // The refusal does not delete the stored values. The new password was entered without remember,
  // so it is not written over them either.
  EXPECT_TRUE(StoredValue(u"Username"));
  EXPECT_TRUE(StoredValue(u"Password"));
}

TEST_F(ProviderTest, UseStoredFalseNeverReadsTheRegistry)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));
  Prompts(*provider, {});
  // Usable credentials are in the registry, yet the dialog is asked. The accepted count of 1 below
  // is from the direct Login.
  EXPECT_EQ(provider->LoginWithStoredCredentials(false), 2);
  EXPECT_EQ(prompts_, 1);
  EXPECT_EQ(service_.AcceptedLogins(), 1);
}

TEST_F(ProviderTest, StoredPasswordWithoutUserNameIsTriedWithAnEmptyName)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));
  {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(kStateKey, false));
    // Removes the name but leaves the password, a state in which the provider still makes an
    // attempt.
    registry.DeleteValue(u"Username");
  }
  int before = service_.RejectedLogins();
  // No dialog is bound to this provider, so after the refusal there is nothing more to try and the
  // result is 0.
  EXPECT_EQ(provider->LoginWithStoredCredentials(true), 0);
  EXPECT_EQ(service_.RejectedLogins(), before + 1);
  auto requests = server_.Requests();
  EXPECT_TRUE(std::regex_search(requests.back().body, std::regex("<ns1:username(/>|></ns1:username>)")));
}

TEST_F(ProviderTest, EmptyStoredPasswordLeadsToNoAttempt)
{
  {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The true argument creates the key, since no sign-in has done so in this test.
    ASSERT_TRUE(registry.OpenKey(kStateKey, true));
    registry.WriteString(u"Username", u"someone");
    registry.WriteBinaryData(u"Password", "", 0);
  }
  auto provider = NewProvider();
  // A password of zero bytes counts as nothing stored: no request goes out, and without a dialog
  // the result is 0.
  EXPECT_EQ(provider->LoginWithStoredCredentials(true), 0) << "no handler bound";
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ProviderTest, StoredPasswordLongerThan100BytesRaisesTheRegistryError)
{
  {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(kStateKey, true));
    // One byte over the 100 that the provider reads at most.
    std::string big(101, 'p');
    registry.WriteBinaryData(u"Password", big.data(), static_cast<int>(big.size()));
  }
  auto provider = NewProvider();
  // The registry's own exception passes through and is not turned into EAuthentication, so a
  // caller that catches only the latter will miss it.
  EXPECT_THROW(provider->LoginWithStoredCredentials(true), vcl::ERegistryException);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ProviderTest, CredentialKeyFileIsMadeOnceForItsUserOnly)
{
  std::vector<unsigned char> key = TCloudSettings::CredentialKey();
  ASSERT_EQ(key.size(), 8u);
  EXPECT_TRUE(IsUsableCredentialKey(key));
  struct stat st {};
  ASSERT_EQ(::stat((TCloudSettings::Folder() / "CredentialKey").c_str(), &st), 0);
  // Masks the file type bits out of st_mode and compares just the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 8);
  EXPECT_TRUE(TCloudSettings::CredentialKey() == key) << "the same key on the next read";
}

TEST_F(ProviderTest, UnusableCredentialKeyStoresAndReadsNothing)
{
  auto provider = NewProvider();
  ASSERT_TRUE(provider->Login(kUser, kPassword, true));  // stored under the good key
  // In order: five bytes, eight non-zero bytes that the key check refuses all the same, eight
  // bytes with a zero among them, and nine bytes. The explicit length of 8 is needed for the
  // third, as the string would otherwise end at the zero.
  const std::string badKeys[] = {std::string("short"), std::string("\x01\x01\x01\x01\x01\x01\x01\x01", 8),
                                 std::string("ab\0defgh", 8), std::string("ninebytes")};
  for (const std::string& bad : badKeys) {
    // The temporary stream is closed at the end of the statement, so the next line reads the
    // complete file.
    std::ofstream(TCloudSettings::Folder() / "CredentialKey", std::ios::binary | std::ios::trunc) << bad;
    EXPECT_TRUE(TCloudSettings::CredentialKey().empty());
    Prompts(*provider, {});
    // prompts_ keeps counting through the loop, so each round compares with its own starting
    // value.
    int before = prompts_;
    EXPECT_EQ(provider->LoginWithStoredCredentials(true), 2) << "the stored password is not read";
    EXPECT_EQ(prompts_, before + 1);
  }
  // Only the first Login was accepted; none of the rounds sent the stored password.
  EXPECT_EQ(service_.AcceptedLogins(), 1);
  // Nor is anything stored under it.
  ASSERT_TRUE(provider->ForgetCredentials());
  // The sign-in itself must succeed even though the password cannot be stored. The old values were
  // removed just before, so a Password found now could only come from this call.
  EXPECT_TRUE(provider->Login(kUser, kPassword, true));
  EXPECT_FALSE(StoredValue(u"Password"));
}

}  // namespace
