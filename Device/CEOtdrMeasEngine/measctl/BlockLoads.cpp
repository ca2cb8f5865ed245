// Loading the accumulated sums: plain blocks with check words and retries,
// overload-coded words with runs, the overload-window query and the array
// load; the derived forms walk the plan's hardware segments.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "utility/TLogFile.h"

using measwire::Byte;
using measwire::Op;

namespace {

void PutBE(std::string& out, uint32_t v)
{
  // Commands carry the high byte first, while replies are read low byte first. Only the low 16
  // bits are sent.
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// Bits of x: floor(log2 x) + 1, 0 for 0.
int32_t Bits(double x) { return acqnum::BitWidth(x); }

// The ring word of a fine position: (BufferPos + p) mod BufferSize.
uint16_t RingWord(int32_t pos, int32_t size)
{
  // The second modulo brings negative positions into the ring: -3 in a ring of 1000 becomes 997.
  // Without a ring size the position goes out as it is.
  return static_cast<uint16_t>(size > 0 ? ((pos % size) + size) % size : pos);
}

}  // namespace

// --- Base forms -----------------------------------------------------------

int32_t TMeasDeviceBase::LoadBlock(int32_t offset, int32_t step, int32_t count, int32_t s, uint32_t* output,
                                   int32_t wide)
{
  // Returns the number of bytes received, 1 for an empty request and 0 on failure, so callers test
  // only for 0.
  if (ErrorCode != 0)
    return 0;
  if (count <= 0)
    return 1;
  if (!Port)
    return 0;
  // A reference, because the option is both switch and counter: nonzero turns checking on, and
  // each failed check adds one.
  int32_t& crcMode = Options[kOptCrcMode];
  // With blockSums the two trailing bytes are expected even when checking is off; they are then
  // received but not compared.
  const int32_t trailer = (crcMode != 0 || Features().blockSums) ? 2 : 0;
  // The device scales summed points down before sending.
  uint16_t flag = 0;
  int32_t k = 0;
  if (Options[kOptSseMode] != 0 && step > 1) {
    flag = wide != 0 ? 0x8000 : 0xC000;
    // The shift must make room for a sum of step values. Step 10 gives Bits(9) = 4. Without a
    // requested shift only the excess over 24 bits is removed: RawMax 4,000,000 times 10 needs 26
    // bits, so k is 2.
    if (s != 0)
      k = Bits(step - 1);
    else {
      const int32_t b = Bits(static_cast<double>(RawMax) * step);
      k = b > 24 ? b - 24 : 0;
    }
  }
  const auto shiftByte = static_cast<uint8_t>((s - k) & 0xFF);
  const uint16_t ring = RingWord(BufferPos + offset, BufferSize);
  const auto base = static_cast<uint16_t>(BufferBase + offset);
  // The count shares this word with the flags in the top bits, so it has to stay below 0x4000 not
  // to be read as one of them.
  const auto word = static_cast<uint16_t>(flag + count);
  std::string cmd;
  cmd.push_back(static_cast<char>(Byte(Op::BlockLoad)));
  cmd.push_back(static_cast<char>(shiftByte));
  PutBE(cmd, ring);
  PutBE(cmd, base);
  PutBE(cmd, static_cast<uint16_t>(step));
  PutBE(cmd, word);
  // The sum covers each field after the opcode, modulo 65536. It is added to the host's sum where
  // the device checks commands too.
  const auto commandSum = static_cast<uint16_t>(shiftByte + ring + base + static_cast<uint16_t>(step) + word);
  const int32_t width = 3 + (wide != 0 ? 1 : 0);
  const int32_t expected = width * count + trailer;
  std::vector<uint8_t> reply(static_cast<size_t>(expected));
  // Differences of the failed attempts; attempts not failed on the check
  // keep values no difference can take, so they never compare equal.
  int64_t differences[3] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min() + 1,
                            std::numeric_limits<int64_t>::min() + 2};
  int32_t failedOnCheck = 0;
  int32_t result = 0;
  for (int32_t attempt = 0; attempt < 3 && ErrorCode == 0; ++attempt) {
    Send(cmd.data(), static_cast<int32_t>(cmd.size()));
    const int32_t got = Receive(reply.data(), expected);
    bool last = false;
    // Short transfer.
    if (got < expected) {
      // A short transfer still decodes the points that arrived; a nonzero answer makes this the
      // last attempt.
      if (ReportDeviceError("ld_block:", offset / count) != 0)
        last = true;
    }
    // Points, and their check sum.
    uint32_t sum = 0;
    // Receive can report a failure as a negative number, which must not become a point count.
    const int32_t points = std::min(count, std::max(0, got) / width);
    for (int32_t i = 0; i < points; ++i) {
      const uint8_t* b = reply.data() + width * i;
      uint32_t v = b[0] + (uint32_t{b[1]} << 8) + (uint32_t{b[2]} << 16);
      // The check sum adds 16-bit words, low byte first, with the third byte as a word of its own:
      // 01 02 03 adds 0x0201 + 3 = 0x0204. It uses the raw bytes, before any scaling.
      sum += b[0] + 256u * b[1] + b[2];
      if (width == 4) {
        v += uint32_t{b[3]} << 24;
        sum += 256u * b[3];
      }
      // Undoes the device's shift and turns the sum into a mean: with step 10 and k = 4, a
      // received 1000 becomes 16000 / 10 = 1600. The 64-bit step keeps the high bits that the
      // shift would push out.
      if (flag != 0)
        v = static_cast<uint32_t>((static_cast<uint64_t>(v) << k) / static_cast<uint32_t>(step));
      output[i] = v;
    }
    sum &= 0xFFFF;
    if (crcMode != 0) {
      // The check word.
      const uint8_t* t = reply.data() + width * count;
      const bool whole = got >= expected;
      const auto received = static_cast<uint16_t>(whole ? t[0] + 256 * t[1] : 0);
      auto host = static_cast<uint16_t>(sum);
      // Including the command ties the reply to this request, so a block sent for other fields
      // does not match.
      if (Features().checkedForms)
        host = static_cast<uint16_t>(host + commandSum);
      if (whole && received == host) {
        if (got > expected)
          if (TLogFile* log = MeasHostLog()) {
            char text[64];
            std::snprintf(text, sizeof text, "%x+ %x", expected, got - expected);
            log->Error('I', "block count", text);
          }
        result = got;
        break;
      }
      ++crcMode;
      char text[64];
      if (whole)
        std::snprintf(text, sizeof text, "Bad CRC: PC %x, DSP %x", host, received);
      else
        std::snprintf(text, sizeof text, "Bad count %x %x", got, expected);
      // A short reply stores its attempt number. Three short replies therefore give 0, 1 and 2 and
      // never count as one repeated fault.
      differences[attempt] = whole ? static_cast<int64_t>(host) - received : attempt;
      ++failedOnCheck;
      // A nonzero answer becomes the error and ends the loop through its condition.
      ErrorCode = ReportDeviceError(text, offset);
    } else if (got > 0) {
      // Without check words any reply is taken.
      result = got;
      break;
    }
    if (last)
      break;
  }
  if (result != 0)
    return result;
  // A fault that repeats itself exactly is no transfer error to repair.
  if (failedOnCheck == 3 && differences[0] == differences[1] && differences[1] == differences[2])
    return 0;
  // Where two neighbours agree in the low 16 bits but not above, the earlier takes the later
  // value: 0x051234 before 0x041234 becomes 0x041234. The block is still reported as failed.
  for (int32_t i = 0; i + 1 < count; ++i)
    if ((output[i] & 0xFFFF) == (output[i + 1] & 0xFFFF) && (output[i] >> 16) != (output[i + 1] >> 16))
      output[i] = output[i + 1];
  ErrorCode = 22;
  return 0;
}

