// A desktop machine of its own for the cloud tests: a temporary root with
// its registry hive, a test authority with its server certificates, and the
// user's Cloud.ini trusting that authority.
#pragma once

#include <filesystem>
#include <string>

#include "cloud/TCloudSettings.h"
#include "net/TestCertificates.h"
#include "vcl/IniFiles.h"
#include "win/TempMachine.h"
#include "win/registry.h"

class CloudTestWorld {
public:
  CloudTestWorld() : machine_(win::MachineKind::Desktop, "cloud"), certificates_(machine_.Root() / "pki")
  {
    win::SetRegistryHive(machine_.Root() / "registry.hive");
    TrustFile(win::ToWindowsPath(certificates_.CaFile()));
  }
  ~CloudTestWorld() { win::SetRegistryHive({}); }

  // CloudCAFile as the user would set it (a path of the machine; empty: system store).
  void TrustFile(const std::u16string& windowsPath)
  {
    vcl::TIniFile ini(win::ToWindowsPath(TCloudSettings::Folder() / "Cloud.ini"));
    ini.WriteString(u"Cloud", u"CloudCAFile", windowsPath);
  }

  const net::testing::TestCertificates& Certificates() const { return certificates_; }
  const std::filesystem::path& Root() const { return machine_.Root(); }

private:
  win::testing::TempMachine machine_;
  net::testing::TestCertificates certificates_;
};
