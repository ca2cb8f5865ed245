// Two-letter codes of a trace field with their readable names.
#pragma once

#include <string>
#include <vector>

namespace Quendor::Sor {

struct SorCodeList {
  std::vector<std::string> codes;
  std::vector<std::string> names;
  size_t defaultIndex = 0;

  // Exact, case-sensitive; the default entry when nothing matches.
  std::string getName(const std::string& code) const;
  std::string getCode(const std::string& name) const;
};

}  // namespace Quendor::Sor
