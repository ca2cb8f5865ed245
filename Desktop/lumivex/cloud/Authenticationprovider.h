// Signs the desktop program in to and out of the cloud's authentication
// service, keeps the session cookie the service sets, and looks after the
// user's credentials: cached for the session in memory and, when the user
// asks, stored in the current user's registry with the password enciphered.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vcl/Exception.h"

class BasicHttpBinding_USCOREAuthenticationServiceProxy;
struct soap_cookie;

class EAuthentication : public vcl::Exception {
public:
  explicit EAuthentication(const vcl::UnicodeString& message) : vcl::Exception(message) {}
};

// Asked for credentials: fills user name, password and the remember choice;
// 1 when the user confirmed them, anything else when they cancelled.
using TCredentialsNeededEvent = std::function<int(std::string& userName, std::string& password, bool& remember)>;

class TAuthenticationProvider {
public:
  // EAuthentication "SSL/TLS error." when the TLS context cannot be set up.
  TAuthenticationProvider(const std::string& serverAddress, int port);
  virtual ~TAuthenticationProvider();
  TAuthenticationProvider(const TAuthenticationProvider&) = delete;
  TAuthenticationProvider& operator=(const TAuthenticationProvider&) = delete;

  // True when the service accepted the credentials; EAuthentication when the
  // exchange failed. With remember, accepted credentials are stored.
  bool Login(const std::string& userName, const std::string& password, bool remember);
  // 1 signed in, 0 not, 2 the user cancelled the prompt. Tries the stored
  // credentials (when asked), then the cached ones, then the prompt.
  int LoginWithStoredCredentials(bool useStoredCredentials);
  bool Logout();
  bool ForgetCredentials();
  void SetLoggedIn(bool loggedIn);

  std::string GetUserName() const { return UserName; }
  std::string GetLastError() const { return LastError; }
  std::string GetEndpoint() const;
  struct soap_cookie* FindSessionCookie();
  // "name=value" of the session cookie for a Cookie header, or empty.
  std::string MakeCookieHeader();

  TCredentialsNeededEvent OnCredentialsNeeded;

private:
  // The engine's description of the last failure, without the password.
  std::string FaultText(const std::string& password) const;

  std::string ServerAddress;
  int Port;
  std::unique_ptr<BasicHttpBinding_USCOREAuthenticationServiceProxy> Proxy;
  // The proxy keeps a pointer to the endpoint text it is given: this one
  // lives as long as the proxy.
  std::string Endpoint;
  std::string LastError;
  struct soap_cookie* SessionCookie = nullptr;
  bool LoggedIn = false;
  std::string UserName;
  std::string Password;
};
