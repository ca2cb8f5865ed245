/*
 * Moves one block's text and number fields between a SorFile and the members, and prints them. The
 * sequence of calls is the file layout: readBody and writeBody have to name the same fields in the
 * same order, under the same revision tests, or what follows is read from the wrong place.
 */
#include "common/sor/SorBlockGeneralParameters.h"

#include "common/sor/SorTextHelpers.h"

namespace Quendor::Sor {

void SorBlockGeneralParameters::readBody(SorFile& file, uint16_t revision)
{
  file.readString(LC, 2);
  file.readString(CID);
  file.readString(FID);
  // Below revision 200 the file has no FT, so the member keeps its earlier value, 652 in a new
  // block.
  if (revision >= 200)
    file.read(FT);
  file.read(NW);
  file.readString(OL);
  file.readString(TL);
  file.readString(CCD);
  file.readString(CDF, 2);
  file.read(UO);
  if (revision >= 200)
    file.read(UOD);
  file.readString(OP);
  file.readString(CMT);
}

void SorBlockGeneralParameters::writeBody(SorFile& file, uint16_t revision) const
{
  file.writeString(LC, 2);
  file.writeString(CID);
  file.writeString(FID);
  if (revision >= 200)
    file.write(FT);
  file.write(NW);
  file.writeString(OL);
  file.writeString(TL);
  file.writeString(CCD);
  file.writeString(CDF, 2);
  file.write(UO);
  // The same test as in readBody; UOD sits between UO and OP.
  if (revision >= 200)
    file.write(UOD);
  file.writeString(OP);
  file.writeString(CMT);
}

void SorBlockGeneralParameters::dump(std::ostream& out) const
{
  out << "General Parameters" << std::endl;
  out << "LC: " << LC << std::endl;
  out << "CID: " << CID << std::endl;
  out << "FID: " << FID << std::endl;
  out << "FT: ";
  writeFiberType(out, FT);
  out << std::endl;
  out << "NW: " << NW << std::endl;
  out << "OL: " << OL << std::endl;
  out << "TL: " << TL << std::endl;
  out << "CCD: " << CCD << std::endl;
  out << "CDF: " << CDF << std::endl;
  out << "UO: " << UO << std::endl;
  out << "UOD: " << UOD << std::endl;
  out << "OP: " << OP << std::endl;
  out << "CMT: " << CMT << std::endl;
}

}  // namespace Quendor::Sor
