/*
 * Builds and reads file names made of a number, a text and a wavelength joined by a delimiter,
 * such as "07_meas_1550". Format writes with the first character of the configured delimiter,
 * while Parse accepts either character of kDelimiterChars, whatever the setting. NumberedEntries
 * runs Parse over a folder, and HighestNumber, MakeNextFileName and FindExistingFiles work on its
 * result.
 */
#include "devui/FileNameTemplate.h"

#include <windows.h>

#include <algorithm>

#include "devui/FatalAssertion.h"
#include "devui/KeyboardSettings.h"
#include "devui/WindowsPathUtils.h"

namespace {

constexpr const char* kAssertSource = "FileNameTemplate";

const uint32_t kWavelengths[] = {1310, 1380, 1550, 1300, 850, 1490, 1625, 1650};
const char16_t kDelimiterChars[] = {u'_', u'-'};

CString Decimal(uint32_t value)
{
  CString text;
  text.Format(u"%u", value);
  return text;
}

// Exactly an unsigned decimal that fits 32 bits; longer numbers stay text.
std::optional<uint32_t> ExactUnsigned(const CString& text)
{
  if (text.IsEmpty())
    return std::nullopt;
  uint64_t value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9')
      return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    // Checked after every digit, so the 64-bit value can't overflow however long the text is.
    // 4294967295 is accepted, 4294967296 is not.
    if (value > UINT32_MAX)
      return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> TableWavelength(CString text)
{
  text.Trim(u' ');
  auto value = ExactUnsigned(text);
  if (!value)
    return std::nullopt;
  for (uint32_t wavelength : kWavelengths)
    if (wavelength == *value)
      return value;
  return std::nullopt;
}

bool IsDelimiterChar(char16_t c)
{
  for (char16_t d : kDelimiterChars)
    if (c == d)
      return true;
  return false;
}

// Empty pieces are dropped, so "a__b_" gives "a" and "b".
std::vector<CString> SplitSkippingEmpty(const CString& name, char16_t delimiter)
{
  std::vector<CString> parts;
  CString current;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (name[i] == delimiter) {
      if (!current.IsEmpty())
        parts.push_back(current);
      current.Empty();
    } else {
      current += name[i];
    }
  }
  if (!current.IsEmpty())
    parts.push_back(current);
  return parts;
}

CString FileNameWithoutExtensions(const CString& path)
{
  return path.IsEmpty() ? CString() : CWindowsPathUtils::GetFileNameWithoutExtensions(path);
}

// Every extension of the name counts: a report "x.sor.pdf" is no trace
// "x.sor", and "x.bak.sor" is not the trace "x".
bool HasExtensions(const CString& name, const CString& wanted)
{
  // ".SOR" becomes "sor" before the comparison.
  CString extensions = wanted;
  if (!extensions.IsEmpty() && extensions[0] == u'.')
    extensions = extensions.Mid(1);
  extensions.MakeLower();
  return CWindowsPathUtils::GetFileExtensions(name).Compare(extensions) == 0;
}

}  // namespace

// The number gets at least two digits: 7 becomes "07", 123 stays "123". A missing text still takes
// its place as an empty part, so number 7 and wavelength 1550 alone give "07__1550".
CString FileNameTemplate::Format(const FileNameFields& fields) const
{
  const CString delimiter = settings_.GetTemplateDelimeter();
  std::vector<CString> parts;
  if (fields.number) {
    CString number;
    number.Format(u"%02u", *fields.number);
    parts.push_back(number);
  }
  parts.push_back(fields.text.value_or(CString()));
  if (fields.wavelength)
    parts.push_back(Decimal(*fields.wavelength));
  CString name;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && !delimiter.IsEmpty())
      name += delimiter[0];
    name += parts[i];
  }
  return name;
}

CString FileNameTemplate::FormatNumber(const CString& text, uint32_t number) const
{
  return Format({number, text, std::nullopt});
}

CString FileNameTemplate::FormatWavelength(const CString& text, uint32_t wavelength) const
{
  return Format({std::nullopt, text, wavelength});
}

CString FileNameTemplate::FormatNumberAndWavelength(const CString& text, uint32_t number, uint32_t wavelength) const
{
  // The numbered name serves as the text of the second call: "meas" becomes "07_meas" and then
  // "07_meas_1550".
  return FormatWavelength(FormatNumber(text, number), wavelength);
}

