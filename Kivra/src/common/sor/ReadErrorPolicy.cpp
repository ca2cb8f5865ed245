#include "common/sor/ReadErrorPolicy.h"

#include <algorithm>

namespace Quendor::Sor {

bool ReadErrorPolicy::isFatal(const std::string& id) const
{
  const bool listed = std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
  return listed ? m_ListedAreFatal : !m_ListedAreFatal;
}

const ReadErrorPolicy& getDefaultReadErrorPolicy()
{
  // A function-local static is initialised exactly once, also when two
  // threads make the first call together.
  static const ReadErrorPolicy policy({"Cksum", ""}, false);
  return policy;
}

}  // namespace Quendor::Sor
