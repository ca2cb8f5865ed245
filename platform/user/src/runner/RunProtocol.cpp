/*
 * Turns lists of fields into escaped lines and back, and moves such lines over a descriptor. A
 * sender builds its text with FormatReply and hands it to WriteAll; a receiver calls ReadReply,
 * which draws lines from a LineReader and splits them into fields. JoinFields escapes tabs and new
 * lines inside a field, so the raw ones in its output are separators.
 */
#include "runner/RunProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace win::user::runner {

std::string JoinFields(const std::vector<std::string>& fields)
{
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i)
      out += '\t';
    for (char c : fields[i]) {
      switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
        break;
      }
    }
  }
  return out;
}

std::vector<std::string> SplitFields(std::string_view line)
{
  // Starting with one field means an empty line yields one empty field, so callers may read
  // element 0 unchecked.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      // An unknown escape gives the character itself, which also covers the doubled backslash.
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool LineReader::ReadLine(std::string& line)
{
  while (true) {
    size_t cut = buffer_.find('\n');
    if (cut != std::string::npos) {
      line = buffer_.substr(0, cut);
      // Bytes past the new line stay buffered for the next call, so a stream needs one lasting
      // reader.
      buffer_.erase(0, cut + 1);
      return true;
    }
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data)
{
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer a failed send rather than a SIGPIPE.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string FormatReply(const Reply& reply)
{
  std::vector<std::string> head{reply.ok ? "ok" : "error"};
  head.insert(head.end(), reply.fields.begin(), reply.fields.end());
  std::string out = JoinFields(head) + "\n";
  for (const auto& r : reply.records)
    out += JoinFields(r) + "\n";
  out += "end\n";
  return out;
}

bool ReadReply(LineReader& in, Reply& reply)
{
  reply = Reply{};
  std::string line;
  if (!in.ReadLine(line))
    return false;
  auto head = SplitFields(line);
  reply.ok = head[0] == "ok";
  reply.fields.assign(head.begin() + 1, head.end());
  while (true) {
    if (!in.ReadLine(line))
      return false;
    if (line == "end")
      return true;
    reply.records.push_back(SplitFields(line));
  }
}

}  // namespace win::user::runner
