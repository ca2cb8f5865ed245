/*
 * Reads, writes, dumps and copies one event record of a TSorBlockKeyEvents block. The owning block
 * sets RevisionNo before each read and write, as the record stores none. The fields have no tags,
 * so both directions must keep the same order.
 */
#include "sor/TSorBlockKeyEvents1E.h"

void TSorBlockKeyEvents1E::ReadBody(TSorFile& stream)
{
  stream.ReadI16(EN);
  stream.ReadI32(EPT);
  stream.ReadI16(ACI);
  stream.ReadI16(EL);
  stream.ReadI32(ER);
  stream.ReadFixedString(EC, 6);
  stream.ReadFixedString(LMT, 2);
  // The markers are stored only in the layout with an identifier, between LMT and CMT. The loop
  // runs over pointers so that the values land in the fields and not in copies.
  if (HasIdentifier())
    for (int32_t* marker : {&ML0, &ML1, &ML2, &ML3, &ML4})
      stream.ReadI32(*marker);
  stream.ReadString(CMT);
  // Keeps the loss as it was read, so a later change to EL can still be compared with it.
  // WriteBody stores EL alone.
  ReadLoss = EL;
}

void TSorBlockKeyEvents1E::WriteBody(TSorFile& stream)
{
  stream.WriteI16(EN);
  stream.WriteI32(EPT);
  stream.WriteI16(ACI);
  stream.WriteI16(EL);
  stream.WriteI32(ER);
  stream.WriteFixedString(EC.c_str(), 6, false);
  stream.WriteFixedString(LMT.c_str(), 2, false);
  if (HasIdentifier())
    for (int32_t marker : {ML0, ML1, ML2, ML3, ML4})
      stream.WriteI32(marker);
  stream.WriteString(CMT);
}

void TSorBlockKeyEvents1E::Dump(FILE* out)
{
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "EN  = %hd\n", EN);
  std::fprintf(out, "EPT = %ld\n", static_cast<long>(EPT));
  std::fprintf(out, "ACI = %hd\n", ACI);
  std::fprintf(out, "EL  = %hd\n", EL);
  std::fprintf(out, "ER  = %ld\n", static_cast<long>(ER));
  std::fprintf(out, "EC  = '%s'\n", EC.c_str());
  std::fprintf(out, "LMT = '%s'\n", LMT.c_str());
  std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
  int marker = 0;
  for (int32_t value : {ML0, ML1, ML2, ML3, ML4})
    std::fprintf(out, "ML%d = %ld\n", marker++, static_cast<long>(value));
  std::fprintf(out, "%s", SorDumpRecordRule);
}

// ReadLoss is copied as it stands and not taken from EL, so a copy of an edited event still knows
// the value first read.
void TSorBlockKeyEvents1E::Assign(const TSorBlockKeyEvents1E* source)
{
  if (source == nullptr || source == this)
    return;
  EN = source->EN;
  EPT = source->EPT;
  ACI = source->ACI;
  EL = source->EL;
  ER = source->ER;
  EC = source->EC;
  LMT = source->LMT;
  ReadLoss = source->ReadLoss;
  RevisionNo = source->RevisionNo;
  ML0 = source->ML0;
  ML1 = source->ML1;
  ML2 = source->ML2;
  ML3 = source->ML3;
  ML4 = source->ML4;
  CMT = source->CMT;
}
