/*
 * Reads, writes and prints one landmark. The fields are the same at each revision, so the revision
 * argument is unnamed and unused here.
 */
#include "common/sor/SorBlockLinkParametersElement.h"

namespace Quendor::Sor {

void SorBlockLinkParametersElement::read(SorFile& file, uint16_t)
{
  file.read(LMN);
  // LMC and USML are read with a length of 2, CMT without one; write has to pass the same lengths.
  file.readString(LMC, 2);
  file.read(LML);
  file.read(REN);
  file.read(Longitude);
  file.read(Latitude);
  file.read(FCI);
  file.read(SMI);
  file.read(SML);
  file.readString(USML, 2);
  file.read(MFDL);
  file.readString(CMT);
}

// Mirrors read call for call. Nothing in the data marks where a field starts, so a field added or
// moved here needs the same change there.
void SorBlockLinkParametersElement::write(SorFile& file, uint16_t) const
{
  file.write(LMN);
  file.writeString(LMC, 2);
  file.write(LML);
  file.write(REN);
  file.write(Longitude);
  file.write(Latitude);
  file.write(FCI);
  file.write(SMI);
  file.write(SML);
  file.writeString(USML, 2);
  file.write(MFDL);
  file.writeString(CMT);
}

void SorBlockLinkParametersElement::dump(std::ostream& out) const
{
  out << "Landmark" << std::endl;
  out << "LMN: " << LMN << std::endl;
  out << "LMC: " << LMC << std::endl;
  out << "LML: " << LML << std::endl;
  out << "REN: " << REN << std::endl;
  out << "Longitude: " << Longitude << std::endl;
  out << "Latitude: " << Latitude << std::endl;
  out << "FCI: " << FCI << std::endl;
  out << "SMI: " << SMI << std::endl;
  out << "SML: " << SML << std::endl;
  out << "USML: " << USML << std::endl;
  out << "MFDL: " << MFDL << std::endl;
  out << "CMT: " << CMT << std::endl;
}

}  // namespace Quendor::Sor
