// Signs in to the cloud's authentication service the way the upload client
// does: the stored credentials first, then the login dialog. Prints the
// outcome and whether a session cookie came (never its value), then signs
// out again.
//
//   cloud-login HOST[:PORT] [--forget]
//
// --forget removes the stored credentials instead. The trusted authorities
// are the user's CloudCAFile setting. Exit code: 0 signed in (or forgotten),
// 1 not signed in or TLS set-up failed, 2 a wrong command line, 3 cancelled.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "cloud/Authenticationprovider.h"
#include "cloud/Cryptutils.h"
#include "cloud/Sd_authenticationdialog.h"
#include "toolcli/HostPort.h"
#include "toolcli/ToolCommandLine.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"

namespace {

const toolcli::ToolInfo kTool{"cloud-login",
                              "HOST[:PORT] [--forget]",
                              "Signs in to the cloud's authentication service as the upload client does (the stored\n"
                              "credentials first, then the login dialog), then signs out again.",
                              {{"--forget", nullptr, "remove the stored credentials instead"}},
                              "cloud-login localhost:8443",
                              1,
                              1,
                              "HOST[:PORT]",
                              "The trusted authorities are the user's CloudCAFile setting.\n"
                              "Exit status: 0 signed in (or forgotten), 1 not signed in, 2 a wrong command line,\n"
                              "3 cancelled."};

// The upload client's credentials handler: the dialog, modal, once per request.
int AskCredentials(const std::string& server, std::string& userName, std::string& password, bool& remember)
{
  TAuthenticationDialog dialog(vcl::Application);
  dialog.SetPurpose(vcl::AnsiString(StringResource->GetString(60106)).c_str());
  dialog.SetServerAddress("https://" + server);
  return dialog.Execute(userName, password, remember);
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  std::string server;
  int port = 0;
  if (!toolcli::SplitHostPort(args.Operands()[0], 443, server, port))
    return args.Wrong("'" + args.Operands()[0] + "' is no HOST[:PORT]");

  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Lumivex");
  SeedRandomGenerator();
  TStringResource strings;
  for (const TBuiltinStrings& table : BuiltinStringTables)
    strings.AddArray(table.Pairs, table.Count);
  StringResource = &strings;

  try {
    TAuthenticationProvider provider(server, port);
    if (args.Has("--forget")) {
      bool ok = provider.ForgetCredentials();
      std::printf(ok ? "Stored credentials forgotten.\n" : "Stored credentials could not be removed.\n");
      return ok ? 0 : 1;
    }
    provider.OnCredentialsNeeded = [&server](std::string& user, std::string& password, bool& remember) {
      return AskCredentials(server, user, password, remember);
    };
    int result = provider.LoginWithStoredCredentials(true);
    if (result == 2) {
      std::printf("Cancelled.\n");
      return 3;
    }
    if (result != 1) {
      std::printf("Not signed in: %s\n", provider.GetLastError() == "Success" ? "the service refused the credentials"
                                                                              : provider.GetLastError().c_str());
      return 1;
    }
    std::printf("Signed in as %s at %s.\n", provider.GetUserName().c_str(), provider.GetEndpoint().c_str());
    std::printf("Session cookie: %s.\n", provider.FindSessionCookie() ? "received" : "none");
    bool out = provider.Logout();
    std::printf(out ? "Signed out.\n" : "Sign-out failed: %s\n", provider.GetLastError().c_str());
    return 0;
  } catch (const EAuthentication& e) {
    std::printf("Sign-in failed: %s\n", e.Message.ToUtf8().c_str());
    return 1;
  } catch (const std::exception& e) {
    return args.Fail(e.what());
  }
}
