// WinInet over libcurl (see win/wininet.h).
#include "win/wininet.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/HttpText.h"
#include "win/error.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Guards g_trustedCaFile, which WinInetSetTrustedCaFile may change while another thread sends;
// HttpSendRequestA copies the path under the lock and runs the transfer without it.
std::mutex g_trustMutex;
std::string g_trustedCaFile;

using net::SameHeaderName;

enum class Kind { Session, Connection, Request };

// The handles alive now: a stray or closed pointer is told from ours without
// reading the memory it points to.
std::mutex g_handlesMutex;
std::unordered_set<const void*> g_handles;

// Common base of the three handle types. Construction enters the address in g_handles and
// destruction takes it out, so membership there is what makes a handle valid. The destructor is
// virtual because InternetCloseHandle deletes through Handle*, and a Connection has a curl handle
// to free. The option fields are copied from parent to child when the child is created.
struct Handle {
  explicit Handle(Kind k) : kind(k)
  {
    std::lock_guard lock(g_handlesMutex);
    g_handles.insert(this);
  }
  virtual ~Handle()
  {
    std::lock_guard lock(g_handlesMutex);
    g_handles.erase(this);
  }
  Kind kind;
  bool decoding = false;
  long connectTimeoutMs = 60000;
  long receiveTimeoutMs = 0;  // 0: no limit beyond the connect time-out
};

struct Session : Handle {
  Session() : Handle(Kind::Session) {}
  std::string agent;
};

struct Connection : Handle {
  Connection() : Handle(Kind::Connection) {}
  ~Connection() override
  {
    if (curl)
      curl_easy_cleanup(curl);
  }
  // Borrowed, not owned: each send reads the session's agent, so the session has to stay open as
  // long as its connections are in use.
  Session* session = nullptr;
  std::string server;
  INTERNET_PORT port = 0;
  CURL* curl = nullptr;  // one per connection, so its connection cache keeps the socket alive
};

struct Request : Handle {
  Request() : Handle(Kind::Request) {}
  Connection* connection = nullptr;
  std::string verb;
  std::string object;
  std::string version;
  std::vector<std::string> acceptTypes;
  DWORD flags = 0;
  Headers headers;
  // The answer
  bool sent = false;
  long status = 0;
  std::string statusText;
  // In the order received, repeated names included; FindHeader answers with the first match.
  Headers responseHeaders;
  std::string body;
  // Offset of the next unread byte of body; it never passes body.size().
  size_t readAt = 0;
};

// Looks the pointer up before casting it. The cast from an untyped pointer holds because Handle is
// the sole base of each handle type, so both share one address. The lock covers the lookup alone;
// keeping the handle open while a call uses it is up to the caller.
Handle* AsHandle(HINTERNET h)
{
  {
    std::lock_guard lock(g_handlesMutex);
    if (h != nullptr && g_handles.count(h) != 0)
      return static_cast<Handle*>(h);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Checks the kind tag before the downcast, so a live handle of the wrong type gets a different
// error from a dead one. T and kind must name the same type, as nothing else ties them together.
template <typename T>
T* As(HINTERNET h, Kind kind)
{
  Handle* handle = AsHandle(h);
  if (!handle)
    return nullptr;
  if (handle->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<T*>(handle);
}

// "Name: value" lines; false when a line has no name.
bool ParseHeaderLines(std::string_view text, Headers& out)
{
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // With "A: 1\r\nB: 2" the first round finds end at 4 and moves at to 6; the second finds no
    // CRLF, takes the rest and moves at to 10, the size. The last line therefore needs no CRLF.
    at = end == std::string_view::npos ? text.size() : end + 2;
    if (net::TrimHeaderText(line).empty())
      continue;
    // The first colon splits, so "X: a:b" gives the value "a:b". On failure the lines parsed
    // earlier stay in out, which is why callers pass a local list and drop it.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return false;
    out.emplace_back(net::TrimHeaderText(line.substr(0, colon)), net::TrimHeaderText(line.substr(colon + 1)));
  }
  return true;
}

// The pointer leads into the list itself and holds only until the list changes.
const std::string* FindHeader(const Headers& headers, std::string_view name)
{
  for (const auto& [n, v] : headers)
    if (SameHeaderName(n, name))
      return &v;
  return nullptr;
}

// Runs inside curl_easy_perform, perhaps many times for one answer. Returning a count other than
// the one given would make curl abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
  static_cast<Request*>(user)->body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
  auto* request = static_cast<Request*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line (after 100 Continue or a redirect) starts the answer again.
    request->responseHeaders.clear();
    // For "HTTP/1.1 404 Not Found" s1 is 8 and s2 is 12, so the text starts at 13. A status line
    // without a second space leaves the text empty. The number itself is taken from curl after the
    // transfer.
    size_t s1 = line.find(' ');
    size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
    request->statusText = s2 == std::string_view::npos ? std::string() : net::TrimHeaderText(line.substr(s2 + 1));
  } else {
    // The blank line that ends the headers has no colon and is passed over.
    size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      request->responseHeaders.emplace_back(net::TrimHeaderText(line.substr(0, colon)),
                                            net::TrimHeaderText(line.substr(colon + 1)));
  }
  return size * count;
}

