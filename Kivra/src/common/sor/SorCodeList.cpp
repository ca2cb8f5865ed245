/*
 * Translates between codes and readable names with one linear search, run over the two parallel
 * lists in either direction.
 */
#include "common/sor/SorCodeList.h"

namespace Quendor::Sor {
namespace {

std::string lookUp(const std::vector<std::string>& from, const std::vector<std::string>& to, const std::string& key,
                   size_t defaultIndex)
{
  // Stops at the shorter list, so an entry without a partner never matches; of duplicates the
  // first wins.
  for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    if (from[i] == key)
      return to[i];
  return defaultIndex < to.size() ? to[defaultIndex] : std::string();
}

}  // namespace

std::string SorCodeList::getName(const std::string& code) const { return lookUp(codes, names, code, defaultIndex); }

std::string SorCodeList::getCode(const std::string& name) const { return lookUp(names, codes, name, defaultIndex); }

}  // namespace Quendor::Sor
