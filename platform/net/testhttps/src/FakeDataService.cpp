/*
 * Answers a small OData-style web service from memory, so that a test can upload tags and files
 * and then look at what arrived. Handle checks the path, then the sign-in, and passes a GET of the
 * tag feed or a POSTed batch on; Batch cuts the changeset into parts and runs them in order
 * through Operation. A file's bytes come in an operation of their own and wait in a map that lives
 * for one batch, so a body has to come before the file that uses it. The stored tags and files and
 * the count of refused requests are shared between threads under mutex_.
 */
#include "net/FakeDataService.h"

#include <openssl/evp.h>

#include <regex>

namespace net::testing {

namespace {

// Plain searches: std::regex recurses per character and a file body is
// hundreds of kilobytes.
std::string ElementText(const std::string& xml, const std::string& name)
{
  // The character after the name must end it: a search for d:Id passes over <d:Identity> and goes
  // on from the next character. The result is the raw text, with its entities still in place.
  for (size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    char next = xml[at + 1 + name.size()];
    if (next != '>' && next != ' ')
      continue;
    size_t open = xml.find('>', at);
    // An element that closes itself, such as <d:Name m:null="true"/>, has no text; without this
    // test the search would run on to a later closing tag.
    if (open == std::string::npos || xml[open - 1] == '/')
      return {};
    size_t close = xml.find("</" + name + ">", open);
    return close == std::string::npos ? std::string() : xml.substr(open + 1, close - open - 1);
  }
  return {};
}

std::string Unescape(std::string text)
{
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  // The ampersand comes last, so "&amp;lt;" turns into "&lt;" and not into "<". Going on at at + 1
  // steps over the character just put in, so that it is not read as the start of another entity.
  for (const auto& [from, to] : entities)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, std::string(from).size(), to);
  return text;
}

std::string EscapeText(const std::string& text)
{
  // Quotes stay as they are, since the result goes between tags and not into an attribute.
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string DecodeBase64(const std::string& text)
{
  if (text.empty())
    return {};
  // Four characters make three bytes; the extra three leave room when the length is not a multiple
  // of four.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0)
    return {};
  // EVP_DecodeBlock counts the padding as zero bytes, which have to be cut off again: "QQ==" gives
  // n = 3 with pad = 2, and the one byte "A" is left.
  size_t pad = text.size() >= 2 && text[text.size() - 1] == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

HttpResponse Plain(int status, const std::string& reason)
{
  HttpResponse r;
  r.status = status;
  r.reason = reason;
  r.body = reason;
  r.headers.emplace_back("Content-Type", "text/plain");
  return r;
}

}  // namespace

FakeDataService::FakeDataService(std::function<bool(const std::string&)> signedIn) : signedIn_(std::move(signedIn)) {}

void FakeDataService::AddTag(const std::string& id, const std::string& name)
{
  std::lock_guard lock(mutex_);
  tags_.push_back({id, name});
}

// Searching backwards from position 0 can match at the start alone, which makes this a prefix
// test. A longer path with the same start passes here and gets its 404 at the end of Handle.
bool FakeDataService::Serves(const HttpRequest& request) { return request.target.rfind(kPath, 0) == 0; }

HttpResponse FakeDataService::Handle(const HttpRequest& request)
{
  if (!Serves(request))
    return Plain(404, "Not Found");
  // The callback runs before mutex_ is taken, so it may take its time or call back into this
  // object. A path outside the service has already had its 404 and does not count as refused.
  if (!signedIn_(request.Header("Cookie"))) {
    std::lock_guard lock(mutex_);
    ++refused_;
    return Plain(401, "Unauthorized");
  }
  std::string rest = request.target.substr(std::string(kPath).size());
  // The comparison is exact: a target with a query string after /Tags ends as 404.
  if (request.method == "GET" && rest == "/Tags") {
    std::lock_guard lock(mutex_);
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
        "<feed xml:base=\"https://localhost/Services/LumivexWebDataService.svc/\" "
        "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
        "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\" "
        "xmlns=\"http://www.w3.org/2005/Atom\">\r\n  <title type=\"text\">Tags</title>\r\n";
    for (const Tag& tag : tags_)
      feed += "  <entry>\r\n    <id>Tags(guid'" + tag.Id +
              "')</id>\r\n    <content type=\"application/xml\">\r\n"
              "      <m:properties>\r\n        <d:Id m:type=\"Edm.Guid\">" +
              tag.Id + "</d:Id>\r\n        <d:Name>" + EscapeText(tag.Name) +
              "</d:Name>\r\n      </m:properties>\r\n    </content>\r\n  </entry>\r\n";
    feed += "</feed>";
    HttpResponse r;
    r.headers.emplace_back("Content-Type", "application/atom+xml;charset=utf-8");
    r.body = feed;
    return r;
  }
  if (request.method == "POST" && rest == "/$batch")
    return Batch(request);
  return Plain(404, "Not Found");
}

HttpResponse FakeDataService::Batch(const HttpRequest& request)
{
  std::smatch match;
  std::string type = request.Header("Content-Type");
  // The outer boundary is checked for its form and not used again; the body is cut by the
  // changeset's boundary.
  if (!std::regex_search(type, match, std::regex("boundary=(batch_[0-9A-Fa-f-]+)")))
    return Plain(400, "Bad Request");
  const std::string& body = request.body;
  size_t line = body.find("\r\n");
  // The head of the first outer part, up to its blank line, names the changeset boundary. A body
  // without any line end gives an empty head and so a 400.
  std::string head = body.substr(0, line == std::string::npos ? 0 : body.find("\r\n\r\n"));
  if (!std::regex_search(head, match, std::regex("boundary=(changeset_[0-9A-Fa-f-]+)")))
    return Plain(400, "Bad Request");
  std::string delimiter = "--" + match[1].str();
  std::vector<std::string> parts;
  // A part lies between two delimiters. next stands on the line end before the following
  // delimiter, so next + 2 is where the next part's delimiter begins; "--" behind it marks the
  // last one. Text that no delimiter follows is dropped.
  for (size_t at = body.find(delimiter + "\r\n"); at != std::string::npos;) {
    size_t start = at + delimiter.size() + 2;
    size_t next = body.find("\r\n" + delimiter, start);
    if (next == std::string::npos)
      break;
    parts.push_back(body.substr(start, next - start));
    at = body.compare(next + 2 + delimiter.size(), 2, "--") == 0 ? std::string::npos : next + 2;
  }
  if (parts.empty())
    return Plain(400, "Bad Request");

  std::string answer = "--batchresponse_1\r\nContent-Type: multipart/mixed; boundary=changesetresponse_1\r\n\r\n";
  std::map<std::string, std::string> bodies;
  for (const std::string& part : parts) {
    // The first blank line ends the part's own headers, the second one those of the request inside
    // it; the payload starts after that.
    size_t blank = part.find("\r\n\r\n");
    size_t payloadAt = blank == std::string::npos ? std::string::npos : part.find("\r\n\r\n", blank + 4);
    std::string status = "400 Bad Request";
    size_t post = blank == std::string::npos ? std::string::npos : part.find("POST ", blank);
    size_t version = post == std::string::npos ? std::string::npos : part.find(" HTTP/1.1\r\n", post);
    // The inner request line must follow the first blank line directly and end before the payload,
    // or the part keeps its 400. From "POST /x/Files HTTP/1.1" the piece handed on is "/x/Files".
    if (payloadAt != std::string::npos && post == blank + 4 && version != std::string::npos && version < payloadAt)
      status = Operation(part.substr(post + 5, version - post - 5), part.substr(payloadAt + 4), bodies);
    // The answers stand in the order of the parts. A part that fails neither stops the later ones
    // nor undoes the earlier ones.
    answer +=
        "--changesetresponse_1\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n"
        "HTTP/1.1 " +
        status + "\r\n\r\n";
  }
  answer += "--changesetresponse_1--\r\n--batchresponse_1--\r\n";
  HttpResponse r;
  // The status is 202 however the parts went; a client has to read the inner statuses to learn of
  // a failure.
  r.status = 202;
  r.reason = "Accepted";
  r.headers.emplace_back("Content-Type", "multipart/mixed; boundary=batchresponse_1");
  r.body = answer;
  return r;
}

std::string FakeDataService::Operation(const std::string& url, const std::string& payload,
                                       std::map<std::string, std::string>& bodies)
{
  std::smatch match;
  // The lock covers one operation, not the batch, so another thread can see a batch half applied.
  std::lock_guard lock(mutex_);
  // The patterns are tied to the end of the address, so relative and absolute ones match alike.
  if (std::regex_search(url, std::regex("/FileBodies$"))) {
    bodies[ElementText(payload, "d:Id")] = DecodeBase64(ElementText(payload, "d:Data"));
    return "201 Created";
  }
  if (std::regex_search(url, std::regex("/Files$"))) {
    // The closing quote belongs to the search text, so a longer type name with the same start is
    // not taken for one of these.
    std::string type = payload.find("Context.SorFile\"") != std::string::npos   ? "SorFile"
                       : payload.find("Context.PdfFile\"") != std::string::npos ? "PdfFile"
                                                                                : "";
    File file{ElementText(payload, "d:Id"), type, Unescape(ElementText(payload, "d:Name")), {}, {}};
    auto body = bodies.find(file.Id);
    // The body must have come earlier in the same batch; one sent in a previous batch is not
    // found.
    if (file.Id.empty() || file.Type.empty() || body == bodies.end())
      return "400 Bad Request";
    file.Body = body->second;
    files_.push_back(file);
    return "201 Created";
  }
  if (std::regex_search(url, std::regex("/Tags$"))) {
    Tag tag{ElementText(payload, "d:Id"), Unescape(ElementText(payload, "d:Name"))};
    if (tag.Id.empty())
      return "400 Bad Request";
    tags_.push_back(tag);
    return "201 Created";
  }
  if (std::regex_search(url, match, std::regex("/Tags\\(guid'([0-9A-Fa-f-]+)'\\)/\\$links/ChildFiles$"))) {
    std::string tagId = match[1].str();
    std::smatch file;
    if (!std::regex_search(payload, file, std::regex("Files\\(guid'([0-9A-Fa-f-]+)'\\)")))
      return "400 Bad Request";
    bool tagKnown = false;
    for (const Tag& tag : tags_)
      tagKnown = tagKnown || tag.Id == tagId;
    // Both ends of the link must be known already. Linking the same pair twice records the tag
    // twice.
    for (File& f : files_) {
      if (f.Id == file[1].str() && tagKnown) {
        f.TagIds.push_back(tagId);
        return "204 No Content";
      }
    }
    return "404 Not Found";
  }
  return "404 Not Found";
}

std::vector<FakeDataService::Tag> FakeDataService::Tags() const
{
  std::lock_guard lock(mutex_);
  return tags_;
}

std::vector<FakeDataService::File> FakeDataService::Files() const
{
  std::lock_guard lock(mutex_);
  return files_;
}

int FakeDataService::Refused() const
{
  std::lock_guard lock(mutex_);
  return refused_;
}

}  // namespace net::testing