// Sorts OpenSSL's verify result into the three certificate errors callers can tell apart: wrong
// name, wrong date, and for the rest an issuer that is not accepted.
DWORD CertificateError(long verifyResult)
{
  switch (verifyResult) {
  case X509_V_OK:               // the chain held; curl's own host check refused the name
  case X509_V_ERR_UNSPECIFIED:  // what that check leaves in the result
  case X509_V_ERR_HOSTNAME_MISMATCH:
  case X509_V_ERR_IP_ADDRESS_MISMATCH:
    return ERROR_INTERNET_SEC_CERT_CN_INVALID;
  case X509_V_ERR_CERT_HAS_EXPIRED:
  case X509_V_ERR_CERT_NOT_YET_VALID:
    return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
  default:
    return ERROR_INTERNET_INVALID_CA;
  }
}

// Needs the handle as the failed transfer left it, because the verify result is read from there;
// call it before the handle is reset or used again. Codes without a case become a plain aborted
// connection.
DWORD MapCurlResult(CURLcode code, CURL* curl)
{
  switch (code) {
  case CURLE_PEER_FAILED_VERIFICATION: {
    long verify = X509_V_OK;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    return CertificateError(verify);
  }
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return ERROR_INTERNET_NAME_NOT_RESOLVED;
  case CURLE_COULDNT_CONNECT:
    return ERROR_INTERNET_CANNOT_CONNECT;
  case CURLE_OPERATION_TIMEDOUT:
    return ERROR_INTERNET_TIMEOUT;
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
    return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
  default:
    return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Owns the list and frees it on leaving scope. curl_slist_append copies the text, so passing a
// temporary string to Add is fine.
struct HeaderList {
  ~HeaderList() { curl_slist_free_all(list); }
  void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
  curl_slist* list = nullptr;
};

// The lines curl sends: the caller's, WinInet's own, and blanks that stop
// curl from adding any of its own.
void BuildHeaders(const Request& r, const Headers& all, HeaderList& out)
{
  for (const auto& [name, value] : all)
    out.Add(name + ": " + value);
  // Accept types "text/html" and "image/png" give "Accept: text/html, image/png". With no types
  // the bare "Accept:" tells curl to leave out its default Accept line.
  if (!FindHeader(all, "Accept")) {
    std::string accept;
    for (const std::string& type : r.acceptTypes)
      accept += (accept.empty() ? "" : ", ") + type;
    out.Add(accept.empty() ? "Accept:" : "Accept: " + accept);
  }
  if ((r.flags & INTERNET_FLAG_KEEP_CONNECTION) && !FindHeader(all, "Connection"))
    out.Add("Connection: Keep-Alive");
  // The length less one drops the colon for the lookup, so "Expect:" is searched as "Expect". A
  // header the caller did set is left alone, as a blank for it would be a second entry under the
  // same name.
  for (const char* blank : {"Expect:", "Content-Type:", "Accept-Encoding:", "Transfer-Encoding:", "Pragma:"})
    if (!FindHeader(all, std::string_view(blank, std::strlen(blank) - 1)))
      out.Add(blank);
}

}  // namespace

extern "C" {

HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD, LPCSTR, LPCSTR, DWORD)
{
  static std::once_flag once;
  // curl's global setup has to come before any easy handle and should run once. Connections can
  // only be made from a session, so doing it here covers them all.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto* session = new Session;
  session->agent = lpszAgent ? lpszAgent : "";
  return session;
}

HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort, LPCSTR, LPCSTR,
                                  DWORD dwService, DWORD, DWORD_PTR)
{
  auto* session = As<Session>(hInternet, Kind::Session);
  if (!session)
    return nullptr;
  if (!lpszServerName || !*lpszServerName || dwService != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Nothing goes over the network yet: the curl handle is made by the first send. A port of 0 is
  // kept and resolved then, when the request's flags tell http from https.
  auto* connection = new Connection;
  connection->session = session;
  connection->server = lpszServerName;
  connection->port = nServerPort;
  // A snapshot of the session's options; setting one on the session later does not reach
  // connections that already exist. Requests copy from their connection in the same way.
  connection->decoding = session->decoding;
  connection->connectTimeoutMs = session->connectTimeoutMs;
  connection->receiveTimeoutMs = session->receiveTimeoutMs;
  return connection;
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                                  LPCSTR, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR)
{
  auto* connection = As<Connection>(hConnect, Kind::Connection);
  if (!connection)
    return nullptr;
  auto* request = new Request;
  request->connection = connection;
  request->verb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
  // Never left empty, since HttpSendRequestA looks at the first character of object.
  request->object = lpszObjectName && *lpszObjectName ? lpszObjectName : "/";
  request->version = lpszVersion && *lpszVersion ? lpszVersion : "HTTP/1.1";
  // The array ends with a null pointer; a null array means no types.
  for (LPCSTR* type = lplpszAcceptTypes; type && *type; ++type)
    request->acceptTypes.emplace_back(*type);
  request->flags = dwFlags;
  request->decoding = connection->decoding;
  request->connectTimeoutMs = connection->connectTimeoutMs;
  request->receiveTimeoutMs = connection->receiveTimeoutMs;
  return request;
}

BOOL WINAPI HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers)
{
  auto* request = As<Request>(hRequest, Kind::Request);
  if (!request)
    return FALSE;
  if (!lpszHeaders) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of -1 marks a null-terminated string; any other value is taken as the exact count of
  // characters.
  size_t length = dwHeadersLength == static_cast<DWORD>(-1) ? std::strlen(lpszHeaders) : dwHeadersLength;
  Headers lines;
  if (!ParseHeaderLines(std::string_view(lpszHeaders, length), lines) || lines.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (auto& line : lines) {
    // If "X: 1" is stored and "X: 2" comes in, REPLACE leaves only "X: 2", ADD_IF_NEW fails, and
    // otherwise both are kept. If X is not stored, REPLACE without ADD fails. Lines are applied
    // one by one, so those ahead of a failing line stay in effect.
    auto existing = std::find_if(request->headers.begin(), request->headers.end(),
                                 [&](const auto& h) { return SameHeaderName(h.first, line.first); });
    if (existing != request->headers.end()) {
      if (dwModifiers & HTTP_ADDREQ_FLAG_REPLACE) {
        existing->second = line.second;
        continue;
      }
      if (dwModifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    } else if ((dwModifiers & HTTP_ADDREQ_FLAG_REPLACE) && !(dwModifiers & HTTP_ADDREQ_FLAG_ADD)) {
      SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
      return FALSE;
    }
    request->headers.push_back(std::move(line));
  }
  return TRUE;
}

BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                             DWORD dwOptionalLength)
{
  auto* request = As<Request>(hRequest, Kind::Request);
  if (!request)
    return FALSE;
  // A copy, so headers given to this call go out with this send and are not stored in the request.
  Headers all = request->headers;
  if (lpszHeaders) {
    size_t length = dwHeadersLength == static_cast<DWORD>(-1) ? std::strlen(lpszHeaders) : dwHeadersLength;
    if (!ParseHeaderLines(std::string_view(lpszHeaders, length), all)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Connection* connection = request->connection;
  // Requests of one connection share this handle, so their sends must not overlap.
  if (!connection->curl)
    connection->curl = curl_easy_init();
  CURL* curl = connection->curl;
  if (!curl) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Clears the options of the previous request but keeps live connections, so the socket can be
  // used again. All options must therefore be set anew below.
  curl_easy_reset(curl);
  request->sent = false;
  request->status = 0;
  request->statusText.clear();
  request->responseHeaders.clear();
  request->body.clear();
  request->readAt = 0;

  const bool secure = request->flags & INTERNET_FLAG_SECURE;
  // An explicit port wins; port 0 becomes 443 with INTERNET_FLAG_SECURE and 80 without. An object
  // of "a/b" gets a leading slash and becomes "/a/b".
  INTERNET_PORT port =
      connection->port ? connection->port : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  std::string url = std::string(secure ? "https://" : "http://") + connection->server + ":" + std::to_string(port) +
                    (request->object.front() == '/' ? "" : "/") + request->object;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for time-outs, which would not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                   request->version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  // Certificate checks are never switched off.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate's name match the server.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string caFile;
  {
    std::lock_guard lock(g_trustMutex);
    caFile = g_trustedCaFile;
  }
  if (!caFile.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request->connectTimeoutMs);
  // This limits the whole transfer, connecting included, not the gap between two reads. After the
  // reset, leaving it unset means no limit.
  if (request->receiveTimeoutMs > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request->receiveTimeoutMs);
  // A User-Agent among the caller's headers wins over the session's agent.
  if (!connection->session->agent.empty() && !FindHeader(all, "User-Agent"))
    curl_easy_setopt(curl, CURLOPT_USERAGENT, connection->session->agent.c_str());
  if (request->decoding) {
    // Decode what comes, without asking for it: the header list blanks curl's Accept-Encoding.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  }

  if (request->verb == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request->verb == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    // Other verbs, such as PUT, are sent as a POST with only the verb text replaced, so they carry
    // a body in the same way.
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (request->verb != "POST")
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request->verb.c_str());
  }
  if (request->verb != "GET" && request->verb != "HEAD") {
    // The explicit length lets a body contain zero bytes, where curl would otherwise stop at the
    // first. A null body counts as length 0 whatever dwOptionalLength says. curl does not copy the
    // data, so the caller's buffer must last until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(lpOptional ? dwOptionalLength : 0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, lpOptional ? static_cast<const char*>(lpOptional) : "");
  }
  HeaderList headerList;
  BuildHeaders(*request, all, headerList);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, request);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, request);

  CURLcode result = curl_easy_perform(curl);
  // headerList is freed when this function returns while the curl handle lives on, so the handle
  // must not keep pointing at the list.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  // Only a failed transfer ends here; a 404 answer is a success with status 404. sent stays false,
  // so HttpQueryInfoA finds no headers, and a partial body is dropped so that InternetReadFile
  // cannot hand it out.
  if (result != CURLE_OK) {
    DWORD error = MapCurlResult(result, curl);
    request->body.clear();
    request->responseHeaders.clear();
    SetLastError(error);
    return FALSE;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request->status);
  request->sent = true;
  return TRUE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                           LPDWORD lpdwIndex)
{
  auto* request = As<Request>(hRequest, Kind::Request);
  if (!request)
    return FALSE;
  if (!lpdwBufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!request->sent) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  // The low 16 bits name the item asked for; flags such as HTTP_QUERY_FLAG_NUMBER sit above them.
  const DWORD level = dwInfoLevel & 0xFFFF;
  std::string value;
  bool found = true;
  switch (level) {
  case HTTP_QUERY_STATUS_CODE:
    value = std::to_string(request->status);
    break;
  case HTTP_QUERY_STATUS_TEXT:
    value = request->statusText;
    break;
  case HTTP_QUERY_RAW_HEADERS_CRLF:
    // The block is put together again from the parsed parts, with an empty line at its end.
    value = "HTTP/1.1 " + std::to_string(request->status) + " " + request->statusText + "\r\n";
    for (const auto& [n, v] : request->responseHeaders)
      value += n + ": " + v + "\r\n";
    value += "\r\n";
    break;
  default: {
    const char* name = nullptr;
    std::string custom;
    switch (level) {
    case HTTP_QUERY_CONTENT_TYPE:
      name = "Content-Type";
      break;
    case HTTP_QUERY_CONTENT_LENGTH:
      name = "Content-Length";
      break;
    case HTTP_QUERY_CONTENT_ENCODING:
      name = "Content-Encoding";
      break;
    case HTTP_QUERY_CUSTOM:
      if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // For a custom query the buffer brings the header name in and takes the value out. The copy
      // lives outside the inner switch so that name stays valid for the lookup.
      custom = static_cast<const char*>(lpBuffer);
      name = custom.c_str();
      break;
    default:
      SetLastError(ERROR_INTERNET_INVALID_OPTION);
      return FALSE;
    }
    const std::string* header = FindHeader(request->responseHeaders, name);
    found = header != nullptr;
    if (found)
      value = *header;
  }
  }
  if (lpdwIndex && *lpdwIndex != 0)
    found = false;  // one header of each name is kept
  if (!found) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (*lpdwBufferLength < sizeof(DWORD) || !lpBuffer) {
      *lpdwBufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // strtoul stops at the first character that is not a digit and gives 0 for text that does not
    // start with a number.
    DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    std::memcpy(lpBuffer, &number, sizeof number);
    *lpdwBufferLength = sizeof number;
  } else {
    // The size asked for counts the terminator, the size reported on success does not: for "200" a
    // failed call answers 4 and a successful one 3.
    if (!lpBuffer || *lpdwBufferLength < value.size() + 1) {
      *lpdwBufferLength = static_cast<DWORD>(value.size() + 1);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(lpBuffer, value.c_str(), value.size() + 1);
    *lpdwBufferLength = static_cast<DWORD>(value.size());
  }
  // A caller that repeats the query with this index until it fails stops at the second call, since
  // a nonzero index is refused above.
  if (lpdwIndex)
    *lpdwIndex = 1;
  return TRUE;
}

BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                             LPDWORD lpdwNumberOfBytesRead)
{
  auto* request = As<Request>(hFile, Kind::Request);
  if (!request)
    return FALSE;
  if (!lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The whole body is already in memory, so this only copies. Ten bytes read through a buffer of
  // four come as 4, 4, 2 and then 0; TRUE with 0 bytes marks the end.
  size_t n = std::min<size_t>(dwNumberOfBytesToRead, request->body.size() - request->readAt);
  if (n)
    std::memcpy(lpBuffer, request->body.data() + request->readAt, n);
  request->readAt += n;
  *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength)
{
  // Tested before the handle lookup because this option is set with a null handle, which AsHandle
  // would refuse.
  if (dwOption == INTERNET_OPTION_CONNECTED_STATE) {
    // The process-wide offline switch: accepted, nothing here is ever offline.
    if (hInternet || !lpBuffer || dwBufferLength < sizeof(INTERNET_CONNECTED_INFO)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return TRUE;
  }
  Handle* handle = AsHandle(hInternet);
  if (!handle)
    return FALSE;
  // Refused for any handle type, so a caller cannot use this option to relax the certificate
  // checks.
  if (dwOption == INTERNET_OPTION_SECURITY_FLAGS) {
    SetLastError(ERROR_INTERNET_OPTION_NOT_SETTABLE);
    return FALSE;
  }
  if (!lpBuffer || dwBufferLength < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD value;
  // Copied bytewise, as lpBuffer need not be aligned for a DWORD.
  std::memcpy(&value, lpBuffer, sizeof value);
  switch (dwOption) {
  case INTERNET_OPTION_HTTP_DECODING:
    handle->decoding = value != 0;
    return TRUE;
  case INTERNET_OPTION_CONNECT_TIMEOUT:
    handle->connectTimeoutMs = static_cast<long>(value);
    return TRUE;
  case INTERNET_OPTION_SEND_TIMEOUT:
  // Both options write the same field, so the one set last decides.
  case INTERNET_OPTION_RECEIVE_TIMEOUT:
    handle->receiveTimeoutMs = static_cast<long>(value);
    return TRUE;
  default:
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
}

BOOL WINAPI InternetCloseHandle(HINTERNET hInternet)
{
  Handle* handle = AsHandle(hInternet);
  if (!handle)
    return FALSE;
  // Deletes just this object. Requests and connections hold plain pointers to their parents, so
  // close them before the parent.
  delete handle;
  return TRUE;
}

void WINAPI WinInetSetTrustedCaFile(LPCSTR lpszHostPath)
{
  // Takes effect from the next send on; null clears the path, and sends then leave curl's own CA
  // setting in place.
  std::lock_guard lock(g_trustMutex);
  g_trustedCaFile = lpszHostPath ? lpszHostPath : "";
}

}  // extern "C"
