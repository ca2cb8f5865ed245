/*
 * Locates the per-user settings folder and serves two settings from it: the key for the stored
 * password and the authority file for TLS. CredentialKey asks Folder for the place, reads the key
 * file or makes one, and tests the bytes before it returns them. Nothing is cached, so each call
 * goes to the disk again. A missing folder or an unusable key comes back as an empty value that
 * callers must test for.
 */
#include "TCloudSettings.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "CloudLog.h"
#include "Cryptutils.h"
#include "standin/path.h"
#include "vcl/AnsiString.h"
#include "vcl/IniFiles.h"
#include "win/shfolder.h"
#include "win/wininet.h"

namespace {

constexpr size_t kKeySize = 8;

std::vector<unsigned char> NewKey()
{
  std::vector<unsigned char> key(kKeySize);
  // RAND_bytes may fail and a random key may be one that IsUsableCredentialKey refuses; either
  // leads to another draw, and after 64 draws the empty vector means no key.
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) == 1 && IsUsableCredentialKey(key))
      return key;
  }
  return {};
}

// Writes a new key file that only its user can read; false when it exists
// already or cannot be made.
bool CreateKeyFile(const std::filesystem::path& path, const std::vector<unsigned char>& key)
{
  // O_EXCL lets just one of two processes create the file; the loser gets false and CredentialKey
  // then reads the winner's key.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  // A partly written file would make O_EXCL fail on later calls, so it is removed.
  if (!ok)
    std::filesystem::remove(path);
  return ok;
}

bool ReadKeyFile(const std::filesystem::path& path, std::vector<unsigned char>& key)
{
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // Room for one byte more than a key: a file of 9 bytes or more yields 9 and is refused, instead
  // of passing as its first 8.
  std::array<unsigned char, kKeySize + 1> buffer{};
  ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (n < 0)
    return false;
  key.assign(buffer.begin(), buffer.begin() + n);
  return true;
}

}  // namespace

std::filesystem::path TCloudSettings::Folder()
{
  char appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE))
    return {};
  std::filesystem::path folder = win::ToHostPath(vcl::UnicodeString(vcl::AnsiString(appData)).c_str()) / "Lumivex";
  std::error_code ec;
  // The error_code form keeps a failed creation from throwing; the path is returned all the same,
  // and opening a file in it fails later.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::vector<unsigned char> TCloudSettings::CredentialKey()
{
  std::filesystem::path folder = Folder();
  if (folder.empty()) {
    CloudLogError("CredentialKey: no folder for the user's settings");
    return {};
  }
  std::filesystem::path path = folder / "CredentialKey";
  std::vector<unsigned char> key;
  if (!ReadKeyFile(path, key)) {
    std::vector<unsigned char> fresh = NewKey();
    if (fresh.empty() || !CreateKeyFile(path, fresh)) {
      // Another process may have made it meanwhile.
      if (!ReadKeyFile(path, key)) {
        CloudLogError("CredentialKey: the setting cannot be made", path.c_str());
        return {};
      }
    } else {
      key = fresh;
    }
  }
  // Needed for a key read from disk, since the file can hold any bytes of any length.
  if (!IsUsableCredentialKey(key)) {
    CloudLogError(
        "CredentialKey: the setting is not 8 non-zero bytes of a usable DES key; credentials are neither "
        "stored nor read",
        path.c_str());
    return {};
  }
  return key;
}

std::string TCloudSettings::TrustedCaFile()
{
  std::string hostPath;
  std::filesystem::path folder = Folder();
  if (!folder.empty()) {
    vcl::TIniFile ini(win::ToWindowsPath(folder / "Cloud.ini"));
    vcl::UnicodeString setting = ini.ReadString(u"Cloud", u"CloudCAFile", u"");
    if (!setting.IsEmpty())
      hostPath = win::ToHostPath(setting.c_str()).string();
  }
  // Called with an empty path too, so that WinInet also learns when the setting is gone.
  WinInetSetTrustedCaFile(hostPath.c_str());
  return hostPath;
}
