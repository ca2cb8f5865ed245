// One embedded item of the EmbData block: a named piece of data whose
// description decides what it is: "SOR" a nested trace, "RFTSEVENTS" a
// monitoring events block, "LINF" the in-memory linear points (never
// written), anything else raw bytes. Descriptions compare case-insensitively.
#pragma once

#include <memory>
#include <vector>

#include "sor/SorLinearPointsSource.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockRFTSEvents.h"

class TSorData;

class TEmbData1E : public TSorBlock {
public:
  // What the item holds.
  enum DataKind : int32_t { DataNone, DataNestedTrace, DataMonitoringEvents, DataLinearPoints, DataRaw };

  // Nested traces read inside nested traces go no deeper than this; a
  // deeper one is kept as raw bytes.
  static constexpr int32_t MaxNestingDepth = 4;

  TEmbData1E();
  // Default strings, write flag on, no data, then Assign from source.
  explicit TEmbData1E(const TEmbData1E* source);
  ~TEmbData1E() override;
  TEmbData1E(const TEmbData1E&) = delete;
  TEmbData1E& operator=(const TEmbData1E&) = delete;

  // True when there is no data or DataSize is 0.
  bool IsEmpty() const override;
  int32_t GetTypeId() const override { return SorTypeEmbData1E; }
  // A negative DataSize throws "Bad data exception". The next item starts
  // where the stored DataSize says, whatever the nested data consumed.
  void ReadBody(TSorFile& stream) override;
  // Nothing when the write flag is off.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy; a null source throws "Null pointer exception". Linear points
  // that wait to be built from copiedFrom wait in the copy too, to be built
  // from copiedTo (the copy of copiedFrom made just before); any others
  // are built first and copied.
  void Assign(const TEmbData1E* source, const TSorBlockDataPoints* copiedFrom = nullptr,
              TSorBlockDataPoints* copiedTo = nullptr);

  TString GetDescription() const { return Description; }
  void SetDescription(const TString& text) { Description = text; }
  bool IsDescribed(const char* description) const { return Description.CompareNoCase(description) == 0; }
  // Frees the data of whatever kind; DataSize 0.
  void FreeData();
  // 0 without data; the size the data takes when written otherwise.
  int32_t GetDataSize();
  DataKind GetKind() const { return kind_; }
  // The data: nested trace, events block, float array or bytes; null.
  void* GetData();

  // A deep copy of trace becomes the item's data.
  void SetNestedTrace(const TSorData* trace);
  // The item takes trace over.
  void TakeNestedTrace(std::unique_ptr<TSorData> trace);
  // A copy of events becomes the item's data.
  void SetRFTSEvents(const TSorBlockRFTSEvents* events);
  // A copy of n raw bytes (none for n <= 0).
  void SetData(const void* bytes, int32_t n);
  // n floats, all 0, held as the linear points; their array.
  float* SetLinearPoints(int32_t n);
  // Linear points that source builds when they are first asked for (every
  // operation that hands out or copies the data builds them first).
  void SetLinearPointsSource(std::shared_ptr<SorLinearPointsSource> source);
  // Whether the linear points still wait to be built.
  bool HasPendingLinearPoints() const { return linearSource_ && linearSource_->IsWaiting(); }
  // The linear points built from the levels they wait on are dropped and
  // wait again, to be built alike when next asked for; points that are the
  // item's own (set, handed out to be written, or whose levels changed)
  // stay. True when they were dropped.
  bool ReleaseLinearPoints() { return linearSource_ && linearSource_->Release(); }

  TSorData* GetNestedTrace() const { return nested_.get(); }
  TSorBlockRFTSEvents* GetRFTSEvents() const { return events_.get(); }
  // The linear points to be written: from then on they are the item's own.
  std::vector<float>& GetLinearPoints()
  {
    BuildPendingLinearPoints();
    DropLinearPointsSource();
    return linear_;
  }
  // The linear points to be read, built into the item's array.
  const std::vector<float>& ReadLinearPoints() const
  {
    BuildPendingLinearPoints();
    return linear_;
  }
  // The linear points to be read, without an array of their own where they
  // are the values of the trace's samples; valid until the points are next
  // set, handed out to be written, freed or released.
  SorLinearPointsView LinearPointsView() const;
  const std::vector<uint8_t>& GetRawData() const { return raw_; }

  TString ID;
  TString Comment;
  TString Description;
  int32_t DataSize = 0;
  bool WriteFlag = true;

private:
  friend class SorLinearPointsSource;

  void ReadRaw(TSorFile& stream, int32_t size);
  bool ReadNestedTrace(TSorFile& stream);
  void BuildPendingLinearPoints() const;
  void DropLinearPointsSource();
  void TakeBuiltLinearPoints(std::vector<float> points) const { linear_ = std::move(points); }
  void DropBuiltLinearPoints() const { std::vector<float>().swap(linear_); }

  DataKind kind_ = DataNone;
  std::unique_ptr<TSorData> nested_;
  std::unique_ptr<TSorBlockRFTSEvents> events_;
  // Built on first use while linearSource_ waits (so also from const copies);
  // linearSource_ stays while they are tied to their levels.
  mutable std::vector<float> linear_;
  mutable std::shared_ptr<SorLinearPointsSource> linearSource_;
  std::vector<uint8_t> raw_;
};
