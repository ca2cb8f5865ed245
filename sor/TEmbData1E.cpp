/*
 * Holds one embedded payload at a time: a nested trace, monitoring events, linear points or raw
 * bytes, with kind_ telling which member counts. The setters empty the item before they store
 * another payload. Reading chooses by the description and falls back to raw bytes; writing works
 * out DataSize first, because it precedes the payload in the stream. Linear points may wait in
 * linearSource_ while linear_ is still empty, so code that needs the array first builds them or
 * drops the source.
 */
#include "sor/TEmbData1E.h"

#include <algorithm>
#include <cstring>

#include "sor/SorNullPointer.h"
#include "sor/TSorData.h"
#include "sor/TSorFileStateBackup.h"

namespace {

// Nested traces being read on this thread.
thread_local int32_t NestingDepth = 0;

// Lowers the depth on every way out, an exception from the nested read included. A copy would
// lower it twice, hence no copying.
struct NestingGuard {
  NestingGuard() { ++NestingDepth; }
  ~NestingGuard() { --NestingDepth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// Moves to position; a position beyond the data ends the data. A status
// the stream held before is kept.
void SeekTo(TSorFile& stream, int64_t position)
{
  const int32_t before = stream.GetStatus();
  stream.Seek(position);
  if (stream.GetStatus() != SorStatusOk)
    stream.SetStatus(SorStatusEndOfData);
  else if (before != SorStatusOk)
    stream.SetStatus(before);
}

// Finds the size by a full write into a throwaway stream, so it costs a pass over the whole trace.
int32_t WrittenSize(TSorData& trace)
{
  TSorFile counter("vw");
  trace.Write(counter);
  return static_cast<int32_t>(counter.Tell());
}

}  // namespace

TEmbData1E::TEmbData1E() : TSorBlock("", 200) {}

TEmbData1E::TEmbData1E(const TEmbData1E* source) : TEmbData1E() { Assign(source); }

// A points block can share ownership of the source and outlive this item, so the source has to
// forget the item here.
TEmbData1E::~TEmbData1E() { DropLinearPointsSource(); }

void TEmbData1E::BuildPendingLinearPoints() const
{
  if (linearSource_)
    linearSource_->Build();
}

SorLinearPointsView TEmbData1E::LinearPointsView() const
{
  // The view is empty when the points are built already or the levels are not those of the
  // samples; then the array serves, built now if still waiting.
  if (linearSource_)
    if (const SorLinearPointsView view = linearSource_->View(); !view.empty())
      return view;
  BuildPendingLinearPoints();
  return {linear_.data(), static_cast<int32_t>(linear_.size())};
}

void TEmbData1E::DropLinearPointsSource()
{
  // Detached before the reset, since another owner may keep the source alive with its pointer to
  // this item.
  if (linearSource_)
    linearSource_->Detach();
  linearSource_.reset();
}

void TEmbData1E::SetLinearPointsSource(std::shared_ptr<SorLinearPointsSource> source)
{
  FreeData();
  if (!source || source->Count() <= 0)
    return;
  linearSource_ = std::move(source);
  kind_ = DataLinearPoints;
  // Known without building anything: 1000 points are 4000 bytes.
  DataSize = static_cast<int32_t>(linearSource_->Count() * sizeof(float));
}

bool TEmbData1E::IsEmpty() const { return kind_ == DataNone || DataSize == 0; }

void TEmbData1E::FreeData()
{
  DropLinearPointsSource();
  nested_.reset();
  events_.reset();
  linear_.clear();
  linear_.shrink_to_fit();
  raw_.clear();
  raw_.shrink_to_fit();
  kind_ = DataNone;
  DataSize = 0;
}

int32_t TEmbData1E::GetDataSize()
{
  switch (kind_) {
  case DataNone:
    DataSize = 0;
    break;
  case DataNestedTrace:
    DataSize = WrittenSize(*nested_);
    break;
  case DataMonitoringEvents:
    // The two extra bytes are the revision number that WriteBody puts before the events.
    DataSize = events_->GetSize() + 2;
    break;
  case DataLinearPoints: {
    // While the points wait, linear_ does not hold them and only the source knows their count.
    const size_t count = linearSource_ ? static_cast<size_t>(linearSource_->Count()) : linear_.size();
    DataSize = static_cast<int32_t>(count * sizeof(float));
    break;
  }
  case DataRaw:
    DataSize = static_cast<int32_t>(raw_.size());
    break;
  }
  return DataSize;
}

void* TEmbData1E::GetData()
{
  switch (kind_) {
  case DataNestedTrace:
    return nested_.get();
  case DataMonitoringEvents:
    return events_.get();
  case DataLinearPoints:
    // Handed out to be written: the points are the item's own.
    BuildPendingLinearPoints();
    // Only after the build: a detached source no longer fills linear_.
    DropLinearPointsSource();
    return linear_.data();
  case DataRaw:
    return raw_.data();
  case DataNone:
    break;
  }
  return nullptr;
}

void TEmbData1E::SetNestedTrace(const TSorData* trace)
{
  FreeData();
  if (trace == nullptr)
    return;
  auto copy = std::make_unique<TSorData>();
  copy->Assign(trace);
  TakeNestedTrace(std::move(copy));
}

void TEmbData1E::TakeNestedTrace(std::unique_ptr<TSorData> trace)
{
  FreeData();
  if (!trace)
    return;
  nested_ = std::move(trace);
  kind_ = DataNestedTrace;
  // Called for its side effect of setting DataSize.
  GetDataSize();
}

void TEmbData1E::SetRFTSEvents(const TSorBlockRFTSEvents* events)
{
  FreeData();
  if (events == nullptr)
    return;
  events_ = std::make_unique<TSorBlockRFTSEvents>();
  events_->Assign(events);
  kind_ = DataMonitoringEvents;
  GetDataSize();
}

// The bytes are copied, but only after FreeData, so they must not lie in this item's own raw_.
void TEmbData1E::SetData(const void* bytes, int32_t n)
{
  FreeData();
  if (n <= 0)
    return;
  const auto* begin = static_cast<const uint8_t*>(bytes);
  raw_.assign(begin, begin + n);
  kind_ = DataRaw;
  DataSize = n;
}

// With an unchanged count, points already built keep their values; otherwise they start at zero.
// Returns null when n is zero or less.
float* TEmbData1E::SetLinearPoints(int32_t n)
{
  // The caller fills the points itself: whatever waited is not built.
  DropLinearPointsSource();
  if (kind_ != DataLinearPoints || static_cast<int32_t>(linear_.size()) != n) {
    FreeData();
    if (n > 0) {
      linear_.assign(static_cast<size_t>(n), 0.0f);
      kind_ = DataLinearPoints;
    }
  }
  DataSize = static_cast<int32_t>(linear_.size() * sizeof(float));
  return linear_.empty() ? nullptr : linear_.data();
}

void TEmbData1E::Assign(const TEmbData1E* source, const TSorBlockDataPoints* copiedFrom, TSorBlockDataPoints* copiedTo)
{
  FreeData();
  if (source == nullptr)
    throw SorNullPointerException();
  if (source == this)
    return;
  ID = source->ID;
  Comment = source->Comment;
  Description = source->Description;
  WriteFlag = source->WriteFlag;
  RevisionNo = source->RevisionNo;
  switch (source->kind_) {
  case DataNestedTrace:
    SetNestedTrace(source->nested_.get());
    break;
  case DataMonitoringEvents:
    SetRFTSEvents(source->events_.get());
    break;
  case DataLinearPoints:
    if (copiedTo != nullptr && source->linearSource_ && source->linearSource_->Reads(copiedFrom)) {
      // The points' block is copied along with the item, so the copy can wait too, with a source
      // for this item and the copied block. Item and block then share that source.
      std::shared_ptr<SorLinearPointsSource> deferred = source->linearSource_->CopyFor(*this, *copiedTo);
      SetLinearPointsSource(deferred);
      copiedTo->AddDependent(std::move(deferred));
      break;
    }
    if (const SorLinearPointsView view = source->LinearPointsView(); view.ReadsSamples()) {
      // Built here only: the source goes on reading its samples.
      linear_.resize(static_cast<size_t>(view.size()));
      view.CopyTo(0, view.size(), linear_.data());
    } else {
      // LinearPointsView has built any waiting points by now, so the source item's array is
      // complete.
      linear_ = source->linear_;
    }
    kind_ = DataLinearPoints;
    DataSize = source->DataSize;
    break;
  case DataRaw:
    SetData(source->raw_.data(), static_cast<int32_t>(source->raw_.size()));
    break;
  case DataNone:
    break;
  }
}

void TEmbData1E::ReadRaw(TSorFile& stream, int32_t size)
{
  // The stored size is only a claim: memory grows with the bytes that are
  // really there.
  constexpr int32_t Chunk = 1 << 20;
  std::vector<uint8_t> bytes;
  int32_t done = 0;
  while (done < size) {
    const int32_t n = std::min(Chunk, size - done);
    const int64_t before = stream.Tell();
    bytes.resize(static_cast<size_t>(done) + static_cast<size_t>(n));
    stream.ReadBytes(bytes.data() + done, n);
    if (stream.GetStatus() != SorStatusOk) {
      // Counts what arrived before the failure by how far the position moved, at most n. With
      // 3000000 bytes claimed and 1500000 there, the first chunk gives 1048576 and a move of
      // 451424 makes up the rest.
      const int64_t after = stream.Tell();
      done += after > before ? static_cast<int32_t>(std::min<int64_t>(after - before, n)) : 0;
      break;
    }
    done += n;
  }
  // Cuts off the part of the last chunk that was not filled.
  bytes.resize(static_cast<size_t>(done));
  raw_ = std::move(bytes);
  kind_ = raw_.empty() ? DataNone : DataRaw;
  DataSize = done;
}

// Reading a trace can come back here through its own embedded items, so the depth is limited. On
// failure nested_ stays empty and the caller falls back to raw bytes.
bool TEmbData1E::ReadNestedTrace(TSorFile& stream)
{
  if (NestingDepth >= MaxNestingDepth)
    return false;
  NestingGuard guard;
  auto trace = std::make_unique<TSorData>();
  // Any exception from the nested trace counts as unreadable, so that it does not stop the reading
  // of the outer one.
  try {
    trace->Read(stream);
  } catch (...) {
    return false;
  }
  if (stream.GetStatus() != SorStatusOk)
    return false;
  nested_ = std::move(trace);
  kind_ = DataNestedTrace;
  return true;
}

void TEmbData1E::ReadBody(TSorFile& stream)
{
  FreeData();
  stream.ReadString(ID);
  stream.ReadString(Comment);
  stream.ReadString(Description);
  int32_t stored = 0;
  stream.ReadI32(stored);
  // Fields cut short leave an item without payload; the stream's status tells the caller.
  if (stream.GetStatus() != SorStatusOk)
    return;
  if (stored < 0)
    throw SorBadDataException();
  // The end follows from the stored size, not from what a payload reader consumed: start 500 and
  // size 120 go on at 620.
  const int64_t start = stream.Tell();

  if (IsDescribed("SOR")) {
    // A nested trace that cannot be read (or lies too deep) is kept as the
    // bytes it came in, so that nothing is lost.
    TSorFileStateBackup backup(stream);
    if (ReadNestedTrace(stream)) {
      // Without Keep the backup puts the stream back as this branch ends, so that ReadRaw starts
      // at the payload's first byte.
      backup.Keep();
      GetDataSize();
      SeekTo(stream, start + stored);
      return;
    }
  } else if (IsDescribed("RFTSEVENTS")) {
    auto events = std::make_unique<TSorBlockRFTSEvents>();
    // The revision comes before the body, in the order WriteBody uses.
    uint16_t revision = 0;
    stream.ReadU16(revision);
    events->RevisionNo = revision;
    events->ReadBody(stream);
    events_ = std::move(events);
    kind_ = DataMonitoringEvents;
    GetDataSize();
    SeekTo(stream, start + stored);
    return;
  }
  ReadRaw(stream, stored);
}

void TEmbData1E::WriteBody(TSorFile& stream)
{
  if (!WriteFlag)
    return;
  // Has to come before the size is written: a payload changed through GetData does not update
  // DataSize itself.
  GetDataSize();
  stream.WriteString(ID);
  stream.WriteString(Comment);
  stream.WriteString(Description);
  stream.WriteI32(DataSize);
  switch (kind_) {
  case DataNestedTrace:
    nested_->Write(stream);
    break;
  case DataMonitoringEvents:
    stream.WriteU16(events_->RevisionNo);
    events_->Write(stream, events_->RevisionNo);
    break;
  case DataLinearPoints:
    BuildPendingLinearPoints();
    for (float value : linear_) {
      // The float's bit pattern goes out as an integer, so that WriteU32 sets the byte order: 1.0
      // is written as 0x3F800000.
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      stream.WriteU32(bits);
    }
    break;
  case DataRaw:
    stream.WriteBytes(raw_.data(), static_cast<int32_t>(raw_.size()));
    break;
  case DataNone:
    break;
  }
}

void TEmbData1E::Dump(FILE* out)
{
  GetDataSize();
  std::fprintf(out, "%s// TEmbData1E \n", SorDumpRecordRule);
  std::fprintf(out, "ID='%s'\t", ID.c_str());
  std::fprintf(out, "Comment='%s'\t", Comment.c_str());
  std::fprintf(out, "Description='%s'\t", Description.c_str());
  std::fprintf(out, "DataSize=%ld\t", static_cast<long>(DataSize));
  std::fprintf(out, "Data={");
  std::fprintf(out, "\n");
  switch (kind_) {
  case DataNone:
    std::fprintf(out, "NULL");
    break;
  case DataNestedTrace:
    nested_->Dump(out);
    break;
  case DataMonitoringEvents:
    events_->Dump(out);
    break;
  // Waiting points are not built just for a dump.
  case DataLinearPoints:
    std::fprintf(out, "Linear Points Dump skipped! \n");
    break;
  case DataRaw:
    // Ten values to a line. Each byte is widened with its sign, so 0x7F prints as 7F but 0x80 as
    // FF80.
    for (size_t i = 0; i < raw_.size(); ++i)
      std::fprintf(out, i % 10 == 0 ? "\n%hX\t" : "%hX\t", static_cast<unsigned short>(static_cast<int8_t>(raw_[i])));
    break;
  }
  std::fprintf(out, "\n");
  std::fprintf(out, "}");
  std::fprintf(out, "\n");
}
