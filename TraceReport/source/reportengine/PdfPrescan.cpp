/*
 * Walks the raw bytes of a PDF token by token, without building objects, and returns a reason as
 * soon as dictionaries and arrays nest too deeply or a structure stream inflates too far.
 * PrescanPdf runs one Scanner over the whole input. At a stream keyword the scanner looks back at
 * the text since the last obj, passes deflated object and cross-reference streams to
 * InflateBounded, and reads the content of object streams with a second, nested Scanner. The data
 * of other streams is jumped over, since it need not be PDF syntax.
 */
#include "PdfPrescan.h"

#include <zlib.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace rengine::impl {

namespace {

bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// strchr also matches the terminating zero of its list, so byte 0 has to be ruled out; it counts
// as white space instead.
bool IsDelimiter(uint8_t c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != 0; }

// Inflates at most limit bytes; false when the data holds more.
bool InflateBounded(std::string_view in, size_t limit, std::vector<uint8_t>& out, bool& decoded)
{
  decoded = false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return true;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  uint8_t chunk[1 << 16];
  int status = Z_OK;
  bool withinLimit = true;
  while (status == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    // The caller passes out empty and it never grows past limit, so the subtraction cannot wrap.
    // With a limit of 64 MiB, 1024 full chunks fit, and one byte more is refused before it is
    // stored.
    if (produced > limit - out.size()) {
      withinLimit = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (produced == 0 && status == Z_OK)
      break;  // no progress: truncated input
  }
  inflateEnd(&z);
  // Truncated data still counts as decoded, so the part that did come out gets scanned.
  decoded = withinLimit && (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR);
  return withinLimit;
}

class Scanner {
public:
  Scanner(const uint8_t* data, size_t size, bool nested) : _p(data), _n(size), _nested(nested) {}

  std::string Run()
  {
    int depth = 0;
    size_t objectStart = 0;
    for (size_t i = 0; i < _n;) {
      const uint8_t c = _p[i];
      if (c == '%') {
        while (i < _n && _p[i] != '\n' && _p[i] != '\r')
          ++i;
      } else if (c == '(') {
        i = SkipLiteralString(i);
      } else if (c == '<' && i + 1 < _n && _p[i + 1] == '<') {
        // Dictionaries and arrays share one counter: 256 open levels pass, the 257th is refused.
        if (++depth > MaxPdfNesting)
          return "nested too deeply";
        i += 2;
      } else if (c == '<') {
        while (i < _n && _p[i] != '>')
          ++i;
        // Without a closing '>' this steps one past the end, which the loop condition catches.
        ++i;
      } else if (c == '>' && i + 1 < _n && _p[i + 1] == '>') {
        // A stray closer leaves the depth at zero; a negative depth would let later nesting run
        // past the limit.
        depth = depth > 0 ? depth - 1 : 0;
        i += 2;
      } else if (c == '[') {
        if (++depth > MaxPdfNesting)
          return "nested too deeply";
        ++i;
      } else if (c == ']') {
        depth = depth > 0 ? depth - 1 : 0;
        ++i;
      } else if (c == '/') {
        // A name: never a keyword.
        ++i;
        while (i < _n && !IsWhite(_p[i]) && !IsDelimiter(_p[i]))
          ++i;
      } else if (IsWhite(c) || IsDelimiter(c)) {
        ++i;
      } else {
        const size_t start = i;
        while (i < _n && !IsWhite(_p[i]) && !IsDelimiter(_p[i]))
          ++i;
        const std::string_view token(reinterpret_cast<const char*>(_p + start), i - start);
        if (token == "obj") {
          // From here to the stream keyword is the text SkipStream searches as the stream's
          // dictionary.
          objectStart = i;
          depth = 0;
        } else if (token == "endobj") {
          depth = 0;
        } else if (token == "stream" && !_nested) {
          std::string problem;
          i = SkipStream(objectStart, start, i, problem);
          if (!problem.empty())
            return problem;
          depth = 0;
        }
      }
    }
    return {};
  }

private:
  size_t SkipLiteralString(size_t i) const
  {
    int parens = 0;
    // Starts on the opening parenthesis, so the count is 1 after the first step: "(a(b)c)" ends
    // after its seventh byte. An escaped parenthesis is stepped over and not counted.
    for (; i < _n; ++i) {
      if (_p[i] == '\\') {
        ++i;
      } else if (_p[i] == '(') {
        ++parens;
      } else if (_p[i] == ')' && --parens == 0) {
        return i + 1;
      }
    }
    return _n;
  }

  // From the keyword to past "endstream"; the structure streams are
  // inflated (within the limit) and their objects scanned.
  size_t SkipStream(size_t objectStart, size_t keyword, size_t i, std::string& problem) const
  {
    if (i < _n && _p[i] == '\r')
      ++i;
    if (i < _n && _p[i] == '\n')
      ++i;
    const std::string_view all(reinterpret_cast<const char*>(_p), _n);
    const size_t end = all.find("endstream", i);
    const size_t dataEnd = end == std::string_view::npos ? _n : end;
    const std::string_view dict = all.substr(objectStart, keyword - objectStart);
    const bool objectStream = dict.find("/ObjStm") != std::string_view::npos;
    // Cross-reference streams are inflated only to check their size; they hold binary records, so
    // there is no nesting to scan.
    const bool structure = objectStream || dict.find("/XRef") != std::string_view::npos;
    if (structure && dict.find("/FlateDecode") != std::string_view::npos) {
      std::vector<uint8_t> inflated;
      bool decoded = false;
      if (!InflateBounded(all.substr(i, dataEnd - i), MaxPdfStructureStream, inflated, decoded)) {
        problem = "structure stream too large";
      } else if (decoded && objectStream) {
        // A nested scanner ignores stream keywords, so this recursion goes one level deep and no
        // further.
        problem = Scanner(inflated.data(), inflated.size(), true).Run();
      }
    } else if (objectStream && dict.find("/Filter") == std::string_view::npos) {
      problem = Scanner(_p + i, dataEnd - i, true).Run();
    }
    // Nine is the length of "endstream"; without that keyword the data runs to the end and the
    // scan stops.
    return end == std::string_view::npos ? _n : end + 9;
  }

  const uint8_t* _p;
  size_t _n;
  // Inside an object stream: objects without "obj" keywords, no streams.
  bool _nested;
};

}  // namespace

std::string PrescanPdf(const uint8_t* data, size_t size) { return Scanner(data, size, false).Run(); }

}  // namespace rengine::impl
