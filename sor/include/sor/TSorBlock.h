// Base of every block of a trace file and of every repeated record inside
// a block.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sor/TSorFile.h"
#include "utility/TString.h"

// Type numbers of the block and record classes.
enum SorBlockType : int32_t {
  SorTypeNone = 0,
  SorTypeMap = 1,
  SorTypeMapBlockInfo = 2,
  SorTypeGeneralParameters = 3,
  SorTypeFixedParameters = 4,
  SorTypeSupplierParameters = 5,
  SorTypeKeyEvents = 6,
  SorTypeKeyEvents1E = 7,
  SorTypeLinkParameters = 8,
  SorTypeLinkParamLandmark = 9,
  SorTypeDataPoints = 10,
  SorTypeDataPoints1SF = 11,
  SorTypeSpecial = 12,
  SorTypeCRC = 13,
  SorTypeZRVEvents = 14,
  SorTypeZRVEvents1E = 15,
  SorTypeZRVParameters = 16,
  SorTypeShortThreshold = 17,
  SorTypeThresholdsRFTSSet = 18,
  SorTypeRFTSLevel = 19,
  SorTypeRFTSParameters = 20,
  SorTypeShortDeviation = 22,
  SorTypeRFTSEvents1E = 23,
  SorTypeRFTSEvents = 24,
  SorTypeEmbData1E = 25,
  SorTypeEmbData = 26,
};

// Highest revision this program reads for the blocks of a file.
constexpr uint16_t SorMaxFileBlockRevision = 209;
// First revision of issue 2, whose blocks start with their identifier.
constexpr uint16_t SorIssue2Revision = 200;

// Name of a block type for log texts; "?" for records and unknown numbers.
const char* SorBlockTypeName(int32_t typeId);

class TSorBlock {
public:
  TSorBlock() = default;
  TSorBlock(const char* blockId, uint16_t revision) : RevisionNo(revision), BlockId(blockId) {}
  virtual ~TSorBlock();

  TSorBlock(const TSorBlock&) = delete;
  TSorBlock& operator=(const TSorBlock&) = delete;

  virtual bool IsEmpty() const { return true; }
  // Bytes that WriteBody produces, measured with a counting stream.
  virtual int32_t GetSize();
  virtual int32_t GetTypeId() const { return SorTypeNone; }
  virtual uint16_t GetMaxRevision() const { return 0; }
  virtual void Read(TSorFile& stream, uint16_t revision);
  virtual void Write(TSorFile& stream, uint16_t revision);
  // Common start of a block reader: false when the block's major revision
  // is beyond this program's; skips the identifier when it is there.
  virtual bool ReadHeader(TSorFile& stream);
  virtual void ReadBody(TSorFile&) {}
  virtual void WriteBody(TSorFile&) {}
  virtual void Dump(FILE*) {}

  // Issue 2 blocks carry their identifier.
  bool HasIdentifier() const { return RevisionNo >= SorIssue2Revision; }

  uint16_t RevisionNo = 0;
  TString BlockId;

protected:
  void WriteIdentifier(TSorFile& stream) const;
  static void DumpTitle(FILE* out, const char* title);
};

// Frame lines of block and record dumps.
extern const char* const SorDumpBlockRule;
extern const char* const SorDumpRecordRule;
