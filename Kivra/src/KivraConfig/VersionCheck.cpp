/*
 * Computes the decisions and texts of the version check and the bug-report page from its arguments
 * alone, without network, registry or stored state. A reply goes through parseVersionReply into a
 * map, compareVersions ranks two dotted versions part by part, and isDownloadAddress filters an
 * address before it is offered. The functions can be called in any order and from any thread.
 */
#include "VersionCheck.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace KivraConfig {
namespace {

std::vector<std::string> parts(std::string_view version)
{
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= version.size()) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos)
      dot = version.size();
    // Empty parts are dropped, so "1..2" and "1.2." both give 1 and 2.
    if (dot > start)
      out.emplace_back(version.substr(start, dot - start));
    // When no dot is left, this moves start past the end and finishes the loop.
    start = dot + 1;
  }
  return out;
}

// The leading integer as a "%d" scan reads it: blanks, a sign, digits.
std::optional<long long> leadingInteger(const std::string& part)
{
  int value = 0;
  // Text after the digits is ignored: "3beta" reads as 3, while "beta" gives none.
  if (std::sscanf(part.c_str(), "%d", &value) != 1)
    return std::nullopt;
  return value;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

VersionOrder compareVersions(std::string_view own, std::string_view latest)
{
  const std::vector<std::string> a = parts(own), b = parts(latest);
  for (size_t i = 0;; ++i) {
    if (i >= a.size() && i >= b.size())
      return VersionOrder::Equal;
    // With all earlier parts equal, the shorter version is the lower one, so "1.2" ranks below
    // "1.2.0".
    if (i >= a.size())
      return VersionOrder::Lower;
    if (i >= b.size())
      return VersionOrder::Higher;
    const auto x = leadingInteger(a[i]), y = leadingInteger(b[i]);
    // Numbers compare by value, which puts 1.10 above 1.9; as text it would fall below. If only
    // one side is a number, both are compared as text.
    if (x && y) {
      if (*x != *y)
        return *x < *y ? VersionOrder::Lower : VersionOrder::Higher;
      continue;
    }
    const int c = a[i].compare(b[i]);
    if (c != 0)
      return c < 0 ? VersionOrder::Lower : VersionOrder::Higher;
  }
}

std::map<std::string, std::string> parseVersionReply(std::string_view body)
{
  const size_t nul = body.find('\0');
  if (nul != std::string_view::npos)
    body = body.substr(0, nul);
  std::map<std::string, std::string> entries;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos)
      end = body.size();
    std::string_view line = body.substr(start, end - start);
    start = end + 1;
    // Trimming covers the ends of the line, including the CR of a CRLF break, but not the blanks
    // around the equals sign.
    while (!line.empty() && isSpace(line.front()))
      line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back()))
      line.remove_suffix(1);
    // The first equals sign splits the line, so a value may contain more of them, as an address
    // with a query does.
    const size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos)
      continue;
    entries[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  return entries;
}

// The difference must exceed 86400: exactly one day is not yet due, one second more is.
bool versionCheckDue(int64_t now, int64_t lastCheck) { return now - lastCheck >= 86401; }

std::string versionServiceObject(const std::string& objectPath)
{
  return objectPath + "?protocolversion=1.0&product=kivra";
}

bool isDownloadAddress(std::string_view address)
{
  constexpr std::string_view scheme = "https://";
  // The length test also guarantees that rest is not empty, which front() below needs. The scheme
  // must be in lower case.
  if (address.size() <= scheme.size() || address.substr(0, scheme.size()) != scheme)
    return false;
  const std::string_view rest = address.substr(scheme.size());
  if (rest.front() == '/' || rest.front() == '\\')
    return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\')
      return false;
  return true;
}

std::optional<std::string> operatingSystemTag(uint32_t major, uint32_t minor, bool workstation, bool is64Bit)
{
  if (major == 6 && minor == 1 && workstation)
    return std::string(is64Bit ? "win7-64" : "win7-32");
  if (major == 6 && minor == 0 && workstation)
    return std::string(is64Bit ? "vista-64" : "vista-32");
  // Unlike the two cases above, this one ignores the workstation and 64-bit flags.
  if (major == 5 && minor == 1)
    return std::string("xp");
  return std::nullopt;
}

std::string bugReportAddress(const std::string& base, bool russian, const std::string& version,
                             const std::optional<std::string>& osTag)
{
  // The page name is appended directly, so base must end with its own slash.
  std::string address = base + (russian ? "report-a-bug-ru.php" : "report-a-bug-en.php");
  address += "?product=kivra&version=" + version;
  if (osTag)
    address += "&os=" + *osTag;
  return address;
}

}  // namespace KivraConfig
