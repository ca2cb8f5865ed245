/*
 * Converts between a shortcut value, its parts and its text. The value holds the virtual key in
 * its low byte and the modifier bits beside it; ShortCut joins them and ShortCutToKey splits them.
 * ShortCutToText and TextToShortCut share the tables of key names and modifiers. A result of 0 or
 * empty text stands for no shortcut.
 */
#include "vcl/ShortCuts.h"

#include <string>
#include <string_view>

namespace vcl {

namespace {

struct KeyName {
  WORD key;
  const char16_t* name;
};

// The names ShortCutToText writes (and TextToShortCut reads).
constexpr KeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"},     {VK_TAB, u"Tab"},        {VK_RETURN, u"Enter"},  {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"},   {VK_PRIOR, u"PgUp"},     {VK_NEXT, u"PgDn"},     {VK_END, u"End"},
    {VK_HOME, u"Home"},     {VK_LEFT, u"Left"},      {VK_UP, u"Up"},         {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},     {VK_INSERT, u"Ins"},     {VK_DELETE, u"Del"},    {VK_NUMPAD0, u"Num 0"},
    {VK_NUMPAD1, u"Num 1"}, {VK_NUMPAD2, u"Num 2"},  {VK_NUMPAD3, u"Num 3"}, {VK_NUMPAD4, u"Num 4"},
    {VK_NUMPAD5, u"Num 5"}, {VK_NUMPAD6, u"Num 6"},  {VK_NUMPAD7, u"Num 7"}, {VK_NUMPAD8, u"Num 8"},
    {VK_NUMPAD9, u"Num 9"}, {VK_MULTIPLY, u"Num *"}, {VK_ADD, u"Num +"},     {VK_SUBTRACT, u"Num -"},
    {VK_DECIMAL, u"Num ."}, {VK_DIVIDE, u"Num /"},
};

// Other spellings people write; read only.
constexpr KeyName kKeyAliases[] = {
    {VK_BACK, u"Backspace"}, {VK_RETURN, u"Return"}, {VK_ESCAPE, u"Escape"}, {VK_PRIOR, u"PageUp"},
    {VK_NEXT, u"PageDown"},  {VK_INSERT, u"Insert"}, {VK_DELETE, u"Delete"},
};

struct Modifier {
  TShortCut bit;
  const char16_t* prefix;
};

// ShortCutToText writes the prefixes in the order of this table; TextToShortCut accepts them in
// any order.
constexpr Modifier kModifiers[] = {
    {scShift, u"Shift+"},
    {scCtrl, u"Ctrl+"},
    {scAlt, u"Alt+"},
};

// Changes ASCII letters only: 'q' is 113, and 113 - 32 = 81 is 'Q'.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameAscii(std::u16string_view a, std::u16string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i]))
      return false;
  return true;
}

bool StartsWithAscii(std::u16string_view text, std::u16string_view prefix)
{
  return text.size() >= prefix.size() && SameAscii(text.substr(0, prefix.size()), prefix);
}

UnicodeString KeyText(WORD key)
{
  // The virtual key codes of digits and letters equal their character codes, so the key is its own
  // name.
  if ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z'))
    return UnicodeString(static_cast<char16_t>(key));
  if (key >= VK_F1 && key <= VK_F24)
    return UnicodeString(u"F") + UnicodeString(static_cast<int>(key - VK_F1 + 1));
  for (const KeyName& k : kKeyNames)
    if (k.key == key)
      return k.name;
  return {};
}

WORD KeyFromText(std::u16string_view name)
{
  if (name.size() == 1) {
    char16_t c = Upper(name[0]);
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
      return c;
  }
  if (name.size() >= 2 && Upper(name[0]) == u'F') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      // Testing n before the next digit is added stops long numbers early: "F2500" has n = 25 at
      // its first 0 and ends as no function key.
      if (name[i] < u'0' || name[i] > u'9' || n > 24) {
        n = 0;
        break;
      }
      n = n * 10 + (name[i] - u'0');
    }
    // A leading zero is refused, so "F05" is not F5, while "F12" gives n = 12 and VK_F1 + 11.
    if (name[1] != u'0' && n >= 1 && n <= 24)
      return static_cast<WORD>(VK_F1 + n - 1);
  }
  for (const KeyName& k : kKeyNames)
    if (SameAscii(name, k.name))
      return k.key;
  for (const KeyName& k : kKeyAliases)
    if (SameAscii(name, k.name))
      return k.key;
  return 0;
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
  // A key above 0xFF would reach into the bits beside the key, so it gives no shortcut.
  if (Key == 0 || (Key & 0xFF00) != 0)
    return 0;
  TShortCut result = Key;
  if (Shift.Contains(ssShift))
    result |= scShift;
  if (Shift.Contains(ssCtrl))
    result |= scCtrl;
  if (Shift.Contains(ssAlt))
    result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut Value, WORD& Key, TShiftState& Shift)
{
  Key = Value & 0xFF;
  Shift = TShiftState();
  if (Value & scShift)
    Shift << ssShift;
  if (Value & scCtrl)
    Shift << ssCtrl;
  if (Value & scAlt)
    Shift << ssAlt;
}

TShortCut TextToShortCut(const UnicodeString& Text)
{
  std::u16string_view rest = Text.u16();
  TShortCut modifiers = 0;
  // The passes repeat until one strips nothing, because a prefix may follow one that stands later
  // in the table: "Ctrl+Shift+A" loses Ctrl+ in the first pass and Shift+ in the second.
  for (bool found = true; found;) {
    found = false;
    for (const Modifier& m : kModifiers) {
      // "Num +" and a bare "+" are keys, not a modifier's separator.
      if (rest.size() > std::u16string_view(m.prefix).size() && StartsWithAscii(rest, m.prefix)) {
        modifiers |= m.bit;
        rest.remove_prefix(std::u16string_view(m.prefix).size());
        found = true;
      }
    }
  }
  WORD key = KeyFromText(rest);
  return key ? static_cast<TShortCut>(key | modifiers) : 0;
}

UnicodeString ShortCutToText(TShortCut Value)
{
  UnicodeString name = KeyText(Value & 0xFF);
  // A key without a name gives empty text even when modifiers are set.
  if (name.IsEmpty())
    return {};
  UnicodeString result;
  for (const Modifier& m : kModifiers)
    if (Value & m.bit)
      result += m.prefix;
  return result + name;
}

}  // namespace vcl
