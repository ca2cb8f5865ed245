#include "print_writer.h"

#include <QRect>

#include <filesystem>

namespace win::gdi {

namespace {

std::filesystem::path PartialPdf(const PrintJobLayout& layout)
{
  return std::filesystem::path(layout.folder) / "document.pdf.part";
}

}  // namespace

PrintJobWriter::PrintJobWriter(PrintJobLayout layout) : layout_(std::move(layout))
{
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
  EncodedSheet sheet;
  if (!EncodeSheet(page.pixels.data(), page.width, page.height, sheet) || !WriteSheetPng(page.png, sheet))
    return false;
  if (!pdf_.IsOpen()) {
    const QRect points = layout_.page.fullRectPoints();
    if (!pdf_.Open(PartialPdf(layout_).string(), layout_.title, points.width(), points.height()))
      return false;
  }
  const int picture = pdf_.AddPicture(sheet);
  if (picture < 0)
    return false;
  pictures_.push_back(picture);
  // Copies one after the other repeat the page; collated ones come at the
  // end, each a run of all the pages.
  const int times = layout_.collate ? 1 : layout_.copies;
  for (int i = 0; i < times; ++i)
    if (!pdf_.AddPage(picture))
      return false;
  return true;
}

bool PrintJobWriter::Complete()
{
  if (!pdf_.IsOpen())
    return true;  // a job without pages prints nothing
  for (int copy = 1; layout_.collate && copy < layout_.copies; ++copy)
    for (int picture : pictures_)
      if (!pdf_.AddPage(picture))
        return false;
  if (!pdf_.Close())
    return false;
  std::error_code failed;
  std::filesystem::rename(PartialPdf(layout_), std::filesystem::path(layout_.folder) / "document.pdf", failed);
  return !failed;
}

void PrintJobWriter::Discard()
{
  pdf_.Drop();
  std::error_code ignored;
  std::filesystem::remove(PartialPdf(layout_), ignored);
}

}  // namespace win::gdi
