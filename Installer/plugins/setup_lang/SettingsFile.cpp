/*
 * Reads an ini-style file into sections of entries and writes it back in the same order. Comment
 * lines are kept as entries, so they survive a save, while blank lines are dropped and one is
 * written after each section. Sections and entries live in lists, so references from Find and Get
 * stay valid when more are added.
 */
#include "SettingsFile.h"

#include <cstdio>

#include "win/codepage.h"
#include "win/fileapi.h"
#include "win/wstdio.h"

namespace {

std::u16string Wide(const std::string& text) { return win::MultiByteToWide(CP_ACP, text); }

// One whole line (however long), without its line feed; false at the end.
bool ReadLine(FILE* in, std::string& line)
{
  line.clear();
  int c = 0;
  while ((c = std::fgetc(in)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  // A last line without a line feed still counts: the end of the file is reported once nothing was
  // read before it.
  return c != EOF || !line.empty();
}

}  // namespace

SettingsFile::Entry* SettingsFile::Section::Find(const std::string& key)
{
  for (Entry& e : entries)
    if (e.key == key)
      return &e;
  return nullptr;
}

SettingsFile::Entry& SettingsFile::Section::Get(const std::string& key)
{
  if (Entry* e = Find(key))
    return *e;
  entries.push_back(Entry{key, std::nullopt});
  return entries.back();
}

SettingsFile::Section* SettingsFile::Find(const std::string& name)
{
  for (Section& s : sections_)
    if (s.name == name)
      return &s;
  return nullptr;
}

SettingsFile::Section& SettingsFile::Get(const std::string& name)
{
  if (Section* s = Find(name))
    return *s;
  sections_.push_back(Section{name, {}});
  return sections_.back();
}

SettingsFile SettingsFile::Read(const std::string& path)
{
  SettingsFile file;
  file.path_ = path;
  FILE* in = _wfopen(Wide(path).c_str(), u"rt");
  if (!in)
    return file;
  // Gives lines before the first header a place to go.
  file.sections_.push_back(Section{});
  Section* current = &file.sections_.front();
  std::string line;
  while (ReadLine(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    if (line[0] == '[') {
      // "[Fonts]" has 7 characters, so 5 are taken from the second on: "Fonts". A header seen
      // before continues its section instead of starting another.
      current = &file.Get(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t equals = line.find('=');
    Entry entry{line.substr(0, equals), std::nullopt};
    if (equals != std::string::npos)
      entry.value = line.substr(equals + 1);
    Entry* existing = current->Find(entry.key);
    // Comment lines are appended even when their text repeats. A repeated key updates its first
    // entry: "a=1" followed by "a=2" leaves one entry with the value 2.
    if (line[0] == ';' || line[0] == '#' || !existing)
      current->entries.push_back(std::move(entry));
    else
      existing->value = std::move(entry.value);
  }
  std::fclose(in);
  return file;
}

bool SettingsFile::Write() const
{
  const std::u16string target = Wide(path_);
  const std::u16string temporary = target + u".new";
  FILE* out = _wfopen(temporary.c_str(), u"wt");
  if (!out)
    return false;
  bool ok = true;
  for (const Section& s : sections_) {
    // Sections without entries, such as those a mere lookup added, are not written.
    if (s.entries.empty())
      continue;
    if (!s.name.empty())
      ok = ok && std::fprintf(out, "[%s]\n", s.name.c_str()) >= 0;
    for (const Entry& e : s.entries) {
      if (e.value)
        ok = ok && std::fprintf(out, "%s=%s\n", e.key.c_str(), e.value->c_str()) >= 0;
      else
        ok = ok && std::fprintf(out, "%s\n", e.key.c_str()) >= 0;
    }
    ok = ok && std::fputs("\n", out) >= 0;
  }
  // Closing flushes buffered text and can fail too. It stands before the test of ok so that the
  // file is closed in either case.
  ok = std::fclose(out) == 0 && ok;
  if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    _wremove(temporary.c_str());
    return false;
  }
  return true;
}
