// The cloud's authentication service as tests and the cloud simulator play
// it on the loopback HTTPS server: SOAP 1.1 Login and Logout at
// "/Services/Authentication.svc" against a table of users. An accepted
// Login sets the session cookie ".DOTNETNUKE" (a value of 128 characters)
// and a short ASP.NET session cookie beside it; Logout ends the session the
// request's cookie names.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "net/TestHttpsServer.h"

namespace net::testing {

class FakeAuthenticationService {
public:
  static constexpr const char* kPath = "/Services/Authentication.svc";
  static constexpr const char* kSessionCookie = ".DOTNETNUKE";

  void AddUser(const std::string& name, const std::string& password);
  // Serves one request; bind it with server.SetHandler.
  HttpResponse Handle(const HttpRequest& request);

  int AcceptedLogins() const;
  int RejectedLogins() const;
  int Logouts() const;
  // Whether a Cookie header names an open session.
  bool HasSession(const std::string& cookieHeader) const;
  // Sessions opened and not yet ended by Logout.
  size_t OpenSessions() const;

  // A SOAP 1.1 envelope around the body's XML.
  static std::string Envelope(const std::string& body);
  static HttpResponse SoapAnswer(const std::string& body, int status = 200, const std::string& reason = "OK");

private:
  HttpResponse Login(const HttpRequest& request);
  HttpResponse Logout(const HttpRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::set<std::string> sessions_;
  int accepted_ = 0;
  int rejected_ = 0;
  int logouts_ = 0;
};

}  // namespace net::testing
