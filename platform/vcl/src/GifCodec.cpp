/*
 * Turns GIF bytes into full-size pictures and writes such pictures back as GIF bytes. Decoding
 * walks the blocks in file order with a bounds-checked reader, unpacks the LZW data of an image
 * and paints it onto one running canvas, whose copy becomes the frame. Control data read before an
 * image is held until that image is drawn and then reset, so block order matters. Encoding reduces
 * a frame to a palette and indices, compresses the indices and stores them in length-prefixed
 * chunks.
 */
#include "GifCodec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace vcl::detail {

namespace {

// The drawing layer's largest bitmap side.
constexpr int MaxBitmapSide = 32767;
// 256 MB of decoded frames: a file of a few bytes cannot ask for more.
constexpr size_t MaxDecodedPixels = size_t{1} << 26;

// Reads little-endian data without passing the end of the buffer. A read that does not fit yields
// 0 and sets a flag that is never cleared, so callers can read several fields and test Failed()
// once. It holds a reference, so the buffer must outlive it.
class Reader {
public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool Has(size_t n) const { return pos_ + n <= b_.size(); }
  uint8_t U8() { return Has(1) ? b_[pos_++] : (fail_ = true, 0); }
  uint16_t U16()
  {
    // The low byte is read in its own statement because the operands of | have no fixed order.
    // Bytes 2C 01 give 300.
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  void Skip(size_t n) { Has(n) ? pos_ += n : (fail_ = true, pos_ = b_.size()); }
  const uint8_t* Here() const { return b_.data() + pos_; }
  bool Failed() const { return fail_; }
  // The concatenated data sub-blocks up to their terminator.
  std::vector<uint8_t> SubBlocks()
  {
    std::vector<uint8_t> out;
    while (true) {
      uint8_t n = U8();
      if (fail_ || n == 0)
        break;
      // A chunk that is cut short sets the flag, yet the complete chunks before it are still
      // returned.
      if (!Has(n)) {
        fail_ = true;
        break;
      }
      out.insert(out.end(), Here(), Here() + n);
      pos_ += n;
    }
    return out;
  }

private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
  bool fail_ = false;
};

// LZW-decodes `count` colour indices; missing data leaves the rest 0.
bool Lzw(const std::vector<uint8_t>& data, int minSize, size_t count, std::vector<uint8_t>& out)
{
  // Strings are stored as chains: a table entry holds the code of its prefix, its last character
  // and its length. The result is false for a bad minSize or an undefined code, while an early end
  // code or the end of the data counts as success.
  out.assign(count, 0);
  if (minSize < 2 || minSize > 8)
    return false;
  // With minSize 2, codes 0 to 3 are colours, 4 clears the table, 5 ends the data, 6 is the first
  // free entry and codes start 3 bits wide.
  const int clear = 1 << minSize, eoi = clear + 1;
  std::vector<uint16_t> prefix(4096);
  std::vector<uint8_t> suffix(4096), stack;
  std::vector<uint16_t> length(4096);
  for (int i = 0; i < clear; ++i) {
    suffix[i] = static_cast<uint8_t>(i);
    length[i] = 1;
  }
  int codeSize = minSize + 1, next = eoi + 1, prev = -1;
  size_t bitPos = 0, written = 0;
  const size_t totalBits = data.size() * 8;
  // Follows the chain back to the first character of a string, which has length 1.
  auto first = [&](int code) {
    while (length[code] > 1)
      code = prefix[code];
    return suffix[code];
  };
  while (written < count && bitPos + codeSize <= totalBits) {
    int code = 0;
    // Codes are packed from the lowest bit of each byte upwards and may straddle bytes.
    for (int i = 0; i < codeSize; ++i, ++bitPos)
      code |= ((data[bitPos >> 3] >> (bitPos & 7)) & 1) << i;
    if (code == clear) {
      codeSize = minSize + 1;
      next = eoi + 1;
      prev = -1;
      continue;
    }
    if (code == eoi)
      break;
    if (code > next || (code == next && prev < 0))
      return false;  // a code not yet defined
    if (prev >= 0 && next < 4096) {
      prefix[next] = static_cast<uint16_t>(prev);
      // A code equal to next names the very entry being defined here. Its string must be the
      // previous one plus that string's own first character, so prev is used in place of code.
      // Once 4096 entries exist the table stays as it is until a clear code.
      suffix[next] = first(code == next ? prev : code);
      length[next] = static_cast<uint16_t>(length[prev] + 1);
      ++next;
    }
    // Emit the string of `code`, last character first.
    stack.clear();
    for (int c = code;; c = prefix[c]) {
      stack.push_back(suffix[c]);
      if (length[c] == 1)
        break;
    }
    for (auto it = stack.rbegin(); it != stack.rend() && written < count; ++it)
      out[written++] = *it;
    prev = code;
    // The width grows as soon as the next free entry needs another bit, for example from 3 to 4
    // bits when next reaches 8. It stops at 12, the widest code the format has.
    if (next == (1 << codeSize) && codeSize < 12)
      ++codeSize;
  }
  return true;
}

}  // namespace

// The image is reset first, so earlier contents are lost even on failure. One finished frame is
// enough for success: damage after it ends the loop but does not discard what was decoded.
bool DecodeGif(const std::vector<uint8_t>& bytes, GifImage& image, std::string& error)
{
  image = GifImage();
  if (bytes.size() < 13 ||
      (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0)) {
    error = "not a GIF file";
    return false;
  }
  Reader r(bytes);
  r.Skip(6);
  image.width = r.U16();
  image.height = r.U16();
  uint8_t packed = r.U8();
  r.U8();  // background colour index: the background is transparent here
  r.U8();
  // Each frame becomes a bitmap of the screen's size: no side may exceed a
  // bitmap's, and all frames together stay within one budget of pixels.
  if (image.width == 0 || image.height == 0 || image.width > MaxBitmapSide || image.height > MaxBitmapSide ||
      static_cast<size_t>(image.width) * image.height > MaxDecodedPixels) {
    error = "bad image size";
    return false;
  }
  std::vector<uint32_t> globalTable;
  auto readTable = [&](int bits, std::vector<uint32_t>& table) {
    // The 3-bit size field stands for 2 to 256 entries: a field of 2 gives 1 << 3 = 8 colours.
    // Alpha is set to 0xFF because a table stores only red, green and blue.
    size_t n = size_t{1} << (bits + 1);
    table.resize(n);
    for (size_t i = 0; i < n; ++i) {
      uint32_t rr = r.U8(), gg = r.U8(), bb = r.U8();
      table[i] = 0xFF000000u | (rr << 16) | (gg << 8) | bb;
    }
  };
  if (packed & 0x80)
    readTable(packed & 7, globalTable);

  const size_t area = static_cast<size_t>(image.width) * image.height;
  std::vector<uint32_t> canvas(area, 0), saved;
  int delay = 0, disposal = 0, transparent = -1;
  while (!r.Failed()) {
    uint8_t block = r.U8();
    if (r.Failed() || block == 0x3B)
      break;
    if (block == 0x21) {
      uint8_t label = r.U8();
      // The body is consumed whatever the label is, which leaves the reader at the next block even
      // for extensions that are ignored.
      std::vector<uint8_t> body = r.SubBlocks();
      if (label == 0xF9 && body.size() >= 4) {
        disposal = (body[0] >> 2) & 7;
        transparent = (body[0] & 1) ? body[3] : -1;
        // The file counts in hundredths of a second, so bytes 0A 00 become 100 ms.
        delay = (body[1] | (body[2] << 8)) * 10;
      } else if (label == 0xFF && body.size() >= 14 && std::memcmp(body.data(), "NETSCAPE2.0", 11) == 0 &&
                 body[11] == 1) {
        image.loopCount = body[12] | (body[13] << 8);
      }
      continue;
    }
    if (block != 0x2C) {
      error = "unknown block";
      break;
    }
    int left = r.U16(), top = r.U16(), w = r.U16(), h = r.U16();
    uint8_t ip = r.U8();
    std::vector<uint32_t> localTable;
    if (ip & 0x80)
      readTable(ip & 7, localTable);
    const std::vector<uint32_t>& table = (ip & 0x80) ? localTable : globalTable;
    int minSize = r.U8();
    std::vector<uint8_t> data = r.SubBlocks();
    if (static_cast<size_t>(w) * h > (1u << 26)) {
      error = "bad frame size";
      break;
    }
    if (r.Failed() || table.empty()) {
      error = "truncated or without colour table";
      break;
    }
    std::vector<uint8_t> indices;
    if (!Lzw(data, minSize, static_cast<size_t>(w) * h, indices)) {
      error = "bad LZW data";
      break;
    }
    // Rows of an interlaced image come in four passes.
    std::vector<int> rowOf(h);
    // The decoded rows are out of order, and rowOf maps each one to its place in the picture. With
    // h = 10 the rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (ip & 0x40) {
      int k = 0;
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < h; y += kStep[pass])
          rowOf[k++] = y;
    } else {
      for (int y = 0; y < h; ++y)
        rowOf[y] = y;
    }
    // Disposal 3 restores the canvas as it was before this image, so the copy has to be taken
    // before any pixel is drawn.
    if (disposal == 3)
      saved = canvas;
    for (int i = 0; i < h; ++i) {
      int y = top + rowOf[i];
      if (y < 0 || y >= image.height)
        continue;
      for (int x = 0; x < w; ++x) {
        int cx = left + x;
        uint8_t index = indices[static_cast<size_t>(i) * w + x];
        // Skipped pixels keep what earlier frames painted there. An image may extend beyond the
        // screen, and the excess is clipped. A transparent value of -1 matches no index.
        if (cx >= image.width || index == transparent || index >= table.size())
          continue;
        canvas[static_cast<size_t>(y) * image.width + cx] = table[index];
      }
    }
    // At 640×480 a frame takes 307200 pixels, so 218 frames fit the budget and the 219th ends
    // decoding with the earlier ones kept.
    if ((image.frames.size() + 1) * area > MaxDecodedPixels) {
      error = "too many frames for the image size";
      break;
    }
    image.frames.push_back(GifFrame{canvas, delay});
    // Disposal happens after the frame has been stored, so it affects only what the next image is
    // painted on. Value 2 clears just this image's rectangle, not the whole canvas.
    if (disposal == 2) {
      for (int y = std::max(0, top); y < std::min(image.height, top + h); ++y)
        for (int x = std::max(0, left); x < std::min(image.width, left + w); ++x)
          canvas[static_cast<size_t>(y) * image.width + x] = 0;
    } else if (disposal == 3 && !saved.empty()) {
      canvas = saved;
    }
    // Control values apply to a single image. Without the reset, an image lacking its own control
    // block would inherit them.
    delay = 0;
    disposal = 0;
    transparent = -1;
  }
  if (image.frames.empty()) {
    if (error.empty())
      error = "no image in the file";
    return false;
  }
  error.clear();  // frames read before a damaged block are kept
  return true;
}

