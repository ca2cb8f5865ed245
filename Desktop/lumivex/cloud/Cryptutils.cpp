// The low-level DES calls are deprecated in OpenSSL 3 but stored passwords
// are enciphered with exactly them, so this unit keeps them.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Cryptutils.h"

#include <openssl/des.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "win/objbase.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// One past the highest digit value, 63, so it cannot be mistaken for a digit.
constexpr unsigned char kNotInAlphabet = 64;

struct DecodeTable {
  unsigned char values[128];
  DecodeTable()
  {
    std::fill(std::begin(values), std::end(values), kNotInAlphabet);
    for (unsigned char i = 0; i < 64; ++i)
      values[static_cast<unsigned char>(kAlphabet[i])] = i;
  }
};

const DecodeTable& Table()
{
  // Built on the first call; C++ lets one thread build it while others that arrive meanwhile wait.
  static const DecodeTable table;
  return table;
}

bool IsSkipped(unsigned char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '=';
}

// The key block after parity, or false when DES refuses the key.
bool MakeSchedule(const std::vector<unsigned char>& key, DES_cblock& block, DES_key_schedule& schedule)
{
  // The zero test comes before the parity step, which would turn a zero byte into 1 and hide it.
  if (key.size() != sizeof(DES_cblock) || std::find(key.begin(), key.end(), 0) != key.end())
    return false;
  std::memcpy(block, key.data(), sizeof block);
  DES_set_odd_parity(&block);
  return DES_set_key_checked(&block, &schedule) == 0;
}

}  // namespace

std::string Base64Encode(const std::string& bytes)
{
  // Keeps the output length below 2^32.
  constexpr uint64_t kMaxInput = (4294967295ull / 4) * 3;
  if (bytes.size() > kMaxInput)
    throw std::length_error("Converting too large a string to base64.");
  // Filled with "=" beforehand, so the padding is already in place: one input byte gives four
  // characters, of which two are overwritten.
  std::string out(((bytes.size() + 2) / 3) * 4, '=');
  uint32_t accumulator = 0;
  int bits = 0;
  size_t at = 0;
  for (unsigned char byte : bytes) {
    // Old bits run off the top of the 32; that does no harm, as just the low bits not yet written
    // are read.
    accumulator = (accumulator << 8) + byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out[at++] = kAlphabet[(accumulator >> bits) & 63];
    }
  }
  // Two or four bits are left when the length is no multiple of three, and zeros fill them up to
  // six. "A" (0x41) gives Q in the loop, then (0x41 << 4) & 63 = 16, again Q: "QQ==".
  if (bits > 0)
    out[at] = kAlphabet[(accumulator << (6 - bits)) & 63];
  return out;
}

std::string Base64Decode(const std::string& text)
{
  const DecodeTable& table = Table();
  std::string out;
  uint32_t accumulator = 0;
  int bits = 0;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsSkipped(c))
      continue;
    if (c >= 128 || table.values[c] == kNotInAlphabet)
      throw std::invalid_argument("This contains characters not legal in a base64 encoded string.");
    accumulator = (accumulator << 6) + table.values[c];
    bits += 6;
    // Fewer than eight bits left at the end are dropped: "QQ==" carries 12 bits, gives one byte
    // and drops four.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((accumulator >> bits) & 255));
    }
  }
  return out;
}

// Runs the same check as DesCfb64, so a key accepted here does not make that one throw.
bool IsUsableCredentialKey(const std::vector<unsigned char>& key)
{
  DES_cblock block;
  DES_key_schedule schedule;
  return MakeSchedule(key, block, schedule);
}

std::vector<unsigned char> DesCfb64(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key,
                                    int direction)
{
  DES_cblock block;
  DES_key_schedule schedule;
  if (!MakeSchedule(key, block, schedule))
    throw std::invalid_argument("The credential key is not a usable DES key.");
  std::vector<unsigned char> out(data.size(), 0);
  if (data.empty())
    return out;
  DES_cblock iv;
  // The cipher changes the vector as it goes, so it gets a copy, taken after MakeSchedule has
  // adjusted the parity. With position at 0 each call stands alone: data is deciphered whole, from
  // its first byte.
  std::memcpy(iv, block, sizeof iv);
  int position = 0;
  DES_cfb64_encrypt(data.data(), out.data(), static_cast<long>(data.size()), &schedule, &iv, &position, direction);
  return out;
}

std::vector<unsigned char> EncryptBytes(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key)
{
  return DesCfb64(data, key, DES_ENCRYPT);
}

std::vector<unsigned char> DecryptBytes(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key)
{
  return DesCfb64(data, key, DES_DECRYPT);
}

bool SeedRandomGenerator()
{
  std::vector<unsigned char> buffer;
  buffer.reserve(256);
  for (int i = 0; i < 16; ++i) {
    GUID guid{};
    // A GUID that cannot be made is left out; all 16 fill the reserved 256 bytes.
    if (CoCreateGuid(&guid) == S_OK) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(&guid);
      buffer.insert(buffer.end(), bytes, bytes + sizeof guid);
    }
  }
  RAND_seed(buffer.empty() ? nullptr : buffer.data(), static_cast<int>(buffer.size()));
  return true;
}
