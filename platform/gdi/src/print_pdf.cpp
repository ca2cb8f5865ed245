/*
 * Writes a PDF front to back without seeking: each object's byte offset is noted as it starts, and
 * Close turns these offsets into the cross-reference table. Open writes the header and one content
 * stream shared by the pages, AddPicture stores an image, and AddPage makes a page that refers to
 * it. A failed write makes later ones do nothing, so callers can check the result at the end of a
 * sequence.
 */
#include "print_pdf.h"

#include "standin/text.h"

namespace win::gdi {

namespace {

// Objects 1 and 2: the catalogue and the page tree, written last.
constexpr int CatalogObject = 1;
// Fixed in advance because each page names its parent before the page tree, which needs the full
// list of pages, can be written.
constexpr int PagesObject = 2;

// Text as a PDF string that nothing in it can end: UTF-16BE in hex.
std::string HexText(const std::string& utf8)
{
  static const char Digits[] = "0123456789ABCDEF";
  // FEFF is the byte order mark that tells a reader the string is UTF-16BE; "A" becomes
  // <FEFF0041>.
  std::string out = "<FEFF";
  for (char16_t c : win::Utf8ToUtf16(utf8)) {
    for (int shift = 12; shift >= 0; shift -= 4)
      out += Digits[(c >> shift) & 15];
  }
  return out + ">";
}

}  // namespace

PrintJobPdf::~PrintJobPdf() { Drop(); }

bool PrintJobPdf::Open(const std::string& path, const std::string& title, int widthPoints, int heightPoints)
{
  Drop();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_)
    return false;
  ok_ = true;
  written_ = 0;
  // Holds the slots of objects 1 and 2, so that the first NewObject returns 3.
  offsets_.assign(2, 0);
  pictures_.clear();
  pages_.clear();
  title_ = title;
  width_ = widthPoints;
  height_ = heightPoints;
  // The binary comment marks the file as binary for transfers.
  Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  contents_ = NewObject();
  // An image fills a 1 by 1 square, so the matrix scales it to the page, for example "595 0 0 842
  // 0 0 cm". Each page binds the name /Sheet to its own picture, which lets one stream serve them
  // all.
  const std::string draw = "q " + std::to_string(width_) + " 0 0 " + std::to_string(height_) + " 0 0 cm /Sheet Do Q\n";
  StartObject(contents_);
  Write("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n");
  return ok_;
}

int PrintJobPdf::NewObject()
{
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

bool PrintJobPdf::StartObject(int object)
{
  // Must come before the write, since the table needs the position of the object's first byte.
  offsets_[static_cast<size_t>(object - 1)] = written_;
  return Write(std::to_string(object) + " 0 obj\n");
}

bool PrintJobPdf::Write(const std::string& text) { return Write(text.data(), text.size()); }

bool PrintJobPdf::Write(const void* bytes, size_t n)
{
  if (!file_ || !ok_)
    return false;
  ok_ = std::fwrite(bytes, 1, n, file_) == n;
  written_ += n;
  return ok_;
}

int PrintJobPdf::AddPicture(const EncodedSheet& sheet)
{
  size_t length = 0;
  // The length stands in the dictionary ahead of the data, so it is summed before anything is
  // written.
  for (const auto& piece : sheet.pieces)
    length += piece.size();
  const int object = NewObject();
  StartObject(object);
  const std::string w = std::to_string(sheet.width);
  // Predictor 15 makes the reader undo the PNG row filters after inflating, which is why the PNG's
  // compressed rows can be used unchanged.
  Write("<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + std::to_string(sheet.height) +
        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 "
        "/Colors 3 /BitsPerComponent 8 /Columns " +
        w + " >> /Length " + std::to_string(length) + " >>\nstream\n");
  for (const auto& piece : sheet.pieces)
    Write(piece.data(), piece.size());
  // The first newline only separates the data from endstream and is not part of /Length.
  Write("\nendstream\nendobj\n");
  if (!ok_)
    return -1;
  pictures_.push_back(object);
  return static_cast<int>(pictures_.size()) - 1;
}

bool PrintJobPdf::AddPage(int picture)
{
  if (picture < 0 || static_cast<size_t>(picture) >= pictures_.size())
    return false;
  const int object = NewObject();
  StartObject(object);
  Write("<< /Type /Page /Parent " + std::to_string(PagesObject) + " 0 R /MediaBox [0 0 " + std::to_string(width_) +
        " " + std::to_string(height_) + "] /Resources << /XObject << /Sheet " +
        std::to_string(pictures_[static_cast<size_t>(picture)]) + " 0 R >> >> /Contents " + std::to_string(contents_) +
        " 0 R >>\nendobj\n");
  pages_.push_back(object);
  return ok_;
}

bool PrintJobPdf::Close()
{
  if (!file_)
    return false;
  std::string kids;
  for (int page : pages_)
    kids += std::to_string(page) + " 0 R ";
  StartObject(PagesObject);
  Write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
  StartObject(CatalogObject);
  Write("<< /Type /Catalog /Pages " + std::to_string(PagesObject) + " 0 R >>\nendobj\n");
  const int info = NewObject();
  StartObject(info);
  Write("<< /Title " + HexText(title_) + " /Producer " + HexText("Print spool") + " >>\nendobj\n");
  const uint64_t xref = written_;
  // One more than the objects, because the table begins with the free entry 0: five objects give
  // "0 6".
  Write("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
  for (uint64_t offset : offsets_) {
    char entry[24];
    // Each entry must be exactly 20 bytes, so the space before the newline has to stay.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    Write(entry);
  }
  Write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(CatalogObject) +
        " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  const bool ok = ok_;
  // Buffered data may fail to reach the disk only here, so the result of fclose counts too.
  const bool closed = std::fclose(file_) == 0;
  // Keeps Drop, which the destructor calls, from closing the file a second time.
  file_ = nullptr;
  return ok && closed;
}

void PrintJobPdf::Drop()
{
  if (file_)
    std::fclose(file_);
  file_ = nullptr;
}

}  // namespace win::gdi