namespace {

// Packs codes lowest bit first, the order in which Lzw() reads them. Flush() pads the last byte
// with zero bits and must be called before out is used.
class BitWriter {
public:
  void Put(int code, int size)
  {
    for (int i = 0; i < size; ++i) {
      acc_ |= static_cast<uint32_t>((code >> i) & 1) << bits_;
      if (++bits_ == 8) {
        out.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        bits_ = 0;
      }
    }
  }
  void Flush()
  {
    if (bits_)
      out.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
  }
  std::vector<uint8_t> out;

private:
  uint32_t acc_ = 0;
  int bits_ = 0;
};

// Each index must be below 1 << minSize, or it would collide with the clear and end codes.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minSize)
{
  const int clear = 1 << minSize, eoi = clear + 1;
  BitWriter w;
  std::unordered_map<uint32_t, int> dict;
  int codeSize = minSize + 1, next = eoi + 1;
  w.Put(clear, codeSize);
  if (indices.empty()) {
    w.Put(eoi, codeSize);
    w.Flush();
    return w.out;
  }
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    uint8_t k = indices[i];
    // Prefix codes stay below 4096, so prefix and colour share one key without overlap.
    uint32_t key = (static_cast<uint32_t>(prefix) << 8) | k;
    auto it = dict.find(key);
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    w.Put(prefix, codeSize);
    // The decoder widens its codes once the code just defined needs more bits.
    dict.emplace(key, next);
    // The test uses next before it is incremented, because the decoder defines an entry one code
    // later than the encoder. With minSize 2, entry 8 is defined after the third colour code, and
    // the fourth is written with 4 bits.
    if (next >= (1 << codeSize) && codeSize < 12)
      ++codeSize;
    ++next;
    // Clearing here restarts both tables before the codes outgrow 12 bits. The clear code itself
    // still has the old width, so it is written before codeSize is reset.
    if (next >= 4095) {
      w.Put(clear, codeSize);
      dict.clear();
      codeSize = minSize + 1;
      next = eoi + 1;
    }
    prefix = k;
  }
  w.Put(prefix, codeSize);
  w.Put(eoi, codeSize);
  w.Flush();
  return w.out;
}

