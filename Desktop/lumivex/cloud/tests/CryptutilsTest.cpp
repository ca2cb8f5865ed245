/*
 * Checks Base64 coding and DES enciphering in 64-bit cipher feedback, both against fixed answers
 * and by sending data out and back. The fixed answers pin the format itself, since a round trip
 * would also pass if both directions shared a mistake. The tests keep no state between them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/Cryptutils.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Hex(const std::string& hex)
{
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Base64, Rfc4648VectorsBothWays)
{
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded) << plain;
    EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
  }
}

TEST(Base64, EveryByteValueRoundTripsIncludingZero)
{
  std::string all;
  for (int i = 0; i < 256; ++i)
    all.push_back(static_cast<char>(i));
  // The explicit length keeps the zeros, at which a plain literal would end. The total of 259
  // bytes is one over a multiple of three, so the text has 87 * 4 = 348 characters.
  all += std::string("\0\0\xff", 3);
  std::string text = Base64Encode(all);
  EXPECT_EQ(text.size(), ((all.size() + 2) / 3) * 4);
  EXPECT_EQ(Base64Decode(text), all);
  EXPECT_EQ(Base64Encode(std::string("\0", 1)), "AA==");
  // The bits 111110 111111 1111 give the values 62, 63 and, filled up with two zeros, 60, so both
  // characters at the end of the alphabet occur.
  EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, LongInputHasNoLineBreaks)
{
  // 49,152 bytes make 16,384 whole groups of three, and the one byte over forces two pads.
  std::string big(48 * 1024 + 1, 'x');
  std::string text = Base64Encode(big);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "==");
  EXPECT_EQ(Base64Decode(text), big);
}

TEST(Base64, WhiteSpaceAndPadsAreSkippedAnywhere)
{
  for (const char* text : {"Zm9vYmFy", "Zm9v\r\nYmFy", " Z m 9 v\tY\vm\fF y ", "Zm=9vY==mFy", "Zm9vYmFy===="})
    EXPECT_EQ(Base64Decode(text), "foobar") << text;
  EXPECT_EQ(Base64Decode("Zm9vYg"), "foob");  // without pads
  EXPECT_EQ(Base64Decode("Zm9vY"), "foo");    // six bits left over are dropped
  EXPECT_EQ(Base64Decode("===\n"), "");
}

TEST(Base64, CharactersOutsideTheAlphabetThrow)
{
  // These are std::string and not char pointers so that the last one can carry its zero byte into
  // the decoder.
  const std::string texts[] = {"Zm9v-mFy", "Zm9v_mFy", "Zm9v*", ".", "Zm9v\x80", "\xc3\xa9", std::string("Zm9v\0", 5)};
  for (const std::string& text : texts) {
    try {
      Base64Decode(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "This contains characters not legal in a base64 encoded string.");
    }
  }
}

TEST(DesCfb64, KnownAnswerWithTheKeyAsInitialisationVector)
{
  // Computed apart from this code with the OpenSSL command line (des-cfb, the
  // 64-bit feedback mode, -K and -iv both 0123456789ABCDEF).
  const Bytes key = Hex("0123456789ABCDEF");
  const Bytes plain = Text("Now is the time for all ");
  const Bytes cipher = Hex("18a37ec7a6af6c9bf4c41d10f7dd525fb37240dcb439356e");
  EXPECT_EQ(EncryptBytes(plain, key), cipher);
  EXPECT_EQ(DecryptBytes(cipher, key), plain);
}

TEST(DesCfb64, RoundTripKeepsLengthAndRepeats)
{
  const Bytes key = Hex("1032547698BADCFE");
  // The lengths lie on both sides of the 8-byte DES block. Cipher feedback works without padding,
  // so 9 bytes must give 9 and not 16.
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 100u}) {
    Bytes plain(length);
    for (size_t i = 0; i < length; ++i)
      plain[i] = static_cast<unsigned char>(i * 37 + 1);
    Bytes cipher = EncryptBytes(plain, key);
    EXPECT_EQ(cipher.size(), length);
    // Two empty vectors are equal, so the comparison makes sense only from one byte on.
    if (length) {
      EXPECT_NE(cipher, plain);
    }
    EXPECT_EQ(EncryptBytes(plain, key), cipher) << "every call starts afresh";
    EXPECT_EQ(DecryptBytes(cipher, key), plain);
  }
}

TEST(DesCfb64, KeysThatDifferOnlyInParityBitsEncipherAlike)
{
  const Bytes plain = Text("secret-ish");
  // DES ignores the lowest bit of each key byte, and 10 and 11, 32 and 33 and so on differ just
  // there. The key also serves as the initialisation vector, so the results agree only if those
  // bits have no effect there either.
  EXPECT_EQ(EncryptBytes(plain, Hex("1032547698BADCFE")), EncryptBytes(plain, Hex("1133557799BBDDFF")));
  // 10 and 12 differ in the second lowest bit, which does belong to the key.
  EXPECT_NE(EncryptBytes(plain, Hex("1032547698BADCFE")), EncryptBytes(plain, Hex("1232547698BADCFE")));
}

TEST(DesCfb64, UnusableKeysAreRefusedWithoutShowingThem)
{
  const Bytes plain = Text("x");
  const char* keys[] = {
      "01234567",            // 4 bytes
      "0123456789ABCD",      // 7 bytes
      "0123456789ABCDEF01",  // 9 bytes
      "0123456700ABCDEF",    // a zero byte
      "0101010101010101",    // weak
      "FEFEFEFEFEFEFEFE",    // weak
      "01FE01FE01FE01FE",    // semi-weak
      "1F011F010E010E01",    // semi-weak
      "E0FEE0FEF1FEF1FE",    // semi-weak
  };
  for (const char* hex : keys) {
    const Bytes key = Hex(hex);
    EXPECT_FALSE(IsUsableCredentialKey(key)) << hex;
    try {
      EncryptBytes(plain, key);
      ADD_FAILURE() << "accepted " << hex;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).find(hex), std::string::npos);
    }
  }
  EXPECT_TRUE(IsUsableCredentialKey(Hex("0123456789ABCDEF")));
}

}  // namespace
