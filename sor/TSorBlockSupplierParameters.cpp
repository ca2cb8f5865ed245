/*
 * Moves seven supplier texts between memory and a SOR stream, after the common block header, and
 * prints or copies them.
 */
#include "sor/TSorBlockSupplierParameters.h"

void TSorBlockSupplierParameters::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  // Nothing but the order is used to tell the texts apart, so this list and the one in WriteBody
  // must stay the same.
  for (TString* text : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT})
    stream.ReadString(*text);
}

void TSorBlockSupplierParameters::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  for (const TString* text : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT})
    stream.WriteString(*text);
}

void TSorBlockSupplierParameters::Dump(FILE* out)
{
  DumpTitle(out, "SupplierParameters");
  std::fprintf(out, "BID  = '%s'\n", BlockId.c_str());
  std::fprintf(out, "SN   = '%s'\n", SN.c_str());
  std::fprintf(out, "MFID = '%s'\n", MFID.c_str());
  std::fprintf(out, "OTDR = '%s'\n", OTDR.c_str());
  std::fprintf(out, "OMID = '%s'\n", OMID.c_str());
  std::fprintf(out, "OMSN = '%s'\n", OMSN.c_str());
  std::fprintf(out, "SR   = '%s'\n", SR.c_str());
  std::fprintf(out, "OT   = '%s'\n", OT.c_str());
}

void TSorBlockSupplierParameters::Assign(const TSorBlockSupplierParameters* source)
{
  // A null source or the block itself leaves everything unchanged; BlockId is not copied.
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  SN = source->SN;
  MFID = source->MFID;
  OTDR = source->OTDR;
  OMID = source->OMID;
  OMSN = source->OMSN;
  SR = source->SR;
  OT = source->OT;
}
