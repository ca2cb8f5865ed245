// The pieces of the new-version check and the bug-report page that depend
// on nothing but their inputs: the version comparison, the service's reply,
// the once-a-day rule and the addresses.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace KivraConfig {

enum class VersionOrder { Lower, Equal, Higher };

// The own version against the latest, part by dotted part: numbers as
// numbers, anything else as text.
VersionOrder compareVersions(std::string_view own, std::string_view latest);

// "key=value" lines of the reply, trimmed, later keys replacing earlier
// ones; a NUL ends the text.
std::map<std::string, std::string> parseVersionReply(std::string_view body);

// At most once a day: true when more than 86400 seconds have passed.
bool versionCheckDue(int64_t now, int64_t lastCheck);

// The service's object with its query.
std::string versionServiceObject(const std::string& objectPath);

// Only an https address of a web server is offered for download: never a
// path, a program or another scheme.
bool isDownloadAddress(std::string_view address);

// "win7-64", "vista-64", "xp" or none for other systems.
std::optional<std::string> operatingSystemTag(uint32_t major, uint32_t minor, bool workstation, bool is64Bit);

// The bug-report page's address with its query.
std::string bugReportAddress(const std::string& base, bool russian, const std::string& version,
                             const std::optional<std::string>& osTag);

}  // namespace KivraConfig