int32_t TMeasDeviceBase::LoadOver(int32_t offset, int32_t step, int32_t count, int32_t s, uint32_t* output, uint16_t t,
                                  uint32_t saturation)
{
  // Returns 1 on success, not a byte count. Points above the threshold arrive as runs and are
  // filled with the saturation value.
  if (ErrorCode != 0)
    return 0;
  if (count <= 0)
    return 1;
  if (!Port)
    return 0;
  int32_t& crcMode = Options[kOptCrcMode];
  // A coarse pre-pass with two more bits.
  std::vector<uint32_t> pre;
  const double zero = PassIndex >= 0 && PassIndex < 3 ? ZeroRatio[PassIndex] : 0.0;
  // The recursion is one level deep, since the pre-pass runs with t = 0x4000 and fails this test.
  // The same test keeps t * 4 within 16 bits. Limiting the shift to 31 keeps it defined.
  if (s <= -2 && t < 0x4000 && t < (zero + 0.05) * static_cast<double>(saturation >> std::min(-s, 31))) {
    pre.assign(static_cast<size_t>(count), 0);
    // The answer needs no test: a failure leaves ErrorCode set, so the loop below is not entered
    // and the call returns 0.
    LoadOver(offset, step, count, s, pre.data(), 0x4000, saturation);
    t = static_cast<uint16_t>(t * 4);
    s += 2;
  }
  // Received words are shifted back up (shifts up from the device are
  // not used by the callers).
  const int32_t L = std::clamp(-s, 0, 8);
  Pause(3);
  std::string cmd;
  cmd.push_back(static_cast<char>(Byte(Op::BlockLoad)));
  cmd.push_back(static_cast<char>(s & 0xFF));
  PutBE(cmd, RingWord(BufferPos + offset, BufferSize));
  PutBE(cmd, static_cast<uint16_t>(BufferBase + offset));
  PutBE(cmd, static_cast<uint16_t>(step));
  // The 0x4000 bit selects the overload-coded form, which has one word more than a plain block
  // load, the threshold.
  PutBE(cmd, static_cast<uint16_t>(count | 0x4000));
  PutBE(cmd, t);
  bool done = false;
  for (int32_t attempts = 4; attempts > 0 && ErrorCode == 0 && !done; --attempts) {
    Send(cmd.data(), static_cast<int32_t>(cmd.size()));
    // Fresh for each attempt, so left-over bytes of a broken reply cannot be taken for the start
    // of the next.
    std::vector<uint8_t> pending;
    size_t at = 0;
    bool broken = false;
    // Next 16-bit word, low byte first, from chunks of at most 64 bytes.
    auto next = [&](uint16_t& w) -> bool {
      while (pending.size() - at < 2) {
        char chunk[64];
        int got = Receive(chunk, -64);
        if (got <= 0)
          got = Receive(chunk, 2);
        if (got <= 0)
          return false;
        pending.insert(pending.end(), chunk, chunk + got);
      }
      w = static_cast<uint16_t>(pending[at] + 256 * pending[at + 1]);
      at += 2;
      return true;
    };
    uint16_t sum = 0;
    int32_t i = 0;
    while (i < count) {
      uint16_t w = 0;
      if (!next(w)) {
        broken = true;
        break;
      }
      sum = static_cast<uint16_t>(sum + w);
      // 0xFFFF is a mark, not a value, and the next word is the run length including this point.
      // 0xFFFF followed by 5 fills five points, one here and four in the loop below. A run longer
      // than the request is cut at count.
      if (w != 0xFFFF) {
        output[i++] = static_cast<uint32_t>(w) << L;
        continue;
      }
      output[i++] = saturation;
      uint16_t c = 0;
      if (!next(c)) {
        broken = true;
        break;
      }
      // The run length is part of the check sum as well as the mark.
      sum = static_cast<uint16_t>(sum + c);
      for (int32_t r = 1; r < c && i < count; ++r)
        output[i++] = saturation;
    }
    if (broken) {
      // A short transfer. It is reported with no error pending, so the
      // report probes the link and soft-resets only a device that stopped
      // answering: a reset would clear the sums still to be read.
      const int32_t answer = ReportDeviceError("ld_over:", i);
      // The loop still counts down, so a limit of 2 leaves one more attempt.
      if (answer != 0)
        attempts = std::min(attempts, 2);
      continue;
    }
    if (crcMode != 0) {
      uint16_t check = 0;
      // A missing check word is treated like a wrong one and the whole request is sent again.
      if (!next(check) || check != sum) {
        ++crcMode;
        continue;
      }
    }
    done = true;
  }
  if (!done) {
    ErrorCode = 22;
    return 0;
  }
  // Merge with the pre-pass.
  if (!pre.empty()) {
    for (int32_t i = 0; i < count; ++i) {
      // A received word is at most 0xFFFE, so 0xFFFF here can only come from the saturation value,
      // and the point is taken from the pre-pass. If only the pre-pass is saturated, bits 16 and
      // 17 are set above the word. Otherwise the pre-pass value counts, plus one unit for a
      // nonzero word: with L = 2, a pre-pass value of 1600 and h = 37 give (1 + 400) * 4 = 1604.
      const uint32_t h = output[i] >> L;
      if (h == 0xFFFF)
        output[i] = pre[static_cast<size_t>(i)];
      else if (pre[static_cast<size_t>(i)] == saturation)
        output[i] |= 0x30000u << L;
      else
        output[i] = ((h != 0 ? 1u : 0u) + (pre[static_cast<size_t>(i)] >> L)) << L;
    }
  }
  return 1;
}

