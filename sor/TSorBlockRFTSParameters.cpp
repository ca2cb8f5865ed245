/*
 * Holds the levels and the named parameters of one block, both as lists of heap objects, and moves
 * them between memory and a SOR stream. Reading depends on the revision in the header and stops at
 * the first failed element. TNL repeats the length of Levels and is set again wherever that list
 * changes. Event edits are passed on to each level.
 */
#include "sor/TSorBlockRFTSParameters.h"

#include "sor/SorNullPointer.h"

namespace {
constexpr uint16_t FirstRevisionWithBody = 201;
constexpr uint16_t FirstRevisionWithParameters = 202;
}  // namespace

// The assignment leaves BlockId alone, so the identifier has to reach the base here.
TSorBlockRFTSParameters::TSorBlockRFTSParameters(const TSorBlockRFTSParameters& other)
    : TSorBlock(other.BlockId.c_str(), other.RevisionNo)
{
  *this = other;
}

// Each element is cloned, so the two blocks share no level or parameter and either can be changed
// alone.
TSorBlockRFTSParameters& TSorBlockRFTSParameters::operator=(const TSorBlockRFTSParameters& other)
{
  if (&other == this)
    return *this;
  General = other.General;
  Levels.Clear();
  for (int32_t i = 0; i < other.Levels.Count(); ++i)
    Levels.Add(new TRFTSLevel(*other.Levels.At(i)));
  TNL = static_cast<uint16_t>(Levels.Count());
  ActiveLevel = other.ActiveLevel;
  Parameters.Clear();
  for (int32_t i = 0; i < other.Parameters.Count(); ++i)
    Parameters.Add(new TRFTSUniversalParameter(*other.Parameters.At(i)));
  Reserved202 = other.Reserved202;
  RevisionNo = other.RevisionNo;
  return *this;
}

void TSorBlockRFTSParameters::Assign(const TSorBlockRFTSParameters* source)
{
  // A null source throws here; it is not ignored.
  if (source == nullptr)
    throw SorNullPointerException();
  if (source == this)
    return;
  const TSorBlockRFTSParameters copy(*source);
  *this = copy;
}

void TSorBlockRFTSParameters::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  // Revision 201 brings the general part and the levels but no parameters; 202 brings both. Below
  // 201 the fields keep the values they had.
  if (RevisionNo >= FirstRevisionWithBody) {
    General.ReadBody(stream);
    stream.ReadI16(ActiveLevel);
    stream.ReadU16(TNL);
    Levels.Clear();
    for (int32_t i = 0; i < TNL; ++i) {
      auto* level = new TRFTSLevel();
      level->RevisionNo = RevisionNo;
      // The level joins the list before it is read, so a partly read one stays: with TNL 5 and
      // data ending in the third, three levels remain and TNL becomes 3.
      Levels.Add(level);
      level->ReadBody(stream);
      if (stream.GetStatus() != SorStatusOk)
        break;
    }
    TNL = static_cast<uint16_t>(Levels.Count());
  }
  if (RevisionNo >= FirstRevisionWithParameters) {
    stream.ReadU16(Reserved202);
    uint16_t count = 0;
    stream.ReadU16(count);
    Parameters.Clear();
    for (int32_t i = 0; i < count; ++i) {
      auto* parameter = new TRFTSUniversalParameter();
      Parameters.Add(parameter);
      parameter->ReadBody(stream);
      if (stream.GetStatus() != SorStatusOk)
        break;
    }
  }
}

void TSorBlockRFTSParameters::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  General.WriteBody(stream);
  stream.WriteI16(ActiveLevel);
  TNL = static_cast<uint16_t>(Levels.Count());
  stream.WriteU16(TNL);
  for (int32_t i = 0; i < Levels.Count(); ++i) {
    TRFTSLevel* level = Levels.At(i);
    level->RevisionNo = RevisionNo;
    level->WriteBody(stream);
  }
  stream.WriteU16(Reserved202);
  stream.WriteU16(static_cast<uint16_t>(Parameters.Count()));
  for (int32_t i = 0; i < Parameters.Count(); ++i)
    Parameters.At(i)->WriteBody(stream);
}

void TSorBlockRFTSParameters::Dump(FILE* out)
{
  std::fprintf(out, "%s// TSorBlockRFTSParameters \n", SorDumpBlockRule);
  std::fprintf(out, "BID='%s'\n", BlockId.c_str());
  General.Dump(out);
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "ActiveLevel=%hu\t", static_cast<uint16_t>(ActiveLevel));
  std::fprintf(out, "TNL=%hu\t", TNL);
  std::fprintf(out, "\n");
  for (int32_t i = 0; i < Levels.Count(); ++i)
    Levels.At(i)->Dump(out);
  for (int32_t i = 0; i < Parameters.Count(); ++i)
    Parameters.At(i)->Dump(out);
}

void TSorBlockRFTSParameters::InsertEvent(int32_t i)
{
  for (int32_t k = 0; k < Levels.Count(); ++k) {
    TRFTSLevel* level = Levels.At(k);
    level->InsertEventThresholds(level->GetThresholds(), i);
  }
}

int32_t TSorBlockRFTSParameters::DeleteEvent(int32_t i)
{
  for (int32_t k = 0; k < Levels.Count(); ++k)
    Levels.At(k)->DeleteEventThresholds(i);
  // The result counts the levels visited, not the events removed.
  return Levels.Count();
}

int32_t TSorBlockRFTSParameters::ClearEvents()
{
  for (int32_t k = 0; k < Levels.Count(); ++k)
    Levels.At(k)->ClearEventThresholds();
  return Levels.Count();
}

void TSorBlockRFTSParameters::AddLevel(TRFTSLevel* level)
{
  Levels.Add(level);
  TNL = static_cast<uint16_t>(Levels.Count());
}

void TSorBlockRFTSParameters::AddParameter(TRFTSUniversalParameter* parameter) { Parameters.Add(parameter); }

int32_t TSorBlockRFTSParameters::IndexOfUniversalParameter(const TString& name) const
{
  const TString wanted = name.Trim();
  // Only the wanted name is trimmed; the stored names go into the comparison as they are, and the
  // first match wins.
  for (int32_t i = 0; i < Parameters.Count(); ++i)
    if (Parameters.At(i)->Name.Equals(wanted))
      return i;
  return -1;
}

TRFTSUniversalParameter* TSorBlockRFTSParameters::GetUniversalParameter(const TString& name) const
{
  const int32_t i = IndexOfUniversalParameter(name);
  // The pointer is the list's own element, so changes through it reach the block.
  return i < 0 ? nullptr : Parameters.At(i);
}
