/*
 * Reads, writes and prints one map entry as id, revision and size.
 */
#include "common/sor/SorBlockMapElement.h"

namespace Quendor::Sor {

void SorBlockMapElement::read(SorFile& file)
{
  file.readString(id);
  file.read(revision);
  // The file holds the size in 32 bits, the member in 64, hence the step through a local.
  uint32_t stored = 0;
  file.read(stored);
  size = stored;
}

void SorBlockMapElement::write(SorFile& file) const
{
  file.writeString(id);
  file.write(revision);
  file.write(static_cast<uint32_t>(size));
}

void SorBlockMapElement::dump(std::ostream& out) const
{
  out << "Map Element" << std::endl;
  out << "ID: " << id << std::endl;
  out << "Revision number: " << revision << std::endl;
  out << "Size: " << size << std::endl;
}

}  // namespace Quendor::Sor
