/*
 * Seals a caller's bytes with AES-256-GCM under a key kept per machine, and opens them again,
 * behind the Windows data protection calls. Protecting fetches the key from a file, which is made
 * on first use, and writes header, description, nonce, ciphertext and tag into one block.
 * Unprotecting walks the same layout, checks the lengths before it copies, and hands out results
 * after the tag has matched. Both directions build the associated bytes with the same helper,
 * since any difference there makes the tag fail. Results come from LocalAlloc and belong to the
 * caller.
 */
#include "win/dpapi.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin/path.h"
#include "win/error.h"
#include "win/heap.h"

namespace {

constexpr char kMagic[4] = {'D', 'P', 'B', '1'};
// Twelve bytes is the nonce length GCM takes by default in OpenSSL, so neither direction sets a
// length. These sizes are part of the blob's layout: changing one makes blobs already stored
// unreadable.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
using Key = std::array<unsigned char, kKeySize>;

// Serialises the threads of this process in MachineKey; between processes the link step there
// decides.
std::mutex keyLock;

// Loops because read may return fewer bytes than asked: if 20 of 32 arrive, the next turn asks for
// the other 12. End of file counts as failure, so a short file does not pass for a whole one.
bool ReadAll(int fd, unsigned char* data, size_t size)
{
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The machine's key, made the first time any process asks for it.
std::optional<Key> MachineKey()
{
  std::lock_guard<std::mutex> hold(keyLock);
  const std::filesystem::path file = win::ToHostPath(u"\\Windows\\System\\protect.key");
  std::error_code error;
  // The error is not looked at here, as a folder that could not be made shows up when the file is
  // opened.
  std::filesystem::create_directories(file.parent_path(), error);
  Key key{};
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool read = ReadAll(fd, key.data(), key.size());
    ::close(fd);
    // A file too short for a key yields no key and is left alone. Making a new key over an
    // existing file would cut off the blobs sealed under the old one.
    if (read)
      return key;
    return std::nullopt;
  }
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return std::nullopt;
  // Written aside and linked into place, so two processes agree on one key.
  const std::string temporary = file.string() + ".tmp" + std::to_string(::getpid());
  // The name lies in the key's own folder because a hard link cannot cross file systems, and
  // carries the process id so that two processes do not write the same file. Mode 0600 passes to
  // the key file, since a link shares the permissions.
  fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return std::nullopt;
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  // link fails when the target exists, where rename would replace it. The first process to link
  // therefore wins, and a later one drops its own bytes and reads the winner's key into the same
  // array.
  if (!written || ::link(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return std::nullopt;
    const bool read = ReadAll(fd, key.data(), key.size());
    ::close(fd);
    return read ? std::optional<Key>(key) : std::nullopt;
  }
  ::unlink(temporary.c_str());
  return key;
}

// What the tag binds besides the data: the description and the entropy.
std::vector<unsigned char> Associated(const std::u16string& description, const DATA_BLOB* entropy)
{
  std::vector<unsigned char> data;
  // The length in front fixes where the description ends and the entropy begins, so moving bytes
  // from one to the other changes the result. For u"PIN" and three bytes of entropy this gives 4 +
  // 6 + 3 = 13 bytes.
  const uint32_t length = static_cast<uint32_t>(description.size());
  data.insert(data.end(), reinterpret_cast<const unsigned char*>(&length),
              reinterpret_cast<const unsigned char*>(&length) + 4);
  data.insert(data.end(), reinterpret_cast<const unsigned char*>(description.data()),
              reinterpret_cast<const unsigned char*>(description.data() + description.size()));
  // Absent entropy and a blob without a pointer add nothing, so the two are interchangeable.
  if (entropy != nullptr && entropy->pbData != nullptr)
    data.insert(data.end(), entropy->pbData, entropy->pbData + entropy->cbData);
  return data;
}

// Writes size bytes to cipher and 16 to tag. The associated bytes go in first, with a null output,
// because GCM wants them before any data.
bool Seal(const Key& key, const unsigned char* nonce, const std::vector<unsigned char>& aad, const BYTE* plain,
          size_t size, unsigned char* cipher, unsigned char* tag)
{
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int n = 0;
  // With no data the second update is skipped and n still holds the count of associated bytes,
  // hence the explicit offset of 0 for the final call. The tag can be fetched only after that
  // call.
  bool ok = context != nullptr && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(context, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
            (size == 0 || EVP_EncryptUpdate(context, cipher, &n, plain, static_cast<int>(size)) == 1) &&
            EVP_EncryptFinal_ex(context, cipher + (size == 0 ? 0 : n), &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  EVP_CIPHER_CTX_free(context);
  return ok;
}

bool Open(const Key& key, const unsigned char* nonce, const std::vector<unsigned char>& aad,
          const unsigned char* cipher, size_t size, const unsigned char* tag, unsigned char* plain)
{
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int n = 0;
  // The control call takes a pointer to non-const, so the tag is copied out of the caller's
  // read-only blob.
  unsigned char tagCopy[kTagSize];
  std::memcpy(tagCopy, tag, kTagSize);
  // Mirrors Seal, but the expected tag must be set before the final call, which does the
  // comparing. By then plain has already been filled, so its content counts only when this returns
  // true.
  bool ok = context != nullptr && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(context, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
            (size == 0 || EVP_DecryptUpdate(context, plain, &n, cipher, static_cast<int>(size)) == 1) &&
            EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagSize, tagCopy) == 1 &&
            EVP_DecryptFinal_ex(context, plain + (size == 0 ? 0 : n), &n) == 1;
  EVP_CIPHER_CTX_free(context);
  return ok;
}

BOOL Fail(DWORD error)
{
  SetLastError(error);
  return FALSE;
}

}  // namespace

extern "C" BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                                        PVOID, DWORD, DATA_BLOB* pDataOut)
{
  if (pDataIn == nullptr || pDataOut == nullptr || (pDataIn->cbData > 0 && pDataIn->pbData == nullptr))
    return Fail(ERROR_INVALID_PARAMETER);
  const std::optional<Key> key = MachineKey();
  if (!key)
    return Fail(ERROR_ACCESS_DENIED);
  const std::u16string description = szDataDescr ? szDataDescr : u"";
  // For the text "5807" with description u"PIN" this is 4 + 4 + 6 + 12 + 4 + 16 = 46 bytes.
  const size_t total = sizeof kMagic + 4 + description.size() * 2 + kNonceSize + pDataIn->cbData + kTagSize;
  auto* blob = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, total));
  if (blob == nullptr)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  unsigned char* p = blob;
  std::memcpy(p, kMagic, sizeof kMagic);
  p += sizeof kMagic;
  const uint32_t length = static_cast<uint32_t>(description.size());
  std::memcpy(p, &length, 4);
  p += 4;
  std::memcpy(p, description.data(), description.size() * 2);
  p += description.size() * 2;
  unsigned char* nonce = p;
  p += kNonceSize;
  // A fresh random nonce for each blob, as GCM must not use one twice under the same key. The
  // ciphertext starts at p and the tag follows it directly.
  if (RAND_bytes(nonce, kNonceSize) != 1 || !Seal(*key, nonce, Associated(description, pOptionalEntropy),
                                                  pDataIn->pbData, pDataIn->cbData, p, p + pDataIn->cbData)) {
    LocalFree(blob);
    return Fail(ERROR_ACCESS_DENIED);
  }
  pDataOut->cbData = static_cast<DWORD>(total);
  pDataOut->pbData = blob;
  return TRUE;
}

