/*
 * Converts between a trace object and its bytes by running the trace's own read and write methods
 * on a TSorFile. The read functions share ReadTrace() and return null on failure; writing returns
 * an empty vector.
 */
#include "sor/SorBytes.h"

#include <limits>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

// `why` may be null. It is set only when reading itself fails, not when the input is refused at
// the start.
std::unique_ptr<TSorData> ReadTrace(const uint8_t* bytes, size_t length, bool brief, std::string* why)
{
  // LoadView() takes an int32_t, so a longer input would not survive the cast.
  if (!bytes || length == 0 || length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return nullptr;
  // Read in place: the caller's bytes outlive the stream.
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(length), bytes);
  auto trace = std::make_unique<TSorData>();
  try {
    if (brief)
      trace->ReadBrief(stream);
    else
      trace->Read(stream);
  } catch (...) {
    // The reader gives up on impossible counts by throwing: not a trace.
    if (why)
      *why = stream.GetFailureText();
    return nullptr;
  }
  // The reader can also fail without throwing, leaving only a status, so a normal return is not
  // enough.
  if (stream.GetStatus() != 0) {
    if (why)
      *why = stream.GetFailureText();
    return nullptr;
  }
  return trace;
}

}  // namespace

std::unique_ptr<TSorData> ReadSorBytes(const uint8_t* bytes, size_t length)
{
  return ReadTrace(bytes, length, false, nullptr);
}

std::unique_ptr<TSorData> ReadSorBytes(const uint8_t* bytes, size_t length, std::string& why)
{
  return ReadTrace(bytes, length, false, &why);
}

std::unique_ptr<TSorData> ReadSorBytesBrief(const uint8_t* bytes, size_t length)
{
  return ReadTrace(bytes, length, true, nullptr);
}

std::vector<uint8_t> WriteSorBytes(TSorData& trace)
{
  TSorFile stream("m");
  trace.Write(stream);
  if (stream.GetStatus() != 0 || !stream.GetBuffer() || stream.GetBufferSize() <= 0)
    return {};
  // Copied out because the buffer goes away with the local stream.
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}
