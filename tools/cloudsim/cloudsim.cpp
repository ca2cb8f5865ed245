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
#include <cerrno>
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
#include "toolcli/ToolCommandLine.h"

using namespace net::testing;

namespace {

const toolcli::ToolInfo kTool{
    "cloudsim",
    "--folder DIR --users FILE [--port N] [--certificate KIND] [--slow MS]",
    "The cloud's authentication and data services on the loopback over HTTPS with a test\n"
    "authority, until SIGINT or SIGTERM.",
    {{"--folder", "DIR", "where the authority (ca.pem), the certificates, the port and the uploads go (required)"},
     {"--users", "FILE", "the users, one a line: name, a blank, password (required)"},
     {"--port", "N", "the port to serve on (default 0: the system picks one, written to DIR/port)"},
     {"--certificate", "KIND", "the certificate served: good (default), wrong-name, expired, other-ca"},
     {"--slow", "MS", "hold every answer of the data service back MS milliseconds"}},
    "cloudsim --folder /tmp/cloud --users users.txt --port 8443",
    0,
    0,
    "no operand"};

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
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::string folder = args.Value("--folder");
  const std::string users = args.Value("--users");
  if (folder.empty() || users.empty())
    return args.Wrong(folder.empty() ? "no folder given (--folder DIR)" : "no users given (--users FILE)");
  const auto port = args.Integer("--port", 0, 0, 65535);
  const auto slowMs = args.Integer("--slow", 0, 0, 60000);
  if (!port || !slowMs)
    return *args.Done();
  ServerCertificate certificate = ServerCertificate::Good;
  if (args.Has("--certificate") && !ParseCertificate(args.Value("--certificate"), certificate))
    return args.Wrong("unknown certificate '" + args.Value("--certificate") +
                      "' (good, wrong-name, expired, other-ca)");

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the server's threads start

  FakeAuthenticationService service;
  const int count = LoadUsers(users, service);
  if (count < 0) {
    return args.Fail("cannot read " + users + ": " + std::strerror(errno));
  }
  try {
    TestCertificates certificates(folder);
    TestHttpsServer server(certificates.CertificateFile(certificate), certificates.KeyFile(certificate),
                           static_cast<int>(*port));
    FakeDataService data([&service](const std::string& cookie) { return service.HasSession(cookie); });
    server.SetHandler([&service, &data, slowMs = *slowMs](const HttpRequest& request) {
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
    return args.Fail(e.what());
  }
  return 0;
}
