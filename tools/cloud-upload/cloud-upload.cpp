// cloud-upload FILE --server HOST:PORT [--collection NAME]
//
// Signs in (stored credentials, else the login dialog), reads the user's
// collections, and uploads the trace file into the named collection,
// making it when the user has none of that name. Without --collection the
// collections are listed and nothing is uploaded. Exit codes: 0 uploaded
// (or listed), 1 failed, 2 cancelled, 3 usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Cryptutils.h"
#include "Fupload.h"
#include "LumivexGlobals.h"
#include "TStringResource.h"
#include "standin/path.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: cloud-upload FILE --server HOST[:PORT] [--collection NAME]\n");
  return 3;
}

std::string Narrow(const vcl::UnicodeString& text) { return text.ToUtf8(); }

}  // namespace

int main(int argc, char** argv)
{
  std::string file, server, collection;
  bool listOnly = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--server" || a == "--collection") && i + 1 < argc) {
      (a == "--server" ? server : collection) = argv[++i];
      if (a == "--collection")
        listOnly = false;
    } else if (file.empty() && a.rfind("--", 0) != 0) {
      file = a;
    } else {
      return Usage();
    }
  }
  int port = 443;
  size_t colon = server.rfind(':');
  if (colon != std::string::npos) {
    port = std::atoi(server.c_str() + colon + 1);
    server.erase(colon);
  }
  if (file.empty() || server.empty() || port <= 0 || port > 65535)
    return Usage();
  if (!listOnly && collection.empty()) {
    std::fprintf(stderr, "cloud-upload: enter name for new collection\n");
    return 3;
  }

  // The file as the trace window holds it, read through the machine's paths.
  std::ifstream in(win::ToHostPath(vcl::UnicodeString(file).u16()), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cloud-upload: cannot read %s\n", file.c_str());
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

  try {
    TFileUploader uploader(server, port);
    int login = uploader.Provider.LoginWithStoredCredentials(true);
    if (login != 1) {
      std::printf(login == 2 ? "Cancelled.\n" : "Sign-in failed: %s\n", uploader.Provider.GetLastError().c_str());
      return login == 2 ? 2 : 1;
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
