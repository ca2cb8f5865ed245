// The cloud features' settings of the current user, in the per-user folder
// (CSIDL_APPDATA)\Lumivex:
// - "CredentialKey": the 8-byte key of the stored password, a file of its
//   own (mode 0600), made with random bytes on first use;
// - "Cloud.ini", [Cloud] CloudCAFile: the authorities that both transports
//   (the SOAP sign-in and the data service's WinInet requests) trust, a
//   path of the machine; empty or absent: the system's store.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TCloudSettings {
public:
  // The key, made when the file is absent; empty (with a log record that
  // never shows the key) when the file holds no usable key or cannot be made.
  static std::vector<unsigned char> CredentialKey();
  // The host path of CloudCAFile, empty for the system store. Hands the same
  // file to WinInet, so that both transports trust alike.
  static std::string TrustedCaFile();

  static std::filesystem::path Folder();
};
