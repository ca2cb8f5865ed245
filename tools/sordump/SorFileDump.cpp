/*
 * Prints the Map, then the blocks it lists, and closes with the checksum verdict and the notes on
 * what the reader changed. The trace itself is altered on the way, so the order counts: the notes
 * go into memory while the model's values still stand, then the stored values come back and
 * memory-only items are dropped, and only after that are the blocks dumped. Whether a block is
 * present, and at which revision, is taken from the Map; a block whose revision lacks fields is
 * dumped through a stream that marks their lines.
 */
#include "SorFileDump.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sor/TSorData.h"

namespace {

// A field that a block holds only from a revision on; its dump line starts
// with the label. Block "*" stands for every block.
struct FieldSince {
  const char* block;
  const char* label;
  uint16_t revision;
};

// Labels are compared with the start of a dump line, so their spacing and case must follow the
// text the blocks print; a label that no longer fits simply leaves its line unmarked. The revision
// is the first one that holds the field.
constexpr FieldSince FieldsSince[] = {
    {"*", "BID", 200},
    {"GenParams", "FT  =", 200},
    {"GenParams", "UOD =", 200},
    {"FxdParams", "AOD  =", 200},
    {"FxdParams", "AT   =", 200},
    {"FxdParams", "ARD  =", 200},
    {"FxdParams", "TT   =", 200},
    {"FxdParams", "WC", 200},
    {"KeyEvents", "ML", 200},
    {"ZRVEvents", "dCT  =", 201},
    {"ZRVEvents", "dLT  =", 201},
    {"ZRVParams", "dOwt0 =", 201},
    {"ZRVParams", "dOwt1 =", 201},
    {"ZRVParams", "ATP0(nS) =", 201},
    {"ZRVParams", "LFPO =", 202},
    {"ZRVParams", "VLFL =", 203},
    {"ZRVParams", "TVL  =", 203},
    {"ZRVParams", "TypeEvent:PosInPoint", 203},
    {"ZRVParams", "TEMP(K) =", 204},
    {"ZRVParams", "TNWL  =", 205},
    {"ZRVParams", "FLevel*10 =", 206},
    {"ZRVParams", "TYP =", 208},
    {"ZRVParams", "LF =", 209},
    {"ZRVParams", "Xol =", 210},
    {"ZRVParams", "PWM =", 211},
    {"ZRVParams", "valid:", 212},
    {"ZRVParams", "charger connected:", 212},
    {"ZRVParams", "battery voltage:", 212},
    {"ZRVParams", "total RAM:", 212},
    {"ZRVParams", "free RAM:", 212},
    {"ZRVParams", "display brightness:", 212},
    {"ZRVParams", "free flash disk space:", 212},
    {"ZRVParams", "reflectogramms in buffer:", 212},
    {"ZRVParams", "LDTS  =", 213},
    {"ZRVParams", "TEMP2(C) =", 214},
    {"ZRVParams", "begLevel =", 214},
    {"ZRVParams", "Scale =", 216},
    {"ZRVParams", "pon enabled:", 217},
    {"ZRVParams", "splitter type:", 217},
    {"ZRVParams", "dM =", 218},
    {"ZRVParams", "Span Begin", 219},
    {"ZRVParams", "Span End", 219},
    {"ZRVParams", "IntFiber =", 220},
    {"RFTSParams", "ActiveLevel=", 201},
    {"RFTSEvents", "BaseSorName=", 201},
    {"RFTSEvents", "MonitorResult=", 204},
};

struct ListedBlock {
  bool listed = false;
  uint16_t revision = 0;
};

// The last entry of the Map with that identifier and a size.
ListedBlock Listed(const TSorData& trace, const char* id)
{
  ListedBlock found;
  // The loop runs on after a hit, so with a repeated identifier the later entry's revision wins.
  // An entry of size 0 or less does not count as listed.
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = trace.Map->Entries.At(i);
    if (entry->Size >= 1 && entry->BlockId.Equals(id)) {
      found.listed = true;
      found.revision = entry->RevisionNo;
    }
  }
  return found;
}

// The fields of the table that the block's revision lacks.
std::vector<const FieldSince*> LackedFields(const char* id, uint16_t revision)
{
  // ZRVParams at revision 213, for example, lacks the nine fields from 214 on, TEMP2(C) to
  // IntFiber, while LDTS, which came with 213 itself, is not among them.
  std::vector<const FieldSince*> lacked;
  for (const FieldSince& field : FieldsSince)
    if ((std::strcmp(field.block, "*") == 0 || std::strcmp(field.block, id) == 0) && revision < field.revision)
      lacked.push_back(&field);
  return lacked;
}

// Marks the lines of lacked fields as the block's dump is written through
// it, line by line, so the block's text is never held whole.
class MarkingStream {
public:
  MarkingStream(const char* id, uint16_t revision, std::vector<const FieldSince*> lacked, FILE* out)
      : id_(id), revision_(revision), lacked_(std::move(lacked)), out_(out)
  {}