extern "C" BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                                          PVOID, DWORD, DATA_BLOB* pDataOut)
{
  if (pDataIn == nullptr || pDataOut == nullptr || pDataIn->pbData == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  const unsigned char* p = pDataIn->pbData;
  size_t left = pDataIn->cbData;
  // 36 bytes is the smallest blob, with empty description and data. Passing this keeps the
  // subtractions below from wrapping around.
  if (left < sizeof kMagic + 4 + kNonceSize + kTagSize || std::memcmp(p, kMagic, sizeof kMagic) != 0)
    return Fail(ERROR_INVALID_DATA);
  uint32_t length = 0;
  std::memcpy(&length, p + sizeof kMagic, 4);
  p += sizeof kMagic + 4;
  left -= sizeof kMagic + 4;
  // Dividing the room left avoids overflow from doubling a length read out of the blob. In the
  // 46-byte example 38 bytes remain, (38 - 28) / 2 = 5, so a length of 3 passes and 6 is refused.
  if (length > (left - kNonceSize - kTagSize) / 2)
    return Fail(ERROR_INVALID_DATA);
  std::u16string description(length, u'\0');
  std::memcpy(description.data(), p, length * 2);
  p += length * 2;
  left -= length * 2;
  const unsigned char* nonce = p;
  p += kNonceSize;
  left -= kNonceSize;
  const size_t size = left - kTagSize;
  const std::optional<Key> key = MachineKey();
  if (!key)
    return Fail(ERROR_ACCESS_DENIED);
  // One byte is asked for when the data is empty, so the caller still gets a block to free.
  auto* plain = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, size == 0 ? 1 : size));
  if (plain == nullptr)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!Open(*key, nonce, Associated(description, pOptionalEntropy), p, size, p + size, plain)) {
    LocalFree(plain);
    return Fail(ERROR_INVALID_DATA);
  }
  // The description is a second block that the caller frees separately. Its allocation is the last
  // step that can fail, so both outputs are written only on success.
  if (ppszDataDescr != nullptr) {
    auto* text = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (description.size() + 1) * 2));
    if (text == nullptr) {
      LocalFree(plain);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::memcpy(text, description.c_str(), (description.size() + 1) * 2);
    *ppszDataDescr = text;
  }
  pDataOut->cbData = static_cast<DWORD>(size);
  pDataOut->pbData = plain;
  return TRUE;
}
