/*
 * Reads, writes, dumps and copies a block of general text and number fields. ReadBody and
 * WriteBody must go through the fields in the same order, because the data carries no tags to find
 * a field by. FT and UOD belong only to the layout for which HasIdentifier holds, and both methods
 * test it at the same two places.
 */
#include "sor/TSorBlockGeneralParameters.h"

void TSorBlockGeneralParameters::ReadBody(TSorFile& stream)
{
  // When the header cannot be read, all the fields below keep their values.
  if (!ReadHeader(stream))
    return;
  stream.ReadFixedString(LC, 2);
  stream.ReadString(CID);
  stream.ReadString(FID);
  // Reading FT from a block without it would take the bytes of NW and shift every later field; UOD
  // below is guarded for the same reason.
  if (HasIdentifier())
    stream.ReadI16(FT);
  stream.ReadI16(NW);
  stream.ReadString(OL);
  stream.ReadString(TL);
  stream.ReadString(CCD);
  stream.ReadFixedString(CDF, 2);
  stream.ReadI32(UO);
  if (HasIdentifier())
    stream.ReadI32(UOD);
  stream.ReadString(OP);
  stream.ReadString(CMT);
}

void TSorBlockGeneralParameters::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // LC and CDF take a fixed width of 2, unlike the strings written with WriteString.
  stream.WriteFixedString(LC.c_str(), 2, false);
  stream.WriteString(CID);
  stream.WriteString(FID);
  if (HasIdentifier())
    stream.WriteI16(FT);
  stream.WriteI16(NW);
  stream.WriteString(OL);
  stream.WriteString(TL);
  stream.WriteString(CCD);
  stream.WriteFixedString(CDF.c_str(), 2, false);
  stream.WriteI32(UO);
  if (HasIdentifier())
    stream.WriteI32(UOD);
  stream.WriteString(OP);
  stream.WriteString(CMT);
}

void TSorBlockGeneralParameters::Dump(FILE* out)
{
  DumpTitle(out, "GeneralParameters");
  std::fprintf(out, "BID = '%s'\n", BlockId.c_str());
  std::fprintf(out, "LC  = '%s'\n", LC.c_str());
  std::fprintf(out, "CID = '%s'\n", CID.c_str());
  std::fprintf(out, "FID = '%s'\n", FID.c_str());
  std::fprintf(out, "FT  = %hd\n", FT);
  std::fprintf(out, "NW  = %hd\n", NW);
  std::fprintf(out, "OL  = '%s'\n", OL.c_str());
  std::fprintf(out, "TL  = '%s'\n", TL.c_str());
  std::fprintf(out, "CCD = '%s'\n", CCD.c_str());
  std::fprintf(out, "CDF = '%s'\n", CDF.c_str());
  std::fprintf(out, "UO  = %ld\n", static_cast<long>(UO));
  std::fprintf(out, "UOD = %ld\n", static_cast<long>(UOD));
  std::fprintf(out, "OP  = '%s'\n", OP.c_str());
  std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
}

// BlockId stays as it is in the target, and a null source changes nothing.
void TSorBlockGeneralParameters::Assign(const TSorBlockGeneralParameters* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  LC = source->LC;
  CID = source->CID;
  FID = source->FID;
  FT = source->FT;
  NW = source->NW;
  OL = source->OL;
  TL = source->TL;
  CCD = source->CCD;
  CDF = source->CDF;
  UO = source->UO;
  UOD = source->UOD;
  OP = source->OP;
  CMT = source->CMT;
}
