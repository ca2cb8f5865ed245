/*
 * Converts readings to JSON text and back, and summarises a file for browsing. Writing builds a
 * property tree from the readings, prints it with its own writer and hands the finished text to
 * the file helper. Reading loads the whole file, parses it and turns the escaped bytes back, after
 * which the entries can be listed, checked or described. Each entry is validated on its own, so
 * one bad entry does not spoil the others.
 */
#include "ResultFile.h"

#include <win/fileapi.h>
#include <windows.h>

#include <boost/property_tree/json_parser.hpp>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "appcore/OpmIniFile.h"
#include "utility/HostFile.h"

namespace {

std::string Printf(const char* format, auto... args)
{
  char text[256];
  // Output longer than 255 characters is cut off, not overrun, and stays terminated.
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string ToFileText(const CString& text) { return NarrowText(text); }

CString FromFileText(const std::string& text)
{
  // The conversion call treats a length of 0 as an error, so empty text is answered first. After
  // that one call measures the result and a second fills the buffer.
  if (text.empty())
    return CString();
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(wide.data()),
                      length);
  return CString(wide.c_str());
}

// The parser turns \u00XX into the UTF-8 form of U+00XX; the file meant the
// byte XX (code page 1251).
std::string EscapedBytes(const std::string& text)
{
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if ((next & 0xC0) == 0x80) {
        bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
        ++i;
        continue;
      }
    }
    bytes.push_back(static_cast<char>(lead));
  }
  return bytes;
}

void DecodeTree(ResultTree& tree)
{
  // Only values are turned back; member names stay as the parser gave them.
  tree.data() = EscapedBytes(tree.data());
  for (auto& child : tree)
    DecodeTree(child.second);
}

std::string Member(const ResultTree& tree, const char* key)
{
  // A missing member reads as empty text, which makes a date or time fail its part count and a
  // number read as 0.
  const auto child = tree.get_child_optional(key);
  return child ? child->data() : std::string();
}

std::vector<std::string> Split(const std::string& text, char delimiter)
{
  // There is at least one part, even for empty text, and neighbouring delimiters give empty parts.
  // "10:05" split at the colon gives "10" and "05".
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(delimiter, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos)
      return parts;
    start = at + 1;
  }
}

// Leading blanks allowed, trailing text ignored, 0 for no number.
int32_t ReadInt(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }
float ReadFloat(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

// Every byte outside printable ASCII as \u00XX, so the file stays 7-bit
// whatever the code page of its texts.
std::string Escaped(const std::string& text)
{
  std::string out;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    switch (b) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '/':
      out += "\\/";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      if (b < 0x20 || b >= 0x80)
        out += Printf("\\u%04X", static_cast<unsigned>(b));
      else
        out.push_back(c);
    }
  }
  return out;
}

// Pretty-printed: four blanks per level, one member or element a line.
void WriteValue(std::string& out, const ResultTree& tree, int level)
{
  // A node without children is written as a string, so an array without elements cannot be
  // expressed here.
  if (tree.empty()) {
    out += "\"" + Escaped(tree.data()) + "\"";
    return;
  }
  // A property tree keeps array elements under empty names, so the first child's name decides the
  // brackets for the whole node.
  const bool array = tree.begin()->first.empty();
  const std::string indent(static_cast<size_t>(4 * (level + 1)), ' ');
  out += array ? "[\n" : "{\n";
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    out += indent;
    if (!array)
      out += "\"" + Escaped(it->first) + "\": ";
    WriteValue(out, it->second, level + 1);
    out += std::next(it) == tree.end() ? "\n" : ",\n";
  }
  out += std::string(static_cast<size_t>(4 * level), ' ') + (array ? "]" : "}");
}

std::string DateText(const PMResult& result)
{
  return Printf("%d-%d-%d", result.time.year, result.time.month, result.time.day);
}

}  // namespace

ResultTree ResultToPtree(const PMResult& result)
{
  ResultTree tree;
  tree.put("Date", DateText(result));
  tree.put("Time", Printf("%02d:%02d", result.time.hour, result.time.minute));
  tree.put("WaveLen", Printf("%d", result.wavelength));
  // Files keep two decimals: a power of -12.3456 is written as "-12.35" and comes back as that
  // value.
  tree.put("Abs", Printf("%.2f", static_cast<double>(result.power)));
  tree.put("Ref", Printf("%.2f", static_cast<double>(result.reference)));
  tree.put("Desc", ToFileText(result.description));
  return tree;
}

