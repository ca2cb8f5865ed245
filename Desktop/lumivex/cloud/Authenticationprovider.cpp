#include "Authenticationprovider.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CloudLog.h"
#include "Cryptutils.h"
#include "TCloudSettings.h"
#include "soapBasicHttpBinding_USCOREAuthenticationServiceProxy.h"
#include "vcl/AnsiString.h"
#include "vcl/Registry.h"
// The engine's global namespace table (the same as the proxy's), defined here
// once and visible to the engine library.
#pragma GCC visibility push(default)
#include "BasicHttpBinding_USCOREAuthenticationService.nsmap"
#pragma GCC visibility pop

namespace {

const char16_t kCredentialsKey[] = u"\\Software\\Quendor\\Lumivex\\State";
const char kSessionCookieName[] = ".DOTNETNUKE";
constexpr size_t kSessionCookieMinLength = 101;  // the real session's value is longer than 100
constexpr int kStoredPasswordMax = 100;
const char kUserAgent[] = "Lumivex Desktop/2.9";
const char kSuccess[] = "Success";
const char kNoServer[] = "No cloud server is set. Enter the cloud server's address in the settings, then try again.";

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The engine writes its own User-Agent; the service sees the program's.
int (*g_enginePostHeader)(struct soap*, const char*, const char*) = nullptr;

int PostHeader(struct soap* soap, const char* key, const char* value)
{
  if (key && std::strcmp(key, "User-Agent") == 0)
    value = kUserAgent;
  return g_enginePostHeader(soap, key, value);
}

vcl::UnicodeString FromAnsi(const std::string& text) { return vcl::AnsiString(text).ToUnicode(); }
std::string ToAnsi(const vcl::UnicodeString& text) { return vcl::AnsiString(text).str(); }

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

constexpr ULONG64 kMaxAnswerBytes = 64 * 1024;
constexpr int kTimeoutSeconds = 30;

}  // namespace

TAuthenticationProvider::TAuthenticationProvider(const std::string& serverAddress, int port)
    : ServerAddress(serverAddress),
      Port(port),
      Proxy(std::make_unique<BasicHttpBinding_USCOREAuthenticationServiceProxy>(SOAP_XML_INDENT))
{
  // TLS writes go through plain socket writes: a server that closes early
  // must give an error code, not end the program with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // The answers of the service are a few hundred bytes: a larger one is
  // refused before the engine's parser, whose work grows with the square of
  // an element's attributes, is kept busy after the credentials went out.
  // A peer that stalls ends the exchange too.
  Proxy->recv_maxlength = kMaxAnswerBytes;
  Proxy->connect_timeout = kTimeoutSeconds;
  Proxy->send_timeout = kTimeoutSeconds;
  Proxy->recv_timeout = kTimeoutSeconds;
  Proxy->transfer_timeout = 2 * kTimeoutSeconds;
  if (!g_enginePostHeader)
    g_enginePostHeader = Proxy->fposthdr;
  Proxy->fposthdr = PostHeader;
  soap_ssl_init();
  std::string caFile = TCloudSettings::TrustedCaFile();
  if (soap_ssl_client_context(Proxy.get(), SOAP_SSL_DEFAULT, nullptr, nullptr,
                              caFile.empty() ? nullptr : caFile.c_str(), nullptr, nullptr) != SOAP_OK)
    throw EAuthentication(u"SSL/TLS error.");
}

TAuthenticationProvider::~TAuthenticationProvider() = default;

std::string TAuthenticationProvider::GetEndpoint() const
{
  std::string endpoint = "https://" + ServerAddress;
  if (Port != 443) {
    char port[16];
    std::snprintf(port, sizeof port, ":%d", Port);
    endpoint += port;
  }
  return endpoint + "/Services/Authentication.svc";
}

std::string TAuthenticationProvider::FaultText(const std::string& password) const
{
  std::ostringstream out;
  Proxy->soap_stream_fault(out);
  std::string raw = out.str();
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
    raw.pop_back();
  // The engine's own report goes to the log; the user reads what failed and
  // what to do about it.
  std::string text;
  const int error = Proxy->error;
  if (soap_ssl_error_check(error)) {
    text = "The secure connection to the cloud server " + ServerAddress +
           " could not be made: its certificate was not accepted. Check the server address and the "
           "certificate settings, then try again.";
  } else if (soap_tcp_error_check(error)) {
    text = "The cloud server " + ServerAddress +
           " cannot be reached. Check the network connection and the server address and port in the settings, "
           "then try again.";
  } else {
    const char* const* reason = soap_faultstring(Proxy.get());
    const char* const* code = soap_faultcode(Proxy.get());
    std::string why = reason != nullptr && *reason != nullptr ? *reason : "";
    if (why.empty() && code != nullptr && *code != nullptr)
      why = *code;
    if (why.empty() && error >= 100 && error < 600)
      why = "HTTP error " + std::to_string(error);
    if (why.empty())
      why = "error " + std::to_string(error);
    text = "The cloud server refused the request: " + why + ". Try again later.";
  }
  // A service may echo what it was sent; the password never reaches an error text.
  if (!password.empty()) {
    for (size_t at; (at = text.find(password)) != std::string::npos;)
      text.replace(at, password.size(), "***");
    for (size_t at; (at = raw.find(password)) != std::string::npos;)
      raw.replace(at, password.size(), "***");
  }
  CloudLogError("cloud sign-in failed:", raw.c_str());
  return text;
}

