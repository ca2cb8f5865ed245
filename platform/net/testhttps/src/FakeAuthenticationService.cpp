/*
 * Plays a small SOAP login service from memory. Handle checks path and method, picks the operation
 * by the element found in the body and passes the request to Login or Logout, which read it with
 * regular expressions and not with an XML parser. Login compares the credentials with the users
 * added before and opens a session under a random value; that value travels as a cookie, and
 * HasSession and Logout find the session by it again. Users, sessions and counters are shared
 * between calls and guarded by one mutex, which each method locks for itself.
 */
#include "net/FakeAuthenticationService.h"

#include <sys/random.h>

#include <regex>
#include <string_view>

namespace net::testing {

namespace {

// Used only in the answers. Requests are matched by local element name, whatever their namespace.
const char kNamespace[] = "http://asp.net/ApplicationServices/v200";

// Each random byte gives two digits, so 128 characters take 64 bytes. An odd count is rounded
// down: 25 gives 24 characters.
std::string RandomHex(size_t characters)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string bytes(characters / 2, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may deliver less than asked or be interrupted, so the loop goes on from what it
    // has.
    ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0)
      got += static_cast<size_t>(n);
  }
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Goes through the text once and does not look again at what it has written, so "&amp;lt;" becomes
// "&lt;" and not "<". Anything else after an ampersand, such as a numeric reference, stays as it
// is.
std::string Unescape(const std::string& text)
{
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    if (text[i] == '&') {
      for (const auto& [entity, ch] : entities)
        if (text.compare(i, entity.size(), entity) == 0) {
          out.push_back(ch);
          i += entity.size();
          matched = true;
          break;
        }
    }
    if (!matched)
      out.push_back(text[i++]);
  }
  return out;
}

// The text of the first element of that local name; false when absent.
bool ElementText(const std::string& xml, const std::string& name, std::string& text)
{
  // Group 1 is "/>" for an empty element, and group 2 is the text otherwise. The text may not
  // contain child elements. The name goes into the pattern unescaped, so it has to be free of
  // regex characters.
  const std::regex element("<(?:[A-Za-z0-9_]+:)?" + name + "(?:\\s[^>]*)?(/>|>([^<]*)</(?:[A-Za-z0-9_]+:)?" + name +
                           "\\s*>)");
  std::smatch m;
  if (!std::regex_search(xml, m, element))
    return false;
  // An empty element counts as present with empty text, which is different from an absent one.
  text = m[1] == "/>" ? std::string() : Unescape(m[2]);
  return true;
}

bool HasElement(const std::string& xml, const std::string& name)
{
  // The character after the name must end it, so "Login" does not match "LoginResponse". Closing
  // tags do not match either.
  return std::regex_search(xml, std::regex("<(?:[A-Za-z0-9_]+:)?" + name + "[\\s/>]"));
}

std::string CookieValue(const std::string& header, const std::string& name)
{
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    std::string part = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t b = part.find_first_not_of(' ');
    // The equals sign is part of the comparison, so a longer cookie name with the same start is
    // not taken. From "a=1; .DOTNETNUKE=AB" the result is "AB". A missing cookie and an empty one
    // both give an empty string.
    if (b != std::string::npos && part.compare(b, name.size() + 1, name + "=") == 0)
      return part.substr(b + name.size() + 1);
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return {};
}

// The "s" prefix is declared by Envelope, which SoapAnswer puts around this. The text is inserted
// unescaped and has to be valid XML already.
HttpResponse ClientFault(const std::string& text)
{
  return FakeAuthenticationService::SoapAnswer(
      "<s:Fault><faultcode>s:Client</faultcode><faultstring>" + text + "</faultstring></s:Fault>", 500,
      "Internal Server Error");
}

}  // namespace

std::string FakeAuthenticationService::Envelope(const std::string& body)
{
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body + "</s:Body></s:Envelope>";
}

HttpResponse FakeAuthenticationService::SoapAnswer(const std::string& body, int status, const std::string& reason)
{
  HttpResponse r;
  r.status = status;
  r.reason = reason;
  r.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
  r.body = Envelope(body);
  return r;
}

void FakeAuthenticationService::AddUser(const std::string& name, const std::string& password)
{
  std::lock_guard lock(mutex_);
  // Adding a name again replaces its password.
  users_[name] = password;
}

HttpResponse FakeAuthenticationService::Handle(const HttpRequest& request)
{
  // The whole target is compared, so a query string behind the path also gives 404.
  if (request.target != kPath)
    return HttpResponse{404, "Not Found", {}, "", true};
  if (request.method != "POST")
    return HttpResponse{405, "Method Not Allowed", {}, "", true};
  if (HasElement(request.body, "Login"))
    return Login(request);
  if (HasElement(request.body, "Logout"))
    return Logout(request);
  return ClientFault("The message has no operation this service knows.");
}

HttpResponse FakeAuthenticationService::Login(const HttpRequest& request)
{
  std::string name, password;
  bool named = ElementText(request.body, "username", name);
  bool given = ElementText(request.body, "password", password);
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    auto user = users_.find(name);
    // The end test stands before the access to the user, which would be invalid for an unknown
    // name.
    accepted = named && given && user != users_.end() && user->second == password;
    ++(accepted ? accepted_ : rejected_);
  }
  // A refused login is also answered with status 200; only the "false" inside and the absent
  // cookies show it.
  HttpResponse r = SoapAnswer(std::string("<LoginResponse xmlns=\"") + kNamespace + "\"><LoginResult>" +
                              (accepted ? "true" : "false") + "</LoginResult></LoginResponse>");
  if (accepted) {
    std::string session = RandomHex(128);
    {
      std::lock_guard lock(mutex_);
      sessions_.insert(session);
    }
    // This value is not stored anywhere. Only the cookie below identifies the session.
    r.headers.emplace_back("Set-Cookie", "ASP.NET_SessionId=" + RandomHex(24) + "; path=/; HttpOnly");
    r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; path=/; secure; HttpOnly");
  }
  return r;
}

HttpResponse FakeAuthenticationService::Logout(const HttpRequest& request)
{
  std::string session = CookieValue(request.Header("Cookie"), kSessionCookie);
  {
    std::lock_guard lock(mutex_);
    // Erasing an unknown or empty value does nothing, and the call is still counted and answered
    // as a logout.
    sessions_.erase(session);
    ++logouts_;
  }
  HttpResponse r = SoapAnswer(std::string("<LogoutResponse xmlns=\"") + kNamespace + "\"/>");
  // An expiry date in the past makes the client drop its cookie.
  r.headers.emplace_back(
      "Set-Cookie", std::string(kSessionCookie) + "=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/; secure; HttpOnly");
  return r;
}

int FakeAuthenticationService::AcceptedLogins() const
{
  std::lock_guard lock(mutex_);
  return accepted_;
}

int FakeAuthenticationService::RejectedLogins() const
{
  std::lock_guard lock(mutex_);
  return rejected_;
}

int FakeAuthenticationService::Logouts() const
{
  std::lock_guard lock(mutex_);
  return logouts_;
}

size_t FakeAuthenticationService::OpenSessions() const
{
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace net::testing

namespace net::testing {

bool FakeAuthenticationService::HasSession(const std::string& cookieHeader) const
{
  std::string session = CookieValue(cookieHeader, kSessionCookie);
  std::lock_guard lock(mutex_);
  // An absent cookie gives an empty value, which does not count as a session.
  return !session.empty() && sessions_.count(session) != 0;
}

}  // namespace net::testing
