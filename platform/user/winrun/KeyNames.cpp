/*
 * Turns the text of scripts into virtual-key codes, chords and message box answers by searching
 * small fixed tables. Input is made lower case first and then compared exactly. A chord is split
 * at its plus signs: the parts before the last must be modifiers, and the last is looked up as a
 * key and only then as a modifier. Text that fits nowhere gives an empty optional, not an error.
 */
#include "KeyNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "win/user.h"
#include "win/userctl.h"

namespace winrun {
namespace {

struct Name {
  const char* name;
  int value;
};

constexpr Name kKeys[] = {
    {"enter", VK_RETURN},
    {"return", VK_RETURN},
    {"esc", VK_ESCAPE},
    {"escape", VK_ESCAPE},
    {"tab", VK_TAB},
    {"space", VK_SPACE},
    {"backspace", VK_BACK},
    {"delete", VK_DELETE},
    {"del", VK_DELETE},
    {"insert", VK_INSERT},
    {"home", VK_HOME},
    {"end", VK_END},
    {"pgup", VK_PRIOR},
    {"pgdn", VK_NEXT},
    {"left", VK_LEFT},
    {"right", VK_RIGHT},
    {"up", VK_UP},
    {"down", VK_DOWN},
    {"f1", VK_F1},
    {"f2", VK_F2},
    {"f3", VK_F3},
    {"f4", VK_F4},
    {"f5", VK_F5},
    {"f6", VK_F6},
    {"f7", VK_F7},
    {"f8", VK_F8},
    {"f9", VK_F9},
    {"f10", VK_F10},
    {"f11", VK_F11},
    {"f12", VK_F12},
    {"apps", VK_APPS},
    {"pause", VK_PAUSE},
    {"multiply", VK_MULTIPLY},
    {"add", VK_ADD},
    {"subtract", VK_SUBTRACT},
};

constexpr Name kModifiers[] = {
    {"ctrl", VK_CONTROL},
    {"control", VK_CONTROL},
    {"shift", VK_SHIFT},
    {"alt", VK_MENU},
};

constexpr Name kAnswers[] = {
    {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
    {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO},       {"close", IDCLOSE},
};

// Compares exactly, so the names in the tables must be lower case, and callers pass lowered text.
// The first match wins.
std::optional<int> Lookup(const Name* table, size_t n, const std::string& text)
{
  for (size_t i = 0; i < n; ++i)
    if (text == table[i].name)
      return table[i].value;
  return std::nullopt;
}

std::string Lower(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Named keys come first, then a single letter or digit, whose virtual-key code is its upper-case
// ASCII code: "a" gives 0x41 and "5" gives 0x35. The casts to unsigned char are needed because the
// character functions are undefined for negative values.
std::optional<uint8_t> KeyOf(const std::string& part)
{
  if (auto k = Lookup(kKeys, std::size(kKeys), part))
    return static_cast<uint8_t>(*k);
  if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
    return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(part[0])));
  return std::nullopt;
}

}  // namespace

// "Ctrl+Shift+s" gives the modifiers VK_CONTROL and VK_SHIFT in the written order and the key 'S'.
// "a+b" fails because a is no modifier, and "ctrl+" fails because the part after the plus is
// empty.
std::optional<Chord> ParseChord(const std::string& text)
{
  std::string t = Lower(text);
  Chord chord;
  size_t start = 0;
  while (true) {
    size_t plus = t.find('+', start);
    std::string part = t.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos) {
      auto key = KeyOf(part);
      if (!key) {
        // A modifier alone ("alt") is a key too.
        auto m = Lookup(kModifiers, std::size(kModifiers), part);
        if (!m)
          return std::nullopt;
        key = static_cast<uint8_t>(*m);
      }
      chord.key = *key;
      return chord;
    }
    auto m = Lookup(kModifiers, std::size(kModifiers), part);
    if (!m)
      return std::nullopt;
    chord.modifiers.push_back(static_cast<uint8_t>(*m));
    start = plus + 1;
  }
}

std::optional<int> ParseBoxAnswer(const std::string& text)
{
  if (auto a = Lookup(kAnswers, std::size(kAnswers), Lower(text)))
    return a;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // The number must have digits, fill the text to its end and be positive: "12" is taken, while
  // "12x", "0", "-3" and an empty text are refused.
  if (end != text.c_str() && *end == 0 && v > 0)
    return static_cast<int>(v);
  return std::nullopt;
}

}  // namespace winrun
