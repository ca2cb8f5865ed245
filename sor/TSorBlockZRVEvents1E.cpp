/*
 * Reads, writes, prints and copies a single event record. RevisionNo has to be set by the caller
 * before ReadBody or WriteBody, since the record itself stores no revision and uses it to decide
 * on the last two fields.
 */
#include "sor/TSorBlockZRVEvents1E.h"

namespace {
constexpr uint16_t FirstRevisionWithDeltas = 201;
}

void TSorBlockZRVEvents1E::ReadBody(TSorFile& stream)
{
  stream.ReadU16(EN);
  stream.ReadI16(EL);
  // EC and LMT have the fixed widths 6 and 2; WriteBody must use the same ones.
  stream.ReadFixedString(EC, 6);
  stream.ReadFixedString(LMT, 2);
  for (int32_t* marker : {&ML0, &ML1, &ML2})
    stream.ReadI32(*marker);
  stream.ReadString(CMT);
  // At revision 200 dCT and dLT are not read and keep their earlier values.
  if (RevisionNo >= FirstRevisionWithDeltas) {
    stream.ReadU16(dCT);
    stream.ReadU16(dLT);
  }
}

void TSorBlockZRVEvents1E::WriteBody(TSorFile& stream)
{
  stream.WriteU16(EN);
  stream.WriteI16(EL);
  stream.WriteFixedString(EC.c_str(), 6, false);
  stream.WriteFixedString(LMT.c_str(), 2, false);
  for (int32_t marker : {ML0, ML1, ML2})
    stream.WriteI32(marker);
  stream.WriteString(CMT);
  if (RevisionNo >= FirstRevisionWithDeltas) {
    stream.WriteU16(dCT);
    stream.WriteU16(dLT);
  }
}

void TSorBlockZRVEvents1E::Dump(FILE* out)
{
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "EN  = %hd\n", static_cast<int16_t>(EN));
  std::fprintf(out, "EL  = %hd\n", EL);
  std::fprintf(out, "EC  = '%s'\n", EC.c_str());
  std::fprintf(out, "LMT = '%s'\n", LMT.c_str());
  int index = 0;
  for (int32_t marker : {ML0, ML1, ML2})
    std::fprintf(out, "ML%d = %ld\n", index++, static_cast<long>(marker));
  std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
  // Unsigned fields are printed as signed, so 65535 shows as -1.
  std::fprintf(out, "dCT  = %hd\n", static_cast<int16_t>(dCT));
  std::fprintf(out, "dLT  = %hd\n", static_cast<int16_t>(dLT));
  std::fprintf(out, "%s", SorDumpRecordRule);
}

void TSorBlockZRVEvents1E::Assign(const TSorBlockZRVEvents1E* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  EN = source->EN;
  EL = source->EL;
  EC = source->EC;
  LMT = source->LMT;
  ML0 = source->ML0;
  ML1 = source->ML1;
  ML2 = source->ML2;
  CMT = source->CMT;
  dCT = source->dCT;
  dLT = source->dLT;
}
