/*
 * Keeps an INI text as an ordered list of sections and entries, so that values can be changed
 * while comments, blank lines and order survive a load and save. Parsing splits lines into named
 * entries and raw ones, and serialising writes them back in the same order. Lookups ignore case
 * and take the first match, so later duplicates are kept but not seen. Loading also records the
 * encoding that saving uses.
 */
#include "IniDocument.h"

#include "ReplacingSave.h"
#include "vcl/Exception.h"
#include "vcl/StringFunctions.h"
#include "vcl/TStream.h"
#include "vcl/TStringList.h"
#include "win/fileapi.h"

namespace vcl {

void IniDocument::Parse(const UnicodeString& text)
{
  sections_.clear();
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) {
    UnicodeString line = lines.Strings(i);
    UnicodeString t = Trim(line);
    if (t.Length() >= 2 && t[1] == u'[' && t.Pos(u"]") > 0) {
      // Strings count from 1: in [Main] the bracket is at 6, so 4 characters are taken from
      // position 2. Text after the bracket is dropped.
      sections_.push_back(Section{t.SubString(2, t.Pos(u"]") - 2).Trim(), {}});
      continue;
    }
    // Lines above the first header go into a section with an empty name.
    if (sections_.empty())
      sections_.push_back(Section{});
    int eq = t.Pos(u"=");
    // Blank lines, comments and lines without a name before the = are kept whole, marked by an
    // empty entry name. The emptiness test must come before t[1]. Only the first = splits, so
    // a=b=c has the value b=c.
    if (t.IsEmpty() || t[1] == u';' || eq <= 1)
      sections_.back().entries.push_back(Entry{UnicodeString(), UnicodeString(), line});
    else
      sections_.back().entries.push_back(
          Entry{t.SubString(1, eq - 1).Trim(), t.SubString(eq + 1, t.Length()).Trim(), UnicodeString()});
  }
}

UnicodeString IniDocument::Serialize() const
{
  UnicodeString r;
  bool first = true;
  for (const Section& s : sections_) {
    // The nameless section gets no header when it comes first, so its lines return to the top of
    // the file.
    if (!s.name.IsEmpty() || !first) {
      r += u"[" + s.name + u"]\r\n";
    }
    first = false;
    for (const Entry& e : s.entries)
      r += (e.name.IsEmpty() ? e.raw : e.name + u"=" + e.value) + u"\r\n";
  }
  return r;
}

bool IniDocument::Load(const UnicodeString& fileName, TEncoding* forced)
{
  // Cleared before any check, so a failed load leaves an empty document rather than the previous
  // one.
  sections_.clear();
  encoding = forced ? forced : TEncoding::Default;
  if (GetFileAttributesW(fileName.c_str()) == INVALID_FILE_ATTRIBUTES)
    return false;
  TStringList lines;
  try {
    lines.LoadFromFile(fileName, forced);
  } catch (const EStreamError&) {
    return false;
  }
  encoding = lines.Encoding();
  Parse(lines.Text());
  return true;
}

bool IniDocument::Save(const UnicodeString& fileName) const
{
  try {
    SaveReplacing(fileName, [&](TStream* f) {
      // The preamble, where the encoding has one, must precede the text for the file to be
      // recognised on the next load.
      std::vector<uint8_t> bytes = encoding->GetPreamble();
      std::vector<uint8_t> body = encoding->GetBytes(Serialize());
      bytes.insert(bytes.end(), body.begin(), body.end());
      if (!bytes.empty())
        f->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    });
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

const IniDocument::Section* IniDocument::FindSection(const UnicodeString& name) const
{
  for (const Section& s : sections_)
    if (AnsiSameText(s.name, name) && (!s.name.IsEmpty() || name.IsEmpty()))
      return &s;
  return nullptr;
}

IniDocument::Section* IniDocument::FindSection(const UnicodeString& name)
{
  return const_cast<Section*>(static_cast<const IniDocument*>(this)->FindSection(name));
}

const IniDocument::Entry* IniDocument::FindEntry(const UnicodeString& section, const UnicodeString& name) const
{
  const Section* s = FindSection(section);
  if (!s)
    return nullptr;
  for (const Entry& e : s->entries)
    if (!e.name.IsEmpty() && AnsiSameText(e.name, name))
      return &e;
  return nullptr;
}

void IniDocument::Set(const UnicodeString& section, const UnicodeString& name, const UnicodeString& value)
{
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  // An existing entry is changed in place and keeps its position. Raw lines are passed over by
  // their empty name.
  for (Entry& e : s->entries)
    if (!e.name.IsEmpty() && AnsiSameText(e.name, name)) {
      e.value = value;
      return;
    }
  // After the last value, ahead of trailing blank lines.
  auto at = s->entries.end();
  // With a=1 followed by a blank line, a new b goes between them, which keeps the gap before the
  // next section. A trailing comment stops the search, so the entry lands below it.
  while (at != s->entries.begin() && (at - 1)->name.IsEmpty() && Trim((at - 1)->raw).IsEmpty())
    --at;
  s->entries.insert(at, Entry{name, value, UnicodeString()});
}

void IniDocument::EraseSection(const UnicodeString& section)
{
  // Removes the first match together with its comments and blank lines. The nameless section is
  // never removed.
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (AnsiSameText(it->name, section) && !it->name.IsEmpty()) {
      sections_.erase(it);
      return;
    }
}

void IniDocument::DeleteKey(const UnicodeString& section, const UnicodeString& name)
{
  Section* s = FindSection(section);
  if (!s)
    return;
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
    if (!it->name.IsEmpty() && AnsiSameText(it->name, name)) {
      s->entries.erase(it);
      // Returning at once matters, because the erase has invalidated the iterator.
      return;
    }
}

}  // namespace vcl
