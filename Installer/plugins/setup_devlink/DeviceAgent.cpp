/*
 * Checks the agent's file on the device, then packs, sends and decodes the calls to it. A task
 * goes from RunTaskOrFail through RunTask, which packs it with TaskBlock, to Call, and the reply
 * comes back the same way as bytes, then a number, then success or a TransferError. Both ways of
 * calling the agent pass through Verified first, which reads the file once per connection number
 * and keeps the outcome. The expected digest must therefore be set before the first call of a
 * connection.
 */
#include "DeviceAgent.h"

#include <openssl/evp.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FileTransfer.h"
#include "TaskRunner.h"
#include "win/codepage.h"
#include "win/heap.h"
#include "win/rapi.h"

namespace {

// The code sits at the start and the text at 524, where 260 two-byte characters fill the block to
// its end: 524 + 520 = 1044.
constexpr size_t kTaskBlockSize = 1044;
constexpr size_t kTaskTextAt = 524;
// Three slots of 528 bytes and a closing number of 4: 3 * 528 + 4 = 1588. A slot is a 520-byte
// path followed by two 4-byte numbers.
constexpr size_t kImageBlockSize = 1588;
constexpr size_t kImageSlot = 528;
constexpr DWORD kReadBlock = 65536;

// Writes the low byte first: 0x40000 becomes 00 00 04 00.
void Put32(std::vector<uint8_t>& block, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    block[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes no NUL of its own, so the block must be zero-filled beforehand.
void PutPath(std::vector<uint8_t>& block, size_t at, const std::u16string& path, const std::string& failure)
{
  // The field holds 259 characters and the NUL; a longer path is refused
  // rather than cut or run over the next field.
  if (path.size() > kAgentPathChars)
    throw TransferError(failure + " (the path is longer than " + std::to_string(kAgentPathChars) + " characters: '" +
                        win::WideToMultiByte(CP_ACP, path) + "')");
  for (size_t i = 0; i < path.size(); ++i) {
    block[at + 2 * i] = static_cast<uint8_t>(path[i] & 0xFF);
    block[at + 2 * i + 1] = static_cast<uint8_t>(path[i] >> 8);
  }
}

std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(std::string text)
{
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
    ++start;
  return text.substr(start);
}

// The SHA-256 of a device file read over the plain file calls, as hex;
// empty when it cannot be read whole.
std::string DeviceFileDigest(const std::u16string& path)
{
  HANDLE file =
      CeCreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return {};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  std::vector<uint8_t> buffer(kReadBlock);
  while (ok) {
    DWORD read = 0;
    // A failed read makes the whole digest empty, so part of a file is never taken for all of it;
    // a successful read of 0 bytes is the normal end.
    if (!CeReadFile(file, buffer.data(), kReadBlock, &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0)
      break;
    ok = EVP_DigestUpdate(context.get(), buffer.data(), read) == 1;
  }
  CeCloseHandle(file);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
    return {};
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(digits[digest[i] >> 4]);
    hex.push_back(digits[digest[i] & 15]);
  }
  return hex;
}

}  // namespace

std::vector<uint8_t> TaskBlock(uint32_t code, const std::u16string& text, const std::string& failure)
{
  std::vector<uint8_t> block(kTaskBlockSize, 0);
  Put32(block, 0, code);
  PutPath(block, kTaskTextAt, text, failure);
  return block;
}

std::vector<uint8_t> ImageBlock(const AgentImage (&images)[3], int32_t closing, const std::string& failure)
{
  std::vector<uint8_t> block(kImageBlockSize, 0);
  for (size_t i = 0; i < 3; ++i) {
    // The slots start at 0, 528 and 1056, which puts the closing number at 1584.
    const size_t at = i * kImageSlot;
    PutPath(block, at, images[i].path, failure);
    Put32(block, at + 520, static_cast<uint32_t>(images[i].first));
    Put32(block, at + 524, static_cast<uint32_t>(images[i].second));
  }
  Put32(block, 1584, static_cast<uint32_t>(closing));
  return block;
}

int32_t ReadBasedNumber(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 0)); }

void DeviceAgent::ReadSetting(const std::u16string& moduleFile)
{
  const size_t cut = moduleFile.find_last_of(u"\\/");
  const std::u16string file =
      (cut == std::u16string::npos ? std::u16string() : moduleFile.substr(0, cut + 1)) + u"setup_devlink.ini";
  HANDLE h =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the file the expected digest stays as it was.
  if (h == INVALID_HANDLE_VALUE)
    return;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  // Reading stops once 1 MiB has been gathered, which bounds the memory a huge file can take.
  while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read > 0 && text.size() < (1u << 20))
    text.append(buffer, read);
  CloseHandle(h);
  bool inAgent = false;
  size_t start = 0;
  // Handles a last line without a line feed too: end becomes the text's size and start moves one
  // past it, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      // Any other section header switches the reading off again, so the key counts only inside its
      // own section.
      inAgent = Lower(line) == "[agent]";
    } else if (inAgent) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && Lower(Trimmed(line.substr(0, eq))) == "sha256")
        expected_ = Lower(Trimmed(line.substr(eq + 1)));
    }
  }
}

