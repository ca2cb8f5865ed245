/*
 * Splits at the last colon and accepts a port only when strtol consumes all the text after it; on
 * failure host may still hold the whole text and port the default.
 */
#include "toolcli/HostPort.h"

#include <cerrno>
#include <cstdlib>

namespace toolcli {

bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port)
{
  host = text;
  port = defaultPort;
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    const std::string digits = host.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // "lab:" fails here for want of digits, as do "lab:0" and "lab:65536".
    if (digits.empty() || *end != '\0' || errno == ERANGE || value <= 0 || value > 65535)
      return false;
    port = static_cast<int>(value);
    host.erase(colon);
  }
  return !host.empty();
}

}  // namespace toolcli