void Put16(std::vector<uint8_t>& b, int v)
{
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutSubBlocks(std::vector<uint8_t>& b, const std::vector<uint8_t>& data)
{
  // A length byte limits a chunk to 255 bytes: 600 bytes become chunks of 255, 255 and 90. The
  // closing 0 is written even for empty data.
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + i, data.begin() + i + n);
  }
  b.push_back(0);
}

// Palette and indices of one frame: exact when the colours fit, else a
// 6×6×6 colour cube. Index 0 is transparent when the frame has such pixels.
void Palettize(const GifFrame& f, std::vector<uint32_t>& palette, std::vector<uint8_t>& indices, bool& hasTransparent)
{
  // Alpha below 0x80 counts as transparent, since GIF has no partial transparency. The reserved
  // slot 0 is not entered in the map, so opaque black gets an index of its own.
  hasTransparent = std::any_of(f.pixels.begin(), f.pixels.end(), [](uint32_t p) { return (p >> 24) < 0x80; });
  palette.clear();
  if (hasTransparent)
    palette.push_back(0);
  std::map<uint32_t, uint8_t> exact;
  bool fits = true;
  for (uint32_t p : f.pixels) {
    if ((p >> 24) < 0x80)
      continue;
    uint32_t rgb = p & 0xFFFFFF;
    if (exact.count(rgb))
      continue;
    // The reserved slot counts towards the limit, leaving 255 exact colours when the frame has
    // transparent pixels.
    if (palette.size() >= 256) {
      fits = false;
      break;
    }
    exact[rgb] = static_cast<uint8_t>(palette.size());
    palette.push_back(rgb);
  }
  indices.resize(f.pixels.size());
  if (fits) {
    for (size_t i = 0; i < f.pixels.size(); ++i)
      indices[i] = (f.pixels[i] >> 24) < 0x80 ? 0 : exact[f.pixels[i] & 0xFFFFFF];
    return;
  }
  palette.resize(hasTransparent ? 1 : 0);
  const int base = static_cast<int>(palette.size());
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    uint32_t p = f.pixels[i];
    if ((p >> 24) < 0x80) {
      indices[i] = 0;
      continue;
    }
    // Adding 25 rounds to the nearest of the six levels 0, 51, up to 255. A value of 100 gives 125
    // / 51 = 2, which is level 102.
    int r = (((p >> 16) & 0xFF) + 25) / 51, g = (((p >> 8) & 0xFF) + 25) / 51, b = ((p & 0xFF) + 25) / 51;
    indices[i] = static_cast<uint8_t>(base + r * 36 + g * 6 + b);
  }
}

}  // namespace