void DeviceAgent::Check()
{
  std::lock_guard<std::mutex> hold(lock_);
  const int connection = runner_.connection.load();
  if (connection == checkedConnection_)
    return;
  // Noted before the outcome is known, so a file that failed the check is not read again until the
  // connection number changes. The lock is held throughout, and a second thread waits for the
  // result.
  checkedConnection_ = connection;
  // The length test comes first because an unreadable file gives an empty digest, which would
  // otherwise equal an empty setting.
  matched_ = expected_.size() == 64 && DeviceFileDigest(kAgentPath) == Lower(expected_);
}

bool DeviceAgent::Verified()
{
  // Check takes and releases the lock itself; calling it with the lock held would deadlock, as
  // std::mutex is not recursive.
  Check();
  std::lock_guard<std::mutex> hold(lock_);
  return matched_;
}

std::optional<std::vector<uint8_t>> DeviceAgent::Call(const char16_t* function, const std::vector<uint8_t>& input,
                                                      const std::string& failure)
{
  if (!Verified())
    throw TransferError(failure + " (the device agent \\Temp\\Tarvex.dll is not the one this installer ships)");
  BYTE* in = nullptr;
  // CeRapiInvoke frees the input buffer itself, so it must come from LocalAlloc and is not freed
  // here.
  if (!input.empty()) {
    in = static_cast<BYTE*>(LocalAlloc(0, input.size()));
    if (!in)
      throw TransferError(failure);
    std::memcpy(in, input.data(), input.size());
  }
  DWORD size = 0;
  BYTE* out = nullptr;
  const HRESULT result =
      CeRapiInvoke(kAgentPath, function, static_cast<DWORD>(input.size()), in, &size, &out, nullptr, 0);
  std::optional<std::vector<uint8_t>> reply;
  if (out) {
    // The reply is as long as the call says, whatever its bytes hold.
    reply.emplace(out, out + size);
    LocalFree(out);
  }
  // Tested only after the reply has been freed, so that a failed call does not leak it.
  if (FAILED(result))
    throw TransferError(failure);
  return reply;
}

void DeviceAgent::CallInStream(const char16_t* function)
{
  if (!Verified())
    return;
  IRAPIStream* stream = nullptr;
  DWORD size = 0;
  BYTE* out = nullptr;
  // Passing the address of a stream selects stream mode; Call passes null there and so blocks
  // until the reply is in.
  CeRapiInvoke(kAgentPath, function, 0, nullptr, &size, &out, &stream, 0);
}

std::optional<uint64_t> DeviceAgent::RunTask(uint32_t code, const std::u16string& text, const std::string& failure)
{
  const std::optional<std::vector<uint8_t>> reply = Call(u"RunTask", TaskBlock(code, text, failure), failure);
  if (!reply)
    return std::nullopt;
  const size_t wanted = code == kTaskFreeSpace ? 8 : 4;
  uint64_t value = 0;
  // Bytes are taken low first, so 20 00 00 00 reads as 32. A shorter reply leaves the upper bytes
  // 0.
  for (size_t i = 0; i < wanted && i < reply->size(); ++i)
    value |= uint64_t{(*reply)[i]} << (8 * i);
  return value;
}

void DeviceAgent::RunTaskOrFail(uint32_t code, const std::u16string& text, const std::string& failure)
{
  // No reply is no proof that the device did the work.
  const std::optional<uint64_t> result = RunTask(code, text, failure);
  if (!result || *result != 0)
    throw TransferError(failure);
}

std::u16string DeviceAgent::ErrorDescription()
{
  // RecordDeviceFailure calls this while handling another failure, so an error here gives an empty
  // text instead of replacing the first one.
  try {
    if (!runner_.connected)
      return {};
    const auto reply = Call(u"GetDeviceErrorDesc", {}, "");
    if (!reply)
      return {};
    std::u16string text;
    for (size_t i = 0; i + 1 < reply->size(); i += 2) {
      const char16_t c = static_cast<char16_t>((*reply)[i] | ((*reply)[i + 1] << 8));
      if (c == 0)
        break;
      text.push_back(c);
    }
    return text;
  } catch (const TransferError&) {
    return {};
  }
}
