/*
 * Holds what the blocks of a file have in common: type names, identifier, revision check and size.
 * Read and Write store the revision before they call the block's own body method, which may depend
 * on it.
 */
#include "sor/TSorBlock.h"

#include <cstdio>

#include "sor/SorLog.h"
#include "sor/TSorFileStateBackup.h"

const char* const SorDumpBlockRule = "//===========================================\n";
const char* const SorDumpRecordRule = "//-------------------------------------------\n";

namespace {
struct TypeName {
  int32_t type;
  const char* name;
};
constexpr TypeName TypeNames[] = {
    {SorTypeMap, "Map"},
    {SorTypeGeneralParameters, "GenParams"},
    {SorTypeFixedParameters, "FxdParams"},
    {SorTypeSupplierParameters, "SupParams"},
    {SorTypeKeyEvents, "KeyEvents"},
    {SorTypeLinkParameters, "LnkParams"},
    {SorTypeDataPoints, "DataPts"},
    {SorTypeSpecial, "Special Proprietary"},
    {SorTypeCRC, "Cksum"},
    {SorTypeZRVEvents, "ZRVEvents"},
    {SorTypeZRVParameters, "ZRVParams"},
    {SorTypeRFTSParameters, "RFTSParams"},
};
}  // namespace

const char* SorBlockTypeName(int32_t typeId)
{
  for (const TypeName& entry : TypeNames)
    if (entry.type == typeId)
      return entry.name;
  return "?";
}

TSorBlock::~TSorBlock() = default;

// Runs the real WriteBody on a counting stream, so the size is that for the current RevisionNo,
// and side effects of WriteBody happen here too.
int32_t TSorBlock::GetSize()
{
  TSorFile counter("vw");
  WriteBody(counter);
  return static_cast<int32_t>(counter.Tell());
}

void TSorBlock::Read(TSorFile& stream, uint16_t revision)
{
  RevisionNo = revision;
  ReadBody(stream);
}

void TSorBlock::Write(TSorFile& stream, uint16_t revision)
{
  RevisionNo = revision;
  WriteBody(stream);
}

bool TSorBlock::ReadHeader(TSorFile& stream)
{
  // Integer division compares only the hundreds: with a maximum of 200, revision 299 passes and
  // 300 is refused.
  if (GetMaxRevision() / 100 < RevisionNo / 100) {
    char text[96];
    std::snprintf(text, sizeof text, "read error: RevNo=%hu > %hu", RevisionNo, GetMaxRevision());
    SorLogError('D', SorBlockTypeName(GetTypeId()), text);
    return false;
  }
  // Unless Keep is called, the stream goes back to where it stood before the identifier was tried.
  TSorFileStateBackup backup(stream);
  TString id;
  stream.ReadString(id);
  // Issue 1 blocks have no identifier: then the block starts at this byte.
  if (id.Equals(BlockId))
    backup.Keep();
  return true;
}

void TSorBlock::WriteIdentifier(TSorFile& stream) const
{
  if (HasIdentifier())
    stream.WriteString(BlockId);
}

void TSorBlock::DumpTitle(FILE* out, const char* title)
{
  std::fprintf(out, "%s// %s \n%s", SorDumpBlockRule, title, SorDumpBlockRule);
}
