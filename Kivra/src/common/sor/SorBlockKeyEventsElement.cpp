/*
 * Reads, writes and prints a single event, whose file order is that of the calls and not of the
 * members in the struct. The reader and the writer have to change together.
 */
#include "common/sor/SorBlockKeyEventsElement.h"

namespace Quendor::Sor {

void SorBlockKeyEventsElement::read(SorFile& file, uint16_t revision)
{
  file.read(EN);
  file.read(EPT);
  file.read(ACI);
  file.read(EL);
  file.read(ER);
  file.readString(EC, 6);
  file.readString(LMT, 2);
  // ML lies between LMT and CMT. Below revision 200 it is absent and the array keeps its values;
  // reading it anyway would take CMT's bytes for numbers.
  if (revision >= 200)
    for (int32_t& m : ML)
      file.read(m);
  file.readString(CMT);
}

void SorBlockKeyEventsElement::write(SorFile& file, uint16_t revision) const
{
  file.write(EN);
  file.write(EPT);
  file.write(ACI);
  file.write(EL);
  file.write(ER);
  file.writeString(EC, 6);
  file.writeString(LMT, 2);
  if (revision >= 200)
    for (int32_t m : ML)
      file.write(m);
  file.writeString(CMT);
}

void SorBlockKeyEventsElement::dump(std::ostream& out) const
{
  out << "Key Event" << std::endl;
  out << "EN: " << EN << std::endl;
  out << "EPT: " << EPT << std::endl;
  out << "ACI: " << ACI << std::endl;
  out << "EL: " << EL << std::endl;
  out << "ER: " << ER << std::endl;
  out << "EC: " << EC << std::endl;
  out << "LMT: " << LMT << std::endl;
  for (size_t i = 0; i < ML.size(); ++i)
    out << "ML[" << i << "]: " << ML[i] << std::endl;
  out << "CMT: " << CMT << std::endl;
}

}  // namespace Quendor::Sor
