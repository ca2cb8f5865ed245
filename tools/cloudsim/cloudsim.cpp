// The cloud's services on the loopback, for trying the desktop program's
// cloud features without the real site: the authentication service over
// HTTPS with a test authority made at start, and the data service (the
// collections feed and the batch uploads) for its signed-in users.
//
//   cloudsim --folder DIR --users FILE [--port N] [--certificate KIND] [--slow MS]
//
// DIR receives the authority (ca.pem, the file to trust) and the server
// certificates; KIND chooses the one served: good (default), wrong-name,
// expired, other-ca. FILE holds one user a line: name, a blank, password.
// With port 0 (default) the system picks one; DIR/port tells it. On exit
// the uploaded archives are written to DIR/files/<file id>.zip. Each
// request is logged on standard output without credentials or cookies.
// With --slow every answer of the data service is held back MS
// milliseconds, so that the progress of an upload can be watched.
// Ends on SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "net/FakeAuthenticationService.h"
#include "net/FakeDataService.h"
#include "net/TestCertificates.h"
#include "net/TestHttpsServer.h"

using namespace net::testing;

namespace {

int Usage()
{
  std::fprintf(stderr,
               "usage: cloudsim --folder DIR --users FILE [--port N] [--certificate good|wrong-name|expired|other-ca] "
               "[--slow MS]\n");
  return 2;
}

bool ParseCertificate(const std::string& name, ServerCertificate& which)
{
  for (ServerCertificate c :
       {ServerCertificate::Good, ServerCertificate::WrongName, ServerCertificate::Expired, ServerCertificate::OtherCa})
    if (name == ServerCertificateName(c)) {
      which = c;
      return true;
    }
  return false;
}

int LoadUsers(const std::string& file, FakeAuthenticationService& service)
{
  std::ifstream in(file);
  if (!in)
    return -1;
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    size_t blank = line.find(' ');
    if (line.empty() || line[0] == '#' || blank == std::string::npos || blank == 0)
      continue;
    service.AddUser(line.substr(0, blank), line.substr(blank + 1));
    ++count;
  }
  return count;
}

std::string Operation(const HttpRequest& request)
{
  std::string action = request.Header("SOAPAction");
  size_t slash = action.rfind('/');
  std::string name = slash == std::string::npos ? action : action.substr(slash + 1);
  if (!name.empty() && name.back() == '"')
    name.pop_back();
  return name.empty() ? "-" : name;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string folder, users;
  int port = 0, slowMs = 0;
  ServerCertificate certificate = ServerCertificate::Good;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc)
      return Usage();
    std::string v = argv[++i];
    if (a == "--folder")
      folder = v;
    else if (a == "--users")
      users = v;
    else if (a == "--port")
      port = std::atoi(v.c_str());
    else if (a == "--slow")
      slowMs = std::max(0, std::atoi(v.c_str()));
    else if (a != "--certificate" || !ParseCertificate(v, certificate))
      return Usage();
  }
  if (folder.empty() || users.empty())
    return Usage();

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the server's threads start

  FakeAuthenticationService service;
  int count = LoadUsers(users, service);
  if (count < 0) {
    std::fprintf(stderr, "cloudsim: cannot read %s\n", users.c_str());
    return 1;
  }
  try {
    TestCertificates certificates(folder);
    TestHttpsServer server(certificates.CertificateFile(certificate), certificates.KeyFile(certificate), port);
    FakeDataService data([&service](const std::string& cookie) { return service.HasSession(cookie); });
    server.SetHandler([&service, &data, slowMs](const HttpRequest& request) {
      if (FakeDataService::Serves(request)) {
        HttpResponse response = data.Handle(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        std::printf("cloudsim: %s %s -> %d (%zu collections, %zu files)\n", request.method.c_str(),
                    request.target.c_str(), response.status, data.Tags().size(), data.Files().size());
        std::fflush(stdout);
        return response;
      }
      HttpResponse response = service.Handle(request);
      bool session = false;
      for (const auto& [name, value] : response.headers)
        if (name == "Set-Cookie" && value.rfind(std::string(FakeAuthenticationService::kSessionCookie) + "=", 0) == 0 &&
            value.find('=') + 1 < value.find(';'))
          session = true;
      std::printf("cloudsim: %s %s %s -> %d%s\n", request.method.c_str(), request.target.c_str(),
                  Operation(request).c_str(), response.status, session ? ", session cookie set" : "");
      std::fflush(stdout);
      return response;
    });
    std::ofstream(std::string(folder) + "/port") << server.Port() << "\n";
    std::printf("cloudsim: %d users; authentication service at https://localhost:%d%s (certificate %s); trust %s\n",
                count, server.Port(), FakeAuthenticationService::kPath, ServerCertificateName(certificate),
                certificates.CaFile().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    std::printf("cloudsim: stopped (%d logins accepted, %d rejected, %d logouts)\n", service.AcceptedLogins(),
                service.RejectedLogins(), service.Logouts());
    for (const auto& tag : data.Tags())
      std::printf("cloudsim: collection %s \"%s\"\n", tag.Id.c_str(), tag.Name.c_str());
    std::filesystem::create_directories(std::filesystem::path(folder) / "files");
    for (const auto& file : data.Files()) {
      std::ofstream(std::filesystem::path(folder) / "files" / (file.Id + ".zip"), std::ios::binary) << file.Body;
      std::printf("cloudsim: %s %s \"%s\", %zu zip bytes, in %zu collection(s)\n", file.Type.c_str(), file.Id.c_str(),
                  file.Name.c_str(), file.Body.size(), file.TagIds.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloudsim: %s\n", e.what());
    return 1;
  }
  return 0;
}