bool TAuthenticationProvider::Login(const std::string& userName, const std::string& password, bool remember)
{
  // Without an address there is no server to ask, and nothing to blame.
  if (Blank(ServerAddress)) {
    LastError = kNoServer;
    throw EAuthentication(FromAnsi(LastError));
  }
  std::string user = userName;
  std::string secret = password;
  _ns1__Login request;
  request.soap_default(nullptr);
  request.username = &user;
  request.password = &secret;
  _ns1__LoginResponse response;
  response.soap_default(nullptr);

  Proxy->destroy();  // what the previous exchange read (its fault included) is no longer needed
  Endpoint = GetEndpoint();
  int status = Proxy->Login(Endpoint.c_str(), nullptr, &request, &response);
  // An empty LoginResult has no value: the engine refuses it (the only value
  // element of the answer) instead of leaving it unset. Like a missing or nil
  // one, it is no acceptance.
  if (status == SOAP_EMPTY) {
    response.LoginResult = nullptr;
  } else if (status != SOAP_OK) {
    LastError = FaultText(password);
    throw EAuthentication(FromAnsi(LastError));
  }
  bool result = response.LoginResult != nullptr && *response.LoginResult;
  LastError = kSuccess;

  if (result && remember) {
    std::vector<unsigned char> key = TCloudSettings::CredentialKey();
    if (!key.empty()) {
      vcl::TRegistry registry(KEY_ALL_ACCESS);
      registry.SetRootKey(HKEY_CURRENT_USER);
      if (registry.OpenKey(kCredentialsKey, true)) {
        registry.WriteString(u"Username", FromAnsi(userName));
        std::vector<unsigned char> stored = EncryptBytes(Bytes(password), key);
        registry.WriteBinaryData(u"Password", stored.data(), static_cast<int>(stored.size()));
        registry.CloseKey();
      }
    }
  }
  return result;
}

int TAuthenticationProvider::LoginWithStoredCredentials(bool useStoredCredentials)
{
  int result = 0;
  bool signedIn = false;
  // No sign-in is asked for a server that is not set.
  if (Blank(ServerAddress)) {
    LastError = kNoServer;
    return 0;
  }

  if (useStoredCredentials) {
    vcl::TRegistry registry(KEY_ALL_ACCESS);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(kCredentialsKey, false)) {
      std::string user = ToAnsi(registry.ReadString(u"Username"));
      unsigned char buffer[kStoredPasswordMax];
      int n = registry.ValueExists(u"Password") ? registry.ReadBinaryData(u"Password", buffer, sizeof buffer) : 0;
      registry.CloseKey();
      if (n > 0) {
        std::vector<unsigned char> key = TCloudSettings::CredentialKey();
        if (!key.empty()) {
          std::vector<unsigned char> plain = DecryptBytes(std::vector<unsigned char>(buffer, buffer + n), key);
          std::string password(plain.begin(), plain.end());
          signedIn = Login(user, password, false);
          if (signedIn) {
            UserName = user;
            Password = password;
          }
          result = signedIn ? 1 : 0;
        }
      }
    }
  }

  if (!signedIn && LoggedIn && !UserName.empty() && !Password.empty()) {
    signedIn = Login(UserName, Password, false);
    if (!signedIn) {
      UserName.clear();
      Password.clear();
    }
    result = signedIn ? 1 : 0;
  }

  if (!signedIn && OnCredentialsNeeded) {
    try {
      for (;;) {
        std::string user, password;
        bool remember = false;
        if (OnCredentialsNeeded(user, password, remember) != 1) {
          result = 2;
          break;
        }
        signedIn = Login(user, password, remember);
        result = signedIn ? 1 : 0;
        if (signedIn) {
          UserName = user;
          Password = password;
          break;
        }
      }
    } catch (const EAuthentication&) {
      return 0;
    }
  }
  return result;
}

bool TAuthenticationProvider::Logout()
{
  _ns1__Logout request;
  request.soap_default(nullptr);
  _ns1__LogoutResponse response;
  response.soap_default(nullptr);
  Proxy->destroy();
  Endpoint = GetEndpoint();
  bool ok = Proxy->Logout(Endpoint.c_str(), nullptr, &request, &response) == SOAP_OK;
  LastError = ok ? kSuccess : FaultText(Password);
  LoggedIn = false;
  return ok;
}

bool TAuthenticationProvider::ForgetCredentials()
{
  bool outcome = true;
  vcl::TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKey(kCredentialsKey, false)) {
    for (const char16_t* name : {u"user", u"Username", u"Password"})
      if (registry.ValueExists(name))
        outcome = registry.DeleteValue(name);
    registry.CloseKey();
  }
  UserName.clear();
  Password.clear();
  return outcome;
}

void TAuthenticationProvider::SetLoggedIn(bool loggedIn)
{
  if (LoggedIn == loggedIn)
    return;
  LoggedIn = loggedIn;
  if (!loggedIn) {
    UserName.clear();
    Password.clear();
  }
}

struct soap_cookie* TAuthenticationProvider::FindSessionCookie()
{
  SessionCookie = nullptr;
  for (struct soap_cookie* cookie = Proxy->cookies; cookie; cookie = cookie->next) {
    if (cookie->name && std::strcmp(cookie->name, kSessionCookieName) == 0 && cookie->value &&
        std::strlen(cookie->value) >= kSessionCookieMinLength) {
      SessionCookie = cookie;
      break;
    }
  }
  return SessionCookie;
}

std::string TAuthenticationProvider::MakeCookieHeader()
{
  struct soap_cookie* cookie = FindSessionCookie();
  if (!cookie)
    return {};
  return std::string(cookie->name) + "=" + cookie->value;
}
