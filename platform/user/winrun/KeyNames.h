// Key names of winrun scripts: "enter", "f2", "a", "5", chords such as
// "ctrl+shift+s" (modifiers ctrl, shift, alt before the key).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace winrun {

struct Chord {
  std::vector<uint8_t> modifiers;
  uint8_t key = 0;
};

std::optional<Chord> ParseChord(const std::string& text);

// Button answers of message boxes: "ok", "yes", ... or a number.
std::optional<int> ParseBoxAnswer(const std::string& text);

}  // namespace winrun