bool ResultFromPtree(const ResultTree& tree, PMResult& result)
{
  const std::vector<std::string> date = Split(Member(tree, "Date"), '-');
  // Date and time are both checked before the result is touched, so a failed call leaves it as it
  // was. Only the number of parts is checked; a part that is no number becomes 0.
  if (date.size() < 3)
    return false;
  const std::vector<std::string> time = Split(Member(tree, "Time"), ':');
  if (time.size() < 2)
    return false;
  // Clears what the file does not hold, such as the seconds, in case the caller passes a used
  // object.
  result = PMResult{};
  result.time.year = ReadInt(date[0]);
  result.time.month = ReadInt(date[1]);
  result.time.day = ReadInt(date[2]);
  result.time.hour = ReadInt(time[0]);
  result.time.minute = ReadInt(time[1]);
  result.wavelength = ReadInt(Member(tree, "WaveLen"));
  result.power = ReadFloat(Member(tree, "Abs"));
  result.reference = ReadFloat(Member(tree, "Ref"));
  result.description = FromFileText(Member(tree, "Desc"));
  return true;
}

std::string ResultFileText(const std::vector<PMResult>& results)
{
  ResultTree root;
  if (results.empty()) {
    // An empty list becomes an empty string under "OLTS"; read back, that node has no children and
    // so yields no entries.
    root.put("OLTS", "");
  } else {
    ResultTree array;
    for (const PMResult& result : results)
      array.push_back({"", ResultToPtree(result)});
    root.add_child("OLTS", array);
  }
  std::string text;
  WriteValue(text, root, 0);
  return text + "\n";
}

bool WriteResultFile(const CString& path, const std::vector<PMResult>& results)
{
  const std::string text = ResultFileText(results);
  return devutil::WriteFileReplacing(path.GetString(), text.data(), text.size());
}

std::optional<ResultTree> ParseResultText(const std::string& text)
{
  try {
    std::istringstream in(text);
    ResultTree root;
    boost::property_tree::read_json(in, root);
    DecodeTree(root);
    return root;
  } catch (const boost::property_tree::ptree_error&) {
    // Malformed text is ordinary input here, so the parser's exception ends as an empty result.
    return std::nullopt;
  }
}

std::optional<ResultTree> ReadResultFile(const CString& path)
{
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::string text;
  char block[4096];
  DWORD read = 0;
  bool ok = true;
  // A successful read of 0 bytes marks the end of the file. A failed read ends the loop too, and
  // the text gathered so far is then dropped instead of being parsed half complete.
  while ((ok = ReadFile(file, block, sizeof block, &read, nullptr) != FALSE) && read > 0)
    text.append(block, read);
  CloseHandle(file);
  if (!ok)
    return std::nullopt;
  return ParseResultText(text);
}

// The pointers lead into the given tree, which must outlive them and stay unchanged while they are
// used.
std::vector<const ResultTree*> ResultEntries(const ResultTree& root)
{
  std::vector<const ResultTree*> entries;
  if (const auto array = root.get_child_optional("OLTS"))
    for (const auto& element : *array)
      entries.push_back(&element.second);
  return entries;
}

std::vector<PMResult> ValidResults(const ResultTree& root)
{
  std::vector<PMResult> results;
  for (const ResultTree* entry : ResultEntries(root)) {
    PMResult result;
    if (ResultFromPtree(*entry, result))
      results.push_back(result);
  }
  return results;
}

bool DescribeResultTree(const ResultTree& root, CString& text)
{
  const std::vector<const ResultTree*> entries = ResultEntries(root);
  if (root.empty() || entries.empty())
    return false;
  const size_t n = entries.size();
  PMResult first, last;
  if (!ResultFromPtree(*entries.front(), first))
    return false;
  std::string summary = DateText(first) + "/";
  size_t k = 0;
  // When the last entry is invalid, the one before it supplies the closing date and the last is
  // left out of the count. Five entries with a bad fifth show the date of the fourth and "size 4".
  if (ResultFromPtree(*entries.back(), last)) {
    summary += DateText(last) + "\n";
  } else if (n > 1 && ResultFromPtree(*entries[n - 2], last)) {
    summary += DateText(last) + "\n";
    k = 1;
  }
  const size_t size = n - k;
  summary += Printf("size %d\n", static_cast<int>(size));
  // Lists at most the last twelve: a size of 20 starts at index 8. The comparison keeps the
  // unsigned subtraction from wrapping round for shorter files.
  for (size_t i = size > 12 ? size - 12 : 0; i < size; ++i) {
    PMResult result;
    if (!ResultFromPtree(*entries[i], result))
      continue;
    // Power -20 with reference -15 is listed as "Ref -5.00". Unreadable numbers have become 0 by
    // now, so an entry with both at 0 gets the error line.
    if (result.reference != 0)
      summary += Printf("%d Ref %.2f\n", result.wavelength, static_cast<double>(result.power - result.reference));
    else if (result.power != 0)
      summary += Printf("%d Abs %.2f\n", result.wavelength, static_cast<double>(result.power));
    else
      summary += "err format\n";
  }
  text += FromFileText(summary);
  return true;
}
