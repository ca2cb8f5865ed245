// The cloud's data service as tests and the cloud simulator play it: the
// Tags feed and $batch requests with one change set under
// "/Services/LumivexWebDataService.svc", for callers whose Cookie header
// names a session the authentication service opened. Keys are the ones the
// client chose; files keep their decoded bodies and the collections they
// were linked to.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/TestHttpsServer.h"

namespace net::testing {

class FakeDataService {
public:
  static constexpr const char* kPath = "/Services/LumivexWebDataService.svc";

  struct Tag {
    std::string Id;
    std::string Name;
  };
  struct File {
    std::string Id;
    std::string Type;  // "SorFile" or "PdfFile"
    std::string Name;
    std::string Body;  // the decoded FileBody data
    std::vector<std::string> TagIds;
  };

  // Decides whether a request's Cookie header is signed in.
  explicit FakeDataService(std::function<bool(const std::string& cookieHeader)> signedIn);

  void AddTag(const std::string& id, const std::string& name);
  // Serves one request; others (not under kPath) get 404.
  HttpResponse Handle(const HttpRequest& request);
  static bool Serves(const HttpRequest& request);

  std::vector<Tag> Tags() const;
  std::vector<File> Files() const;
  int Refused() const;

private:
  HttpResponse Batch(const HttpRequest& request);
  std::string Operation(const std::string& url, const std::string& payload, std::map<std::string, std::string>& bodies);

  std::function<bool(const std::string&)> signedIn_;
  mutable std::mutex mutex_;
  std::vector<Tag> tags_;
  std::vector<File> files_;
  int refused_ = 0;
};

}  // namespace net::testing
