// Build tool: writes a hive file from a registry text ("REGEDIT4" form,
// UTF-8): key lines in brackets (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER),
// then "name"="text", "name"=dword:0000000f or "name"=hex:01,ff,...
// Usage: make_hive <hive file> <registry text>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "standin/text.h"
#include "win/registry.h"

namespace {

std::u16string Wide(const std::string& utf8) { return win::Utf8ToUtf16(utf8); }

// A quoted text starting at pos (on the quote); \\ and \" are escapes.
bool Quoted(const std::string& line, size_t& pos, std::string& out)
{
  // The text is appended to out, so the caller passes it empty. On success pos stands just past
  // the closing quote, where the caller looks for the equals sign.
  if (pos >= line.size() || line[pos] != '"')
    return false;
  for (++pos; pos < line.size(); ++pos) {
    // Whatever follows the backslash is kept as it stands, so an escaped quote does not end the
    // text.
    if (line[pos] == '\\' && pos + 1 < line.size()) {
      out += line[++pos];
    } else if (line[pos] == '"') {
      ++pos;
      return true;
    } else {
      out += line[pos];
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cerr << "usage: make_hive <hive> <registry text>\n";
    return 2;
  }
  const std::filesystem::path hive = argv[1];
  std::filesystem::create_directories(hive.parent_path());
  // The old hive goes before the registry is pointed at this path, so no earlier values mix with
  // those of the text.
  std::filesystem::remove(hive);
  win::SetRegistryHive(hive);
  std::ifstream in(argv[2]);
  if (!in) {
    std::cerr << "make_hive: cannot read " << argv[2] << "\n";
    return 1;
  }
  const std::string machinePrefix = "HKEY_LOCAL_MACHINE\\";
  const std::string userPrefix = "HKEY_CURRENT_USER\\";
  HKEY key = nullptr;
  std::string line;
  // Skipped lines are counted too, so the number in a message matches the text file.
  for (int number = 1; std::getline(in, line); ++number) {
    // Lines ending in CR LF keep the CR after getline; it would hide the closing bracket and make
    // blank lines look filled.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == ';' || line == "REGEDIT4")
      continue;
    if (line[0] == '[') {
      if (key != nullptr)
        RegCloseKey(key);
      key = nullptr;
      // Cuts off the first and last characters; the test below rejects the line if the last was
      // not a bracket.
      const std::string path = line.substr(1, line.size() - 2);
      const bool machine = path.rfind(machinePrefix, 0) == 0;
      if (line.back() != ']' || (!machine && path.rfind(userPrefix, 0) != 0)) {
        std::cerr << argv[2] << ":" << number << ": only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER keys\n";
        return 1;
      }
      const std::u16string sub = Wide(path.substr((machine ? machinePrefix : userPrefix).size()));
      if (RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        std::cerr << argv[2] << ":" << number << ": cannot create the key\n";
        return 1;
      }
      continue;
    }
    size_t pos = 0;
    std::string name, value;
    // Typed values are tried first. A string value fails this test after Quoted has already moved
    // pos and filled name.
    if (key != nullptr && Quoted(line, pos, name) && pos < line.size() && line[pos] == '=' &&
        (line.compare(pos + 1, 6, "dword:") == 0 || line.compare(pos + 1, 4, "hex:") == 0)) {
      const std::u16string wideName = Wide(name);
      if (line.compare(pos + 1, 6, "dword:") == 0) {
        // The digits start after the equals sign and the six characters of the prefix: 0000000f is
        // stored as 15.
        const DWORD number32 = static_cast<DWORD>(std::stoul(line.substr(pos + 7), nullptr, 16));
        RegSetValueExW(key, wideName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number32), 4);
      } else {
        std::vector<BYTE> bytes;
        // Each byte takes two digits and a comma, hence the step of 3: 01,ff gives 1 and 255.
        // Nothing after the prefix gives an empty value.
        for (size_t at = pos + 5; at + 2 <= line.size(); at += 3)
          bytes.push_back(static_cast<BYTE>(std::stoul(line.substr(at, 2), nullptr, 16)));
        RegSetValueExW(key, wideName.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
      }
      continue;
    }
    // Reading starts over from the line's beginning; without clearing, the name would be appended
    // to itself.
    pos = 0;
    name.clear();
    // Stepping over the equals sign puts pos on the value's opening quote, as Quoted requires.
    if (key == nullptr || !Quoted(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
        !Quoted(line, ++pos, value)) {
      std::cerr << argv[2] << ":" << number << ": not a string value line\n";
      return 1;
    }
    const std::u16string wideName = Wide(name);
    const std::u16string wideValue = Wide(value);
    // The size is in bytes and includes the terminating null: a text of 3 characters is stored
    // with (3 + 1) * 2 = 8.
    RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideValue.c_str()),
                   static_cast<DWORD>((wideValue.size() + 1) * sizeof(char16_t)));
  }
  // Still null when the text held no key line.
  if (key != nullptr)
    RegCloseKey(key);
  RegFlushKey(HKEY_LOCAL_MACHINE);
  return 0;
}