// --- Derived forms over the plan's segments --------------------------------

int32_t TMeasDevice::LoadBlock(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output,
                               int32_t wide)
{
  if (ErrorCode != 0)
    return 0;
  if (count <= 0)
    return 1;
  if (step < 1)
    step = 1;
  // The base form addresses the ring through these two fields, so they are set for each segment
  // and put back when the walk completes.
  const int32_t savedPos = BufferPos, savedBase = BufferBase;
  const int32_t segments = std::min<int32_t>(SegmentCount(), 5);
  // p is the position within the current segment, r the points still wanted and j the next output
  // index.
  int32_t p = offset, r = count, j = 0;
  const int32_t sse = Options[kOptSseMode] != 0 ? 1 : 0;
  for (int32_t k = 0; k < segments && r > 0; ++k) {
    const int32_t gap = SegmentPoints(k, step);
    const int32_t len = SegmentWord(k, 4);
    // The gap behind a segment belongs to it, so a request starting inside the gap leaves p
    // negative for the next one.
    if (p >= len) {
      p -= len + gap;
      continue;
    }
    // Without the SSE option a last partial step counts as a point, with it only whole steps do,
    // because the points are sums. A segment of 100 with step 30 gives 4 points or 3.
    const int32_t available = ((step - 1) * (1 - sse) + len - p) / step;
    const int32_t take = std::min(r, available);
    r -= take;
    SetOverload(SegmentWord(k, 2), SegmentWord(k, 0));
    if (Options[kOptVA] == 0)
      BufferPos = SegmentWord(k, 1);
    BufferBase = SegmentWord(k, 3);
    if (k == segments - 1 && Options[kOptVA2] != 0 && BufferSize > 0)
      BufferPos = (RingOffset + BufferPos) % BufferSize;
    int32_t answer = 0;
    if (p < 0) {
      // Points in the gap have no data of their own and copy the first point loaded behind them,
      // or 0 if none is. The empty load that arises then answers 1 and does not stop the walk.
      const int32_t lead = std::min(-p, take);
      answer = TMeasDeviceBase::LoadBlock(0, step, take - lead, shift, output + j + lead, wide);
      for (int32_t i = 0; i < lead; ++i)
        output[j + i] = take > lead ? output[j + lead] : 0;
      p = 0;
    } else {
      answer = TMeasDeviceBase::LoadBlock(p, step, take, shift, output + j, wide);
    }
    if (answer == 0 || ErrorCode != 0)
      return 0;
    if (r < 1)
      break;
    int32_t repeats = 0;
    // The gap after a segment repeats its last point. These points count against the request, and
    // the index test makes sure there is a point to copy.
    while (repeats < gap && j + take + repeats < count && j + take + repeats > 0) {
      output[j + take + repeats] = output[j + take + repeats - 1];
      ++repeats;
    }
    j += take + repeats;
    r -= repeats;
    // The added step keeps the remainder from going negative, so the next start lies in 0 to step
    // - 1; with step 1 it is 0.
    p = ((len - p + step - 2) % step + step) % step;
  }
  BufferPos = savedPos;
  BufferBase = savedBase;
  return 1;
}

