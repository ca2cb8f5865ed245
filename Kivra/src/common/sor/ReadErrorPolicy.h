// Which block read errors end a whole-file read.
#pragma once

#include <string>
#include <vector>

namespace Quendor::Sor {

class ReadErrorPolicy {
public:
  // listedAreFatal: the listed ids end the read (else only unlisted ones do).
  ReadErrorPolicy(std::vector<std::string> ids, bool listedAreFatal)
      : m_Ids(std::move(ids)), m_ListedAreFatal(listedAreFatal)
  {}

  bool isFatal(const std::string& id) const;

private:
  std::vector<std::string> m_Ids;
  bool m_ListedAreFatal;
};

// Tolerates errors in "Cksum" and in blocks listed with an empty id. Built
// once, safely under concurrent first use.
const ReadErrorPolicy& getDefaultReadErrorPolicy();

}  // namespace Quendor::Sor
