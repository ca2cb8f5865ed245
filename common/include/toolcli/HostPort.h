// HOST[:PORT] as the network tools take a server on their command line.
#pragma once

#include <string>

namespace toolcli {

// Splits HOST[:PORT]; without a port the default holds. False when the text
// names no host or a port outside 1..65535.
bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port);

}  // namespace toolcli