  // A stream to dump into; null when none can be made.
  FILE* Open()
  {
    cookie_io_functions_t io{};
    io.write = &MarkingStream::Write;
    // The stream holds a pointer to this object as its cookie, so the object must stay in place
    // until the stream is closed.
    return fopencookie(this, "w", io);
  }
  // The last line when it has no line end.
  void Finish()
  {
    if (!line_.empty())
      Line(false);
  }

private:
  static ssize_t Write(void* cookie, const char* data, size_t size)
  {
    auto& self = *static_cast<MarkingStream*>(cookie);
    // stdio hands over its buffer in pieces that need not end at a line end, so an unfinished line
    // waits in line_ for the next call. The pieces "FT  = 1" and "0\nUO" give one line "FT  = 10"
    // and leave "UO" waiting.
    for (size_t start = 0; start < size;) {
      const char* end = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
      const size_t stop = end != nullptr ? static_cast<size_t>(end - data) : size;
      self.line_.append(data + start, stop - start);
      if (end == nullptr)
        break;
      self.Line(true);
      start = stop + 1;
    }
    // The whole piece has been taken, either printed or kept in line_; a smaller count would tell
    // stdio that the write failed.
    return static_cast<ssize_t>(size);
  }
  void Line(bool complete)
  {
    const FieldSince* absent = nullptr;
    // Only the start of the line is compared, and a line shorter than the label cannot match. The
    // first match is enough, as a line gets one mark at most.
    for (const FieldSince* field : lacked_)
      if (line_.compare(0, std::strlen(field->label), field->label) == 0) {
        absent = field;
        break;
      }
    std::fputs(line_.c_str(), out_);
    // Written before the line end, so that the mark stays on the field's own line.
    if (absent != nullptr)
      std::fprintf(out_, "\t<- not in the file (%s revision %hu): the model's default", id_, revision_);
    if (complete)
      std::fputc('\n', out_);
    line_.clear();
  }

  const char* id_;
  uint16_t revision_;
  std::vector<const FieldSince*> lacked_;
  FILE* out_;
  std::string line_;
};

// The block's dump with every line of a field its revision lacks marked. A
// block that lacks none is printed straight out.
void DumpMarked(TSorBlock& block, const char* id, uint16_t revision, FILE* out)
{
  std::vector<const FieldSince*> lacked = LackedFields(id, revision);
  // An empty list means no line could be marked, so the detour through the stream is spared.
  if (lacked.empty()) {
    block.Dump(out);
    return;
  }
  MarkingStream marking(id, revision, std::move(lacked), out);
  FILE* stream = marking.Open();
  // Without the stream the block is still dumped in full, only without marks.
  if (stream == nullptr) {
    block.Dump(out);
    return;
  }
  block.Dump(stream);
  // Closing pushes the text still buffered through Write. Finish must come after it, or it would
  // take a line for complete whose rest is yet to arrive, and miss the last one.
  std::fclose(stream);
  marking.Finish();
}

// Items the model adds in memory (the linear points) are not in the file.
void DropMemoryOnlyItems(TSorData& trace)
{
  TSorBlockEmbData& block = *trace.EmbData;
  // Runs backwards so that a deletion does not move the items still to be looked at.
  for (int32_t i = block.Items.Count() - 1; i >= 0; --i)
    if (!block.Items.At(i)->WriteFlag)
      block.Delete(i);
  // The block's own count must follow the deletions, or the dump would show more items than it
  // lists.
  block.TNED = static_cast<uint16_t>(block.Items.Count());
  for (int32_t i = 0; i < block.Items.Count(); ++i)
    if (TSorData* nested = block.Items.At(i)->GetNestedTrace()) {
      // A nested trace was adjusted by its own reading, so it gets the same two steps in the same
      // order as the outer one, down to any depth.
      nested->UndoReadAdjustments();
      DropMemoryOnlyItems(*nested);
    }
}

