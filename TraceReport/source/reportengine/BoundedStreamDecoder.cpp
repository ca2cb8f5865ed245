/*
 * Decodes a PDF stream by running its raw bytes through the stream's filters in order, each
 * stage's output becoming the next one's input. Deflate without a predictor goes through Inflater
 * and zlib directly, other filters through the PDF library into a BoundedOutputStream. Both ways
 * report an output over the limit as refused, which ends the chain, while damaged data ends in an
 * exception.
 */
#include "BoundedStreamDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "PodofoSupport.h"

namespace rengine::impl {

using namespace PoDoFo;

namespace {

// Collects a stage's output; past the limit it raises the library's own
// error, the one the library's filters unwind cleanly from.
class BoundedOutputStream : public PdfOutputStream {
public:
  explicit BoundedOutputStream(size_t limit) : _limit(limit) {}

  pdf_long Write(const char* buffer, pdf_long length) override
  {
    // _bytes never outgrows _limit, so the subtraction cannot wrap, while adding length to the
    // size could. With a limit of 100 and 90 bytes held, 10 more are taken and 11 are refused as a
    // whole.
    if (length < 0 || static_cast<size_t>(length) > _limit - _bytes.size()) {
      _refused = true;
      PODOFO_RAISE_ERROR_INFO(ePdfError_OutOfMemory, "stream over its limit");
    }
    _bytes.insert(_bytes.end(), buffer, buffer + length);
    return length;
  }
  void Close() override {}

  std::vector<uint8_t>& Bytes() { return _bytes; }
  bool Refused() const { return _refused; }

private:
  size_t _limit;
  bool _refused = false;
  std::vector<uint8_t> _bytes;
};

class Inflater {
public:
  Inflater()
  {
    if (inflateInit(&_z) != Z_OK)
      throw RengineException("Cannot start inflating a stream");
  }
  ~Inflater() { inflateEnd(&_z); }
  // zlib's state belongs to one z_stream; a copy would have inflateEnd release it twice.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  DecodedStream Run(const std::vector<uint8_t>& in, size_t limit)
  {
    DecodedStream out;
    _z.next_in = const_cast<Bytef*>(in.data());
    _z.avail_in = 0;
    size_t offered = 0;
    std::vector<uint8_t> chunk(size_t(1) << 18);
    for (;;) {
      // avail_in is a 32-bit count, so the input is offered in steps of at most 1 GiB and refilled
      // once zlib has used up the last step.
      if (_z.avail_in == 0 && offered < in.size()) {
        const size_t step = std::min<size_t>(in.size() - offered, 1u << 30);
        _z.next_in = const_cast<Bytef*>(in.data() + offered);
        _z.avail_in = static_cast<uInt>(step);
        offered += step;
      }
      _z.next_out = chunk.data();
      _z.avail_out = static_cast<uInt>(chunk.size());
      const int status = inflate(&_z, Z_NO_FLUSH);
      const size_t got = chunk.size() - _z.avail_out;
      // The chunk is checked before it is appended, so bytes stays within the limit and a refused
      // chunk of up to 256 KiB is dropped whole.
      if (got > limit - out.bytes.size()) {
        out.refused = true;
        return out;
      }
      out.bytes.insert(out.bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
      if (status == Z_STREAM_END)
        return out;
      // Z_BUF_ERROR just means no progress was possible in this call. Empty input gives it at once
      // and ends in the cut-short error below.
      if (status != Z_OK && status != Z_BUF_ERROR)
        throw RengineException("Damaged deflated stream");
      // Cut short: the bytes stop before the stream's end, so what came out
      // is only part of the data.
      if (got == 0 && _z.avail_in == 0 && offered == in.size())
        throw RengineException("Deflated stream is cut short");
    }
  }

private:
  z_stream _z{};
};

// DecodeParms is either one dictionary or an array in step with the filters. An array that is too
// short, or a null entry, gives nullptr, which means no parameters.
const PdfDictionary* ParamsOf(const PdfObject& object, size_t index)
{
  const PdfObject* params = object.GetDictionary().GetKey("DecodeParms");
  if (params && params->IsArray() && index < params->GetArray().size())
    params = &params->GetArray()[index];
  if (params && params->IsReference() && object.GetOwner())
    params = object.GetOwner()->GetObject(params->GetReference());
  return params && params->IsDictionary() ? &params->GetDictionary() : nullptr;
}

bool HasPredictor(const PdfDictionary* params)
{
  const PdfObject* predictor = params ? params->GetKey("Predictor") : nullptr;
  // Predictor 1 stands for no prediction, so such a stream can still take the direct zlib path.
  return predictor && predictor->IsNumber() && predictor->GetNumber() > 1;
}

DecodedStream LibraryStage(EPdfFilter type, const PdfDictionary* params, const std::vector<uint8_t>& in, size_t limit)
{
  std::unique_ptr<PdfFilter> filter(PdfFilterFactory::Create(type));
  if (!filter)
    throw RengineException("Unsupported stream filter");
  BoundedOutputStream out(limit);
  try {
    TranslateLibraryErrors([&] {
      filter->BeginDecode(&out, params);
      filter->DecodeBlock(reinterpret_cast<const char*>(in.data()), static_cast<pdf_long>(in.size()));
      filter->EndDecode();
    });
  } catch (const RengineException&) {
    // After a refusal the exception is the one Write raised, so it becomes a result; any other is
    // a real decoding failure and travels on.
    if (!out.Refused())
      throw;
  }
  return DecodedStream{std::move(out.Bytes()), out.Refused()};
}

}  // namespace

DecodedStream DecodeBounded(const PdfObject& object, size_t limit)
{
  const TVecFilters filters = TranslateLibraryErrors([&] { return PdfFilterFactory::CreateFilterList(&object); });
  // The raw bytes are no larger than the file that holds them.
  BoundedOutputStream raw(SIZE_MAX);
  TranslateLibraryErrors([&] { object.GetStream()->GetCopy(&raw); });
  DecodedStream data{std::move(raw.Bytes()), false};
  // Without filters no stage would check the limit. With filters the raw size is not held against
  // it, since the limit applies to each stage's output.
  if (data.bytes.size() > limit && filters.empty())
    return DecodedStream{{}, true};
  for (size_t i = 0; i < filters.size(); ++i) {
    const PdfDictionary* params = ParamsOf(object, i);
    if (filters[i] == ePdfFilter_FlateDecode && !HasPredictor(params)) {
      Inflater inflater;
      data = inflater.Run(data.bytes, limit);
    } else {
      data = LibraryStage(filters[i], params, data.bytes, limit);
    }
    if (data.refused)
      return data;
  }
  return data;
}

}  // namespace rengine::impl
