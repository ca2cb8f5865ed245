/*
 * Reads, writes and prints seven texts in a fixed order, with no dependence on the revision.
 */
#include "common/sor/SorBlockSupplierParameters.h"

namespace Quendor::Sor {

void SorBlockSupplierParameters::readBody(SorFile& file, uint16_t)
{
  // This list of pointers is the file order. writeBody repeats it, so a text added or moved in one
  // list needs the same change in the other.
  for (std::string* text : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT})
    file.readString(*text);
}

void SorBlockSupplierParameters::writeBody(SorFile& file, uint16_t) const
{
  for (const std::string* text : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT})
    file.writeString(*text);
}

void SorBlockSupplierParameters::dump(std::ostream& out) const
{
  out << "Supplier Parameters" << std::endl;
  out << "SN: " << SN << std::endl;
  out << "MFID: " << MFID << std::endl;
  out << "OTDR: " << OTDR << std::endl;
  out << "OMID: " << OMID << std::endl;
  out << "OMSN: " << OMSN << std::endl;
  out << "SR: " << SR << std::endl;
  out << "OT: " << OT << std::endl;
}

}  // namespace Quendor::Sor