std::optional<FileNameFields> FileNameTemplate::Parse(const CString& name)
{
  // The trailing wavelength, tried from the table's end.
  std::optional<CString> wavelengthText;
  // No table entry is the ending of another, so at most one can match and the order doesn't affect
  // the result.
  for (auto it = std::rbegin(kWavelengths); it != std::rend(kWavelengths); ++it) {
    const CString text = Decimal(*it);
    if (name.GetLength() >= text.GetLength() && name.Right(text.GetLength()) == text) {
      wavelengthText = text;
      break;
    }
  }
  // A name that doesn't end in a table wavelength is not parsed at all, so such files don't count
  // in the numbering either.
  if (!wavelengthText)
    return std::nullopt;
  // Index of the character before the wavelength: in "07_meas_1550" it is 12 - 4 - 1 = 7, the
  // second "_". It is -1 when the name is nothing but a wavelength.
  const int before = name.GetLength() - wavelengthText->GetLength() - 1;
  const bool hasDelimiter = before >= 0 && IsDelimiterChar(name[before]);
  const char16_t delimiter = hasDelimiter ? name[before] : u'\0';

  std::vector<CString> parts;
  if (hasDelimiter) {
    parts = SplitSkippingEmpty(name, delimiter);
  } else {
    // "meas1550" splits into "meas" and "1550"; a bare "1550" gives an empty text and the
    // wavelength.
    parts = {name.Left(name.GetLength() - wavelengthText->GetLength()), *wavelengthText};
  }
  if (parts.empty())
    return std::nullopt;
  FileNameFields fields;
  // Happens for a name like "_1550", where the empty piece was dropped. The whole name is then
  // kept as text, without a wavelength.
  if (parts.size() == 1) {
    fields.text = name;
    return fields;
  }
  // Parts from first up to, but not including, last are what remains for the text.
  size_t first = 0;
  size_t last = parts.size();
  fields.wavelength = TableWavelength(parts.back());
  if (fields.wavelength)
    --last;
  // A number is taken only if another part is left for the text: "07_meas_1550" has number 7, but
  // "07_1550" has the text "07" and no number.
  if (last - first >= 2) {
    fields.number = ExactUnsigned(parts.front());
    if (fields.number)
      ++first;
  }
  CString text;
  // Joined again with the name's own delimiter, so "07_my_trace_1550" gives "my_trace".
  for (size_t i = first; i < last; ++i) {
    if (i > first && hasDelimiter)
      text += delimiter;
    text += parts[i];
  }
  fields.text = text;
  return fields;
}

std::optional<FileNameFields> FileNameTemplate::ParsePath(const CString& path)
{
  return Parse(FileNameWithoutExtensions(path));
}

// A folder that doesn't exist is fatal, while a failed search gives an empty list. The entries
// come in the order in which the system lists the files.
std::vector<FileNameFields> FileNameTemplate::NumberedEntries(const CString& folder, const CString& extension)
{
  FATAL_ASSERT_TEXT(!folder.IsEmpty() && CWindowsPathUtils::IsExistentDirectory(folder),
                    "CWindowsPathUtils::IsExistentDirectory( dir )");
  const CString pattern = CWindowsPathUtils::AppendFileName(folder, CString(u"*"));
  std::vector<FileNameFields> entries;
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(pattern, &data);
  if (search == INVALID_HANDLE_VALUE)
    return entries;
  // continue in a do-while jumps to the condition, so a skipped file still moves the search on to
  // the next one.
  do {
    const CString name = data.cFileName;
    if (name.IsEmpty() || !HasExtensions(name, extension))
      continue;
    auto fields = Parse(FileNameWithoutExtensions(name));
    // The callers dereference number and text without checking, relying on this filter.
    if (fields && fields->number && fields->text)
      entries.push_back(*fields);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return entries;
}

// Returns 0 when no entry has this text, which makes the first file of a series number 1. The text
// must match in case too.
uint32_t FileNameTemplate::HighestNumber(const CString& text, const CString& folder, const CString& extension) const
{
  uint32_t highest = 0;
  for (const FileNameFields& entry : NumberedEntries(folder, extension))
    if (entry.text->Compare(text) == 0)
      highest = std::max(highest, *entry.number);
  return highest;
}

CString FileNameTemplate::MakeNextFileName(const CString& text, const CString& folder, const CString& extension) const
{
  return FormatNumber(text, HighestNumber(text, folder, extension) + 1);
}

// Drops a text only when it equals the one just before it, so with other texts in between it can
// appear again.
std::vector<CString> FileNameTemplate::FindExistingFiles(const CString& folder, const CString& extension) const
{
  std::vector<CString> texts;
  for (const FileNameFields& entry : NumberedEntries(folder, extension))
    if (texts.empty() || texts.back().Compare(*entry.text) != 0)
      texts.push_back(*entry.text);
  return texts;
}
