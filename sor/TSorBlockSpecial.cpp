/*
 * Carries a block's body as raw bytes without interpreting them: ReadBody fills Data and sets Size
 * to what was really read, and WriteBody puts the same bytes back.
 */
#include "sor/TSorBlockSpecial.h"

#include <algorithm>

TSorBlockSpecial::TSorBlockSpecial(const TString& blockId, uint16_t revision, int32_t size) : Size(size > 0 ? size : 0)
{
  BlockId = blockId;
  RevisionNo = revision;
}

void TSorBlockSpecial::ReadBody(TSorFile& stream)
{
  // The Map's size is only a claim: memory grows with the bytes that are
  // really there, never with the claim alone.
  constexpr int32_t Chunk = 1 << 20;
  const int64_t available = stream.Available();
  // A negative Available gives no bound, so Size itself is tried.
  const int32_t wanted = available >= 0 ? static_cast<int32_t>(std::min<int64_t>(Size, available)) : Size;
  Data.clear();
  int32_t done = 0;
  while (done < wanted) {
    const int32_t n = std::min(Chunk, wanted - done);
    const int64_t before = stream.Tell();
    Data.resize(static_cast<size_t>(done) + static_cast<size_t>(n));
    stream.ReadBytes(Data.data() + done, n);
    if (stream.GetStatus() != SorStatusOk) {
      const int64_t after = stream.Tell();
      // A failed chunk still counts for the bytes the position moved over, held between 0 and n.
      const int32_t got = after > before ? static_cast<int32_t>(std::min<int64_t>(after - before, n)) : 0;
      done += got;
      break;
    }
    done += n;
  }
  Data.resize(static_cast<size_t>(done));
  Data.shrink_to_fit();
  // With Size 100 and 60 bytes left, the 60 are read without error, so the shortfall must be
  // reported here.
  if (done < Size && stream.GetStatus() == SorStatusOk)
    stream.SetStatus(SorStatusEndOfData);
  Size = done;
}

void TSorBlockSpecial::WriteBody(TSorFile& stream)
{
  if (Size > 0)
    stream.WriteBytes(Data.data(), Size);
}

void TSorBlockSpecial::Dump(FILE* out)
{
  DumpTitle(out, "Special");
  std::fprintf(out, "Size = %d\n", Size);
}

void TSorBlockSpecial::Assign(const TSorBlockSpecial* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Size = source->Size;
  BlockId = source->BlockId;
  Data = source->Data;
}
