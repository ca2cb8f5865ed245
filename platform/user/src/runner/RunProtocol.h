// The line protocol between winrun and the program it runs, over the socket
// whose descriptor the program finds in WIN_RUN_FD. A request is one line of
// tab-separated fields; the answer is "ok" or "error<TAB>text" with fields
// of its own, then zero or more record lines, then "end". Tabs, new lines
// and backslashes inside fields are escaped (\t, \n, \\). Text is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win::user::runner {

// The environment variable that carries the descriptor.
inline constexpr const char* kRunFdVariable = "WIN_RUN_FD";

std::string JoinFields(const std::vector<std::string>& fields);
std::vector<std::string> SplitFields(std::string_view line);

// Buffered lines from a descriptor; false at the end of the stream.
class LineReader {
public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool ReadLine(std::string& line);

private:
  int fd_;
  std::string buffer_;
};

bool WriteAll(int fd, std::string_view data);

// One answer as it travels.
struct Reply {
  bool ok = false;
  std::vector<std::string> fields;  // after "ok" / "error"
  std::vector<std::vector<std::string>> records;
  std::string Error() const { return fields.empty() ? std::string() : fields[0]; }
};

std::string FormatReply(const Reply& reply);
// Reads one answer; false when the stream ended first.
bool ReadReply(LineReader& in, Reply& reply);

}  // namespace win::user::runner