int32_t TMeasDevice::LoadOver(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output,
                              uint16_t threshold, uint32_t saturation)
{
  if (ErrorCode != 0)
    return 0;
  if (count <= 0)
    return 1;
  if (step < 1)
    step = 1;
  const int32_t segments = std::min<int32_t>(SegmentCount(), 5);
  if (segments < 1)
    return 0;
  const int32_t savedPos = BufferPos, savedBase = BufferBase;
  int32_t p = offset, remaining = count, j = 0, total = 0;
  for (int32_t k = 0; k < segments && remaining > 0; ++k) {
    const int32_t len = SegmentWord(k, 4);
    // Unlike in LoadBlock, only the length is taken off here; gaps are filled at the entry to the
    // next segment.
    if (p >= len) {
      p -= len;
      continue;
    }
    if (k > 0 && j > 0) {
      // The gap before this segment repeats the last output point. It is limited to the points
      // still wanted, which can end the walk before anything is loaded.
      const int32_t repeats = std::min(SegmentPoints(k - 1, 1) / step, remaining);
      for (int32_t i = 0; i < repeats; ++i, ++j)
        output[j] = output[j - 1];
      remaining -= repeats;
      if (remaining <= 0)
        break;
    }
    const int32_t available = (len - p + step - 1) / step;
    const int32_t take = std::min(remaining, available);
    SetOverload(SegmentWord(k, 2), SegmentWord(k, 0));
    BufferPos = SegmentWord(k, 1);
    BufferBase = SegmentWord(k, 3);
    const int32_t answer = CmdOver != 0
                               ? LoadOver2(p, step, take, shift, output + j, threshold, saturation, k)
                               : TMeasDeviceBase::LoadOver(p, step, take, shift, output + j, threshold, saturation);
    // The base form answers 1, so the total then counts segments; LoadOver2 adds the answer of its
    // last block instead.
    total += answer;
    if (ErrorCode != 0)
      return 0;
    j += take;
    remaining -= take;
    p = ((len + step - p - 2) % step + step) % step;
  }
  BufferPos = savedPos;
  BufferBase = savedBase;
  return total;
}

