// The bug-report page: Russian or English by the system's user-interface
// languages, with the product, version and system as its query.
#pragma once

#include <string>

namespace KivraConfig {

// The system default UI language is Russian, or (Vista and later) any of
// the machine's preferred UI languages is.
bool russianUserInterface();
// The page's address for this system.
std::string bugReportPage(const std::string& base, const std::string& version);
// Opens it with the shell's "open" verb.
void openBugReportPage(const std::string& base, const std::string& version);

}  // namespace KivraConfig