// What the reader changes on its way to the model, as it will undo it.
void DumpAdjustments(const TSorData& trace, FILE* out)
{
  // The sign of UserOffset picks the note: negative, positive with a shift, or positive without
  // one. Zero prints nothing about the offset.
  const TSorData::ReadAdjustments& a = trace.Adjusted;
  std::fprintf(out, "%s// Read into the model \n%s", SorDumpBlockRule, SorDumpBlockRule);
  if (a.UserOffset < 0)
    std::fprintf(out, "UO: %ld in the file, %ld in the model; every event, marker and landmark position + %ld\n",
                 static_cast<long>(a.UserOffset), static_cast<long>(trace.GeneralParameters->UO),
                 static_cast<long>(a.PositionShift));
  else if (a.UserOffset > 0 && a.PositionShift != 0)
    std::fprintf(out,
                 "UO: positions counted from the user-offset origin; in the model every event, marker and "
                 "landmark position + %ld\n",
                 static_cast<long>(a.PositionShift));
  else if (a.UserOffset > 0)
    std::fprintf(out, "UO: positions on the trace's time axis (this program's earlier files), kept\n");
  if (a.PointCountFilled)
    std::fprintf(out, "NPPW: 0 in the file; the model uses the %ld points of the data\n",
                 static_cast<long>(trace.DataPoints->GetPointsCount()));
  if (a.TemperatureScaleRaised)
    std::fprintf(out, "SF: 100 in the file; the model uses 10000\n");
  if (a.NoiseFloorScaleRaised)
    std::fprintf(out, "NFSF: 100 in the file; the model uses 10000\n");
  if (a.LevelScaleFilled)
    std::fprintf(out, "MAX: %s; the model sets %hu (Scale %hu) from the lowest level\n",
                 Listed(trace, "ZRVParams").listed ? "0 in the file" : "no maker parameters in the file",
                 trace.ZRVParameters->MAX, trace.ZRVParameters->Scale);
}

void DumpChecksum(const SorChecksumCheck& check, FILE* out)
{
  if (!check.present) {
    std::fprintf(out, "CRC verdict  = no checksum value inside the file\n");
    return;
  }
  std::fprintf(out, "CRC stored   = 0x%04X\n", check.stored);
  std::fprintf(out, "CRC computed = 0x%04X (CRC-16/CCITT-FALSE of the %lld bytes before the value)\n", check.computed,
               static_cast<long long>(check.coveredBytes));
  // The second value is of use only when the usual one fails, so it is left out on a match.
  if (check.computed != check.stored)
    std::fprintf(out, "CRC from 0   = 0x%04X (the same CRC started from 0, as some makers store it)\n",
                 check.computedFromZero);
  const char* verdict = "DOES NOT MATCH";
  if (check.Verdict() == SorChecksumVerdict::Matches)
    verdict = "matches";
  else if (check.Verdict() == SorChecksumVerdict::MatchesFromZero)
    verdict = "matches when started from 0";
  std::fprintf(out, "CRC verdict  = %s\n", verdict);
}

}  // namespace

void DumpFileAsHeld(TSorData& trace, FILE* out)
{
  // A copy, taken before anything below changes the trace.
  const SorChecksumCheck checksum = trace.ReadChecksum;
  // Read before the model's values are put back.
  char adjustments[4096];
  {
    // The text is complete in the array, with its closing NUL, only once the stream is closed; the
    // fputs at the end relies on that. Without a stream the array is made an empty string and the
    // notes are left out.
    FILE* memory = fmemopen(adjustments, sizeof adjustments, "w");
    if (memory != nullptr) {
      DumpAdjustments(trace, memory);
      std::fclose(memory);
    } else {
      adjustments[0] = '\0';
    }
  }
  trace.UndoReadAdjustments();
  DropMemoryOnlyItems(trace);

  struct Part {
    const char* id;
    TSorBlock* block;
  };
  const Part parts[] = {
      {"GenParams", trace.GeneralParameters.get()}, {"SupParams", trace.SupplierParameters.get()},
      {"FxdParams", trace.FixedParameters.get()},   {"KeyEvents", trace.KeyEvents.get()},
      {"LnkParams", trace.LinkParameters.get()},    {"RFTSParams", trace.RFTSParameters.get()},
      {"RFTSEvents", trace.RFTSEvents.get()},       {"EmbData", trace.EmbData.get()},
      {"ZRVEvents", trace.ZRVEvents.get()},         {"ZRVParams", trace.ZRVParameters.get()},
      {"DataPts", trace.DataPoints.get()},
  };
  trace.Map->Dump(out);
  std::fflush(out);
  for (const Part& part : parts) {
    const ListedBlock listed = Listed(trace, part.id);
    if (!listed.listed)
      continue;
    // Only the hundreds are compared: a block of revision 224 is dumped by a reader that knows
    // 220, since both give 2, but one of revision 300 gives 3 and is only named.
    if (listed.revision / 100 > part.block->GetMaxRevision() / 100) {
      std::fprintf(out, "%s// %s \n%s(revision %hu is beyond this reader: not read)\n", SorDumpBlockRule, part.id,
                   SorDumpBlockRule, listed.revision);
      continue;
    }
    DumpMarked(*part.block, part.id, listed.revision, out);
    std::fflush(out);
  }
  for (int32_t i = 0; i < trace.UnknownBlocks.Count(); ++i)
    trace.UnknownBlocks.At(i)->Dump(out);
  // The checksum block's own dump depends on the Map listing it, whereas the verdict after it is
  // printed in either case.
  if (const ListedBlock listed = Listed(trace, "Cksum"); listed.listed)
    DumpMarked(*trace.Checksum, "Cksum", listed.revision, out);
  DumpChecksum(checksum, out);
  std::fputs(adjustments, out);
  std::fflush(out);
}