int32_t TMeasDevice::LoadOver2(int32_t offset, int32_t step, int32_t count, int32_t s, uint32_t* output, uint16_t t,
                               uint32_t saturation, int32_t segment)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // Everything starts as overloaded; only the windows reported by the device are overwritten with
  // loaded points.
  for (int32_t i = 0; i < count; ++i)
    output[i] = saturation;
  const int32_t maxBlock = LinkMaxBlock();
  const int32_t D = (maxBlock > 0 && maxBlock <= 64) ? 21 : 170;
  // The window query of the segment.
  const int32_t len = SegmentWord(segment, 4);
  const auto shiftByte = static_cast<uint8_t>((s - 1) & 0xFF);
  // The query is addressed to the last position of the segment, with 0xFFFF as step, which is -1
  // in 16 bits.
  const uint16_t ring = RingWord(BufferPos + len - 1, BufferSize);
  const auto base = static_cast<uint16_t>(len - 1 + BufferBase);
  // The shift byte asks for one more bit down, so the threshold is halved to match.
  const auto half = static_cast<uint16_t>(t / 2);
  std::string cmd;
  cmd.push_back(static_cast<char>(Byte(Op::BlockLoad)));
  cmd.push_back(static_cast<char>(shiftByte));
  PutBE(cmd, ring);
  PutBE(cmd, base);
  PutBE(cmd, 0xFFFF);
  PutBE(cmd, 0x4003);
  PutBE(cmd, half);
  const auto commandSum = static_cast<uint16_t>(shiftByte + ring + base + 0xFFFF + 0x4003 + half);
  Send(cmd.data(), static_cast<int32_t>(cmd.size()));
  const int32_t want = Features().checkedForms ? 10 : 8;
  uint8_t reply[10] = {};
  const int32_t got = Receive(reply, want);
  if (got != want) {
    ErrorCode = 1;
    ReportDeviceError("count LoadOver2 ", got);
    return 0;
  }
  uint16_t w[4];
  for (int32_t i = 0; i < 4; ++i)
    w[i] = static_cast<uint16_t>(reply[2 * i] + 256 * reply[2 * i + 1]);
  if (Features().checkedForms) {
    // The device's sum covers the command and its four words, so an answer to another query is
    // refused.
    const auto expected = static_cast<uint16_t>(commandSum + w[0] + w[1] + w[2] + w[3]);
    const auto check = static_cast<uint16_t>(reply[8] + 256 * reply[9]);
    if (check != expected) {
      ErrorCode = 33;
      ReportDeviceError("crc LoadOver2 ", static_cast<uint16_t>(expected - check));
      return 0;
    }
  }
  // Windows in positions of the request.
  const int32_t q = BufferBase;
  // The device answers in buffer positions; taking off BufferBase makes them relative to the
  // segment. The ends are exclusive, hence the + 1, and nothing may lie before the requested
  // offset.
  int32_t e1 = std::max<int32_t>(w[0] - q + 1, offset);
  int32_t b1 = w[1] - q;
  if (b1 != 0)
    b1 -= 1;
  b1 = std::max(b1, offset);
  int32_t e2 = std::max<int32_t>(w[2] - q + 1, offset);
  // If the last stretch ends at most D positions after the first, one load covers both. With D =
  // 170, ends of 50 and 200 become a single window up to 200.
  if (e1 - e2 <= D) {
    e2 = e1;
    e1 = 0;
  }
  // Window 0 (the last stretch), then window 1 (from the start).
  const int32_t end = offset + step * count;
  // A limited link must hold three bytes a point and the check word: a block of 64 bytes carries
  // (64 - 2) / 3 = 20 points.
  int32_t block = maxBlock == -1  ? std::numeric_limits<int32_t>::max()
                  : maxBlock == 0 ? (LinkSpeed() > 200000 ? 512 : 64)
                                  : (maxBlock - 2) / 3;
  if (block < 1)
    block = 1;
  int32_t result = 0;
  bool firstLoaded = false;
  for (int32_t window = 0; window < 2; ++window) {
    const int32_t a = window == 0 ? b1 : offset;
    const int32_t e = std::min(window == 0 ? e1 : e2, end);
    // A single point at the very start, with nothing loaded from window 0, is not fetched and
    // keeps the saturation value.
    if (window == 1 && offset == 0 && e == 1 && !firstLoaded)
      continue;
    // Points of the window, rounded to whole 64-byte packets.
    int32_t points = (e - a + step - 1) / step;
    // A window under a hundredth of the segment is made half as long again.
    if (points < (len - 1) / 100)
      points = points * 3 / 2;
    if (points > 0)
      points = ((3 * points + 65) / 64 * 64 - 2) / 3;
    if (a + points * step > end)
      points = (end - a) / step;
    // A tail of one to nine points behind the window is loaded along with it instead of staying at
    // saturation.
    const int32_t r = offset + count - a - points;
    if (r >= 1 && r <= 9)
      points += r;
    if (points <= 0)
      continue;
    const int32_t first = (a - offset) / step;
    // The widening above may pass the end of the output, so the count is cut to the room left.
    points = std::min(points, count - first);
    for (int32_t done = 0; done < points;) {
      const int32_t piece = std::min(block, points - done);
      // The points are loaded with SumShift, not with the shift of the query.
      result = TMeasDeviceBase::LoadBlock(a + done * step, step, piece, SumShift, output + first + done, 0);
      if (result == 0)
        return 0;
      done += piece;
    }
    if (window == 0)
      firstLoaded = true;
  }
  return result;
}