// Every frame must hold width × height pixels, because each is written at the full picture size
// with its own colour table.
std::vector<uint8_t> EncodeGif(const GifImage& image)
{
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, image.width);
  Put16(b, image.height);
  b.push_back(0);  // no global colour table
  b.push_back(0);
  b.push_back(0);
  if (image.frames.size() > 1) {
    const uint8_t app[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
    b.insert(b.end(), std::begin(app), std::end(app));
    Put16(b, image.loopCount);
    b.push_back(0);
  }
  for (const GifFrame& f : image.frames) {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    bool transparent;
    Palettize(f, palette, indices, transparent);
    // Finds the smallest power of two that holds the palette. Five colours need 3 bits, so the
    // table is padded with black to 8 entries.
    int bits = 1;
    while ((1u << bits) < palette.size())
      ++bits;
    // Each frame is a whole picture: clear it away before the next.
    b.insert(b.end(), {0x21, 0xF9, 4});
    b.push_back(static_cast<uint8_t>((transparent ? (2 << 2) | 1 : (1 << 2))));
    // Rounds to hundredths of a second: 33 ms is stored as 3 and decodes as 30 ms.
    Put16(b, (f.delayMs + 5) / 10);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, image.width);
    Put16(b, image.height);
    b.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    for (size_t i = 0; i < (size_t{1} << bits); ++i) {
      uint32_t c = i < palette.size() ? palette[i] : 0;
      b.push_back(static_cast<uint8_t>(c >> 16));
      b.push_back(static_cast<uint8_t>(c >> 8));
      b.push_back(static_cast<uint8_t>(c));
    }
    // A two-colour frame has bits = 1, but LZW codes in GIF start from a minimum size of 2. The
    // colour table keeps its 2 entries.
    int minSize = std::max(2, bits);
    b.push_back(static_cast<uint8_t>(minSize));
    PutSubBlocks(b, LzwEncode(indices, minSize));
  }
  b.push_back(0x3B);
  return b;
}

}  // namespace vcl::detail
