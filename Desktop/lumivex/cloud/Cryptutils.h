// Small services of the cloud features: Base64 of byte strings, the DES
// cipher of the stored cloud password, and the seeding of OpenSSL's random
// generator at start.
#pragma once

#include <string>
#include <vector>

// The Base64 text of the bytes, standard alphabet, padded, no line breaks.
// std::length_error for an input whose text would not fit 32 bits.
std::string Base64Encode(const std::string& bytes);
// The bytes of a Base64 text; white space and "=" are skipped anywhere.
// std::invalid_argument at the first character outside the alphabet.
std::string Base64Decode(const std::string& text);

// Single DES in 64-bit cipher feedback over the data, with the
// parity-adjusted key as the initialisation vector: the stored passwords'
// form, kept as it is. Direction 1 enciphers, 0 deciphers. The key must be
// 8 bytes that DES_set_key_checked accepts (after parity); else
// std::invalid_argument (its text never shows the key).
std::vector<unsigned char> DesCfb64(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key,
                                    int direction);
std::vector<unsigned char> EncryptBytes(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key);
std::vector<unsigned char> DecryptBytes(const std::vector<unsigned char>& data, const std::vector<unsigned char>& key);
// True when the key is one DesCfb64 takes: 8 bytes, none zero, and not a
// weak or semi-weak DES key.
bool IsUsableCredentialKey(const std::vector<unsigned char>& key);

// Seeds OpenSSL's generator with 16 new GUIDs; always true.
bool SeedRandomGenerator();