int32_t TMeasDevice::LoadArray2(int32_t, int32_t start, int32_t count, uint32_t* output)
{
  // The first parameter is not used. Unlike the block forms, this one compares the check word
  // whether or not checking is switched on.
  if (ErrorCode != 0)
    return 0;
  if (count <= 0)
    return 1;
  if (!Port)
    return 0;
  // Priming reads of the last three segments.
  std::vector<uint32_t> scratch(100);
  // Counting down leaves the position, base and overload of segment 0 in place for the array
  // command. The points read are discarded.
  for (int32_t k = 2; k >= 0; --k) {
    BufferPos = SegmentWord(k, 1);
    BufferBase = SegmentWord(k, 3);
    SetOverload(SegmentWord(k, 2), SegmentWord(k, 0));
    TMeasDeviceBase::LoadBlock(0, 1, 100, SumShift, scratch.data(), 0);
  }
  std::string cmd;
  cmd.push_back(static_cast<char>(Byte(Op::ArrayLoad)));
  cmd.push_back(static_cast<char>(SumShift & 0xFF));
  cmd.push_back(0);
  cmd.push_back(0);
  PutBE(cmd, static_cast<uint16_t>(start));
  PutBE(cmd, static_cast<uint16_t>(count));
  const int32_t expected = 3 * count + 2;
  std::vector<uint8_t> reply(static_cast<size_t>(expected));
  int32_t result = 0;
  for (int32_t attempt = 0; attempt < 3 && ErrorCode == 0; ++attempt) {
    Send(cmd.data(), static_cast<int32_t>(cmd.size()));
    const int32_t got = Receive(reply.data(), expected);
    if (got <= 0) {
      if (ReportDeviceError("ld_array2", 2 - attempt) != 0)
        break;
      continue;
    }
    uint32_t sum = 0;
    // A short reply is decoded as far as it goes, but is accepted only when complete and with a
    // matching sum.
    const int32_t points = std::min(count, got / 3);
    for (int32_t i = 0; i < points; ++i) {
      const uint8_t* b = reply.data() + 3 * i;
      output[i] = b[0] + (uint32_t{b[1]} << 8) + (uint32_t{b[2]} << 16);
      sum += b[0] + 256u * b[1] + b[2];
    }
    const uint8_t* t = reply.data() + 3 * count;
    if (got >= expected && static_cast<uint16_t>(t[0] + 256 * t[1]) == static_cast<uint16_t>(sum)) {
      result = got;
      break;
    }
    // Counted in the same option as the block loads, so a failure here also turns on their
    // checking.
    ++Options[kOptCrcMode];
    result = ReportDeviceError("Bad CRC array2", 0);
    if (result != 0)
      break;
  }
  // Done after the attempts, so that a repeated transfer is still inverted only once.
  for (int32_t i = 0; i < count; ++i)
    output[i] = InvertSum(output[i]);
  if (result == 0)
    ErrorCode = 22;
  return result;
}
