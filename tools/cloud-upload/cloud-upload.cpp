// cloud-upload FILE --server HOST:PORT [--collection NAME | --form]
//
// Signs in (stored credentials, else the login dialog), reads the user's
// collections, and uploads the trace file into the named collection,
// making it when the user has none of that name. Without --collection the
// collections are listed and nothing is uploaded. With --form the trace is
// opened as a trace window holds it and the upload window is shown, as the
// main window's Upload to Cloud command shows it. Exit codes: 0 uploaded
// (or listed, or the window closed), 1 failed, 2 a wrong command line,
// 3 cancelled.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Cryptutils.h"
#include "Fupload.h"
#include "Opentraces/TRef.h"
#include "Sd_singlefileupload.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "toolcli/HostPort.h"
#include "toolcli/ToolCommandLine.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"

namespace {

const toolcli::ToolInfo kTool{
    "cloud-upload",
    "FILE --server HOST[:PORT] [--collection NAME | --form]",
    "Signs in, lists the user's collections and uploads the trace file into the named one\n"
    "(made when the user has none of that name).",
    {{"--server", "HOST[:PORT]", "the cloud's server (required)"},
     {"--collection", "NAME", "the collection to upload into; without it the collections are only listed"},
     {"--form", nullptr, "show the upload window over the trace instead"}},
    "cloud-upload 'C:\\traces\\Span A.sor' --server localhost:8443 --collection \"Survey 2026\"",
    1,
    1,
    "FILE",
    "Exit status: 0 uploaded (or listed, or the window closed), 1 failed, 2 a wrong command\n"
    "line, 3 cancelled."};

std::string Narrow(const vcl::UnicodeString& text) { return text.ToUtf8(); }

// The upload window over the trace as a trace window holds it.
int ShowUploadForm(const std::string& file, const std::string& server, int port)
{
  TRef ref{vcl::UnicodeString(file)};
  TSorFile stream("rb", ref.FileName.c_str());
  try {
    if (stream.GetStatus() == SorStatusOk)
      ref.Data->Read(stream);
  } catch (...) {
    stream.SetStatus(SorStatusReadError);
  }
  if (stream.GetStatus() != SorStatusOk) {
    std::fprintf(stderr, "cloud-upload: %s is not a trace file\n", file.c_str());
    return 1;
  }
  TfrmSingleFileUpload form(nullptr, &ref, port, server);
  form.Execute();
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::string& file = args.Operands()[0];
  const std::string collection = args.Value("--collection");
  const bool listOnly = !args.Has("--collection");
  const bool form = args.Has("--form");
  std::string server;
  int port = 0;
  if (!args.Has("--server"))
    return args.Wrong("no server given (--server HOST[:PORT])");
  if (!toolcli::SplitHostPort(args.Value("--server"), 443, server, port))
    return args.Wrong("'" + args.Value("--server") + "' is no HOST[:PORT]");
  if (form && !listOnly)
    return args.Wrong("--form and --collection exclude each other");
  if (!listOnly && collection.empty())
    return args.Wrong("enter name for new collection");

  // The file as the trace window holds it, read through the machine's paths.
  std::ifstream in(win::ToHostPath(vcl::UnicodeString(file).u16()), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cloud-upload: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Lumivex");
  SeedRandomGenerator();
  TStringResource strings;
  for (const TBuiltinStrings& table : BuiltinStringTables)
    strings.AddArray(table.Pairs, table.Count);
  StringResource = &strings;
  if (form)
    return ShowUploadForm(file, server, port);

  try {
    TFileUploader uploader(server, port);
    int login = uploader.Provider.LoginWithStoredCredentials(true);
    if (login != 1) {
      std::printf(login == 2 ? "Cancelled.\n" : "Sign-in failed: %s\n", uploader.Provider.GetLastError().c_str());
      return login == 2 ? 3 : 1;
    }
    std::printf("Signed in as %s\n", uploader.GetUserName().c_str());
    uploader.DownloadCollections();
    std::printf("%d collection(s)\n", uploader.GetCollectionCount());
    for (int i = 0; i < uploader.GetCollectionCount(); ++i)
      std::printf("  %s\n", Narrow(uploader.GetCollectionName(i)).c_str());
    if (listOnly) {
      uploader.Provider.Logout();
      return 0;
    }

    auto* entry = new TFileUploader::TSorFileEntry;
    entry->Data.assign(bytes.begin(), bytes.end());
    std::u16string wide = vcl::UnicodeString(file).u16();
    size_t slash = wide.find_last_of(u"\\/");
    entry->Name = vcl::UnicodeString(slash == std::u16string::npos ? wide : wide.substr(slash + 1)).ToUtf8();
    entry->CollectionName = collection;
    bool existed = uploader.CollectionExists(collection);
    uploader.Entries = {entry};
    bool failed = false;
    uploader.FileStartedNotifier = [&] { std::printf("Uploading file 1 of 1: %s\n", entry->Name.c_str()); };
    uploader.UploadFailedNotifier = [&] {
      failed = true;
      std::printf("File uploading error\n%s\n", Narrow(uploader.LastError).c_str());
    };
    bool uploaded = uploader.UploadEntries();
    if (uploaded && !failed)
      std::printf("1 file(s) uploaded successfully into %s collection \"%s\".\n", existed ? "the" : "the new",
                  collection.c_str());
    return uploaded && !failed ? 0 : 1;
  } catch (const vcl::Exception& e) {
    std::printf("Failed: %s\n", e.Message.ToUtf8().c_str());
    return 1;
  }
}
