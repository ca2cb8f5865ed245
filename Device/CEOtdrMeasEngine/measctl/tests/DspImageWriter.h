// Program images in the three forms the loader reads, made from a list of
// 24-bit program words: hex text ("EXE"), plain binary and scrambled "BIT".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// "@P", the start address, then one word a line.
inline std::string HexImage(const std::vector<uint32_t>& words, uint16_t start, char memory = 'P')
{
  char line[16];
  std::string text = std::string("@") + memory + "\n";
  std::snprintf(line, sizeof line, "%04X\n", start);
  text += line;
  for (uint32_t w : words) {
    std::snprintf(line, sizeof line, "%06X\n", w & 0xFFFFFF);
    text += line;
  }
  return text;
}

// Three bytes a word, most significant first.
inline std::string BinaryImage(const std::vector<uint32_t>& words)
{
  std::string bytes;
  for (uint32_t w : words) {
    bytes.push_back(static_cast<char>((w >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((w >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(w & 0xFF));
  }
  return bytes;
}

// The binary form with the words last first and every byte XOR 0xA5.
inline std::string BitImage(const std::vector<uint32_t>& words)
{
  const std::string plain = BinaryImage(words);
  std::string bytes;
  for (size_t g = plain.size(); g >= 3; g -= 3)
    for (size_t i = g - 3; i < g; ++i)
      bytes.push_back(static_cast<char>(static_cast<uint8_t>(plain[i]) ^ 0xA5));
  return bytes;
}
