#include "print_writer.h"

#include <QImageReader>
#include <QPdfWriter>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <future>

#include "gdi_internal.h"

namespace win::gdi {

namespace {

// A sheet as PNG, row by row straight into the file. Rows unfiltered and
// zlib's fastest level: a sheet is mostly white, so that is nearly as small
// as the adaptive filters at the default level and many times faster.
bool EncodeSheetPng(FILE* file, const uint32_t* pixels, int width, int height, std::vector<png_byte>& row)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(source[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteSheetPng(const std::string& path, const uint32_t* pixels, int width, int height)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  const bool encoded = EncodeSheetPng(file, pixels, width, height, row);
  return std::fclose(file) == 0 && encoded;
}

std::filesystem::path PartialPdf(const PrintJobLayout& layout)
{
  return std::filesystem::path(layout.folder) / "document.pdf.part";
}

}  // namespace

PrintJobWriter::PrintJobWriter(PrintJobLayout layout) : layout_(std::move(layout))
{
  EnsureQt();
  thread_ = std::thread([this] { Run(); });
}

PrintJobWriter::~PrintJobWriter() { Close(Closing::Abandon); }

bool PrintJobWriter::AddPage(std::vector<uint32_t>& pixels, int width, int height, std::string pngPath)
{
  std::unique_lock lock(mutex_);
  // One page in the writer's hands at a time: the memory of a job stays
  // that of two sheets, whatever its length.
  changed_.wait(lock, [this] { return !pending_ && !busy_; });
  if (failed_ || closing_ != Closing::No)
    return false;
  pending_.emplace(Page{std::move(pixels), width, height, std::move(pngPath)});
  pixels = std::move(done_);
  done_.clear();
  changed_.notify_all();
  return true;
}

bool PrintJobWriter::Finish() { return Close(Closing::Finish); }

void PrintJobWriter::Abandon() { Close(Closing::Abandon); }

bool PrintJobWriter::Close(Closing how)
{
  {
    std::lock_guard lock(mutex_);
    if (closing_ != Closing::No)
      return result_;
    closing_ = how;
    changed_.notify_all();
  }
  if (thread_.joinable())
    thread_.join();
  return result_;
}

void PrintJobWriter::Run()
{
  for (;;) {
    Page page;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return pending_ || closing_ != Closing::No; });
      if (!pending_)
        break;
      page = std::move(*pending_);
      pending_.reset();
      busy_ = true;
    }
    // A page after a failed one is not written: the job is lost anyway.
    const bool written = !failed_ && WritePage(page);
    std::lock_guard lock(mutex_);
    busy_ = false;
    failed_ = failed_ || !written;
    done_ = std::move(page.pixels);
    changed_.notify_all();
  }
  // The pages before a close are all written; now the document.
  const bool finish = closing_ == Closing::Finish && !failed_;
  result_ = finish && Complete();
  if (!result_)
    Discard();
}

bool PrintJobWriter::WritePage(Page& page)
{
  if (page.pixels.size() != static_cast<size_t>(page.width) * static_cast<size_t>(page.height))
    return false;
  // Opaque, as RGB32 images are; the buffer itself is the image.
  for (uint32_t& pixel : page.pixels)
    pixel |= 0xFF000000u;
  // The PNG and the PDF only read the pixels: the sheet's PNG is written
  // beside the PDF's drawing, each on a core of its own.
  auto png = std::async(std::launch::async,
                        [&page] { return WriteSheetPng(page.png, page.pixels.data(), page.width, page.height); });
  const QImage image(reinterpret_cast<const uchar*>(page.pixels.data()), page.width, page.height, page.width * 4,
                     QImage::Format_RGB32);
  // Copies one after the other repeat the page; collated ones come at the
  // end, from the PNGs.
  const int times = layout_.collate ? 1 : layout_.copies;
  bool drawn = true;
  for (int i = 0; i < times && drawn; ++i)
    drawn = DrawSheet(image);
  if (!png.get())
    return false;
  pngs_.push_back(page.png);
  return drawn;
}

bool PrintJobWriter::DrawSheet(const QImage& page)
{
  if (!pdf_) {
    pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(PartialPdf(layout_).string()));
    pdf_->setResolution(layout_.dpi);
    pdf_->setPageLayout(layout_.page);
    pdf_->setTitle(QString::fromStdString(layout_.title));
    if (!painter_.begin(pdf_.get()))
      return false;
  } else {
    pdf_->newPage();
  }
  // The same image object for repeated copies: the PDF holds it once.
  painter_.drawImage(QRect(0, 0, pdf_->width(), pdf_->height()), page);
  ++sheets_;
  return true;
}

bool PrintJobWriter::Complete()
{
  if (!pdf_)
    return true;  // a job without pages prints nothing
  for (int copy = 1; layout_.collate && copy < layout_.copies; ++copy)
    for (const std::string& path : pngs_) {
      // The sheets are this job's own; at printer resolution one is larger
      // than the reader's default allocation limit.
      QImageReader reader(QString::fromStdString(path));
      reader.setAllocationLimit(0);
      const QImage page = reader.read();
      if (page.isNull() || !DrawSheet(page))
        return false;  // a sheet that cannot be read is no printed page
    }
  if (!painter_.end())
    return false;
  pdf_.reset();
  std::error_code failed;
  std::filesystem::rename(PartialPdf(layout_), std::filesystem::path(layout_.folder) / "document.pdf", failed);
  return !failed;
}

void PrintJobWriter::Discard()
{
  if (painter_.isActive())
    painter_.end();
  pdf_.reset();
  std::error_code ignored;
  std::filesystem::remove(PartialPdf(layout_), ignored);
}

}  // namespace win::gdi
