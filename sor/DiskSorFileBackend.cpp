/*
 * Reads and writes a file on disk through a C stream, behind the interface of SorFileBackend. A
 * plain write goes through a ReplacingFile, whose result takes the target's place only if the
 * status is still good when the stream is closed or destroyed; other modes open the file directly.
 * Failures are reported through the status, and for opening, writing and closing a reason is kept
 * as well. A null file_ means that opening failed or that the stream was closed, and the
 * operations check for it before using the stream.
 */
#include "sor/DiskSorFileBackend.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "utility/TString.h"

DiskSorFileBackend::DiskSorFileBackend(TSorFile& owner, const char* path, const char* mode) : SorFileBackend(owner)
{
  // "wb" takes this branch; "w+b", "ab" and "r+b" do not, since they read or keep existing content
  // and need the file itself.
  if (path != nullptr && mode != nullptr && mode[0] == 'w' && !std::strchr(mode, '+')) {
    replacing_ = std::make_unique<win::ReplacingFile>(path);
    file_ = replacing_->Stream();
  } else if (path != nullptr && mode != nullptr) {
    file_ = std::fopen(path, mode);
  }
  // A null path or mode opens nothing and ends here too.
  if (file_ == nullptr) {
    Fail(SorStatusOpenFailed, replacing_ ? replacing_->Reason() : std::strerror(errno));
    return;
  }
  // A file only read keeps its size while open: known once, so that asking
  // what is left does not seek to the end and throw the read buffer away.
  struct stat info {};
  // Pipes and devices are left out because their st_size does not tell how much can be read.
  if (mode != nullptr && !std::strpbrk(mode, "wa+") && fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode))
    readSize_ = static_cast<int64_t>(info.st_size);
}

// The first reason is kept, as later failures are often just its consequences. The status is set
// each time.
void DiskSorFileBackend::Fail(int32_t status, const std::string& why)
{
  if (failure_.empty())
    failure_ = why;
  SetStatus(status);
}

// After Close() file_ is null, so nothing is committed or closed twice. A replacing writer whose
// status is bad is not committed, and its stream is left to replacing_, not closed here.
DiskSorFileBackend::~DiskSorFileBackend()
{
  // A writer that never closed: what it wrote replaces the target when all
  // went well, as a plain file would have kept it.
  if (replacing_ && file_ != nullptr && Owner().GetStatus() == SorStatusOk)
    replacing_->Commit();
  else if (file_ != nullptr && !replacing_)
    std::fclose(file_);
}

void DiskSorFileBackend::Close()
{
  if (file_ == nullptr)
    return;
  FILE* file = file_;
  // Cleared before anything can fail, so a second Close() does nothing.
  file_ = nullptr;
  if (!replacing_) {
    // The last buffered bytes of an append or update go out here.
    if (std::fclose(file) != 0)
      Fail(SorStatusWriteError, std::strerror(errno));
    return;
  }
  // An error still standing at this point leaves the target as it was.
  if (Owner().GetStatus() != SorStatusOk)
    replacing_->Abandon();
  else if (!replacing_->Commit())
    Fail(SorStatusWriteError, replacing_->Reason());
}

int64_t DiskSorFileBackend::Tell()
{
  if (file_ == nullptr) {
    SetStatus(SorStatusTellFailed);
    return -1;
  }
  const long position = std::ftell(file_);
  if (position < 0) {
    std::clearerr(file_);
    SetStatus(SorStatusTellFailed);
    return -1;
  }
  return position;
}

// Returns the bytes from the position to the end, or -1 when that cannot be found out. With a
// known size this is a subtraction: 100 bytes at position 40 leave 60. Otherwise it seeks to the
// end and back.
int64_t DiskSorFileBackend::Available()
{
  if (file_ == nullptr)
    return -1;
  const long position = std::ftell(file_);
  if (readSize_ >= 0) {
    if (position < 0) {
      std::clearerr(file_);
      return -1;
    }
    return readSize_ > position ? readSize_ - position : 0;
  }
  if (position < 0 || std::fseek(file_, 0, SEEK_END) != 0) {
    std::clearerr(file_);
    return -1;
  }
  const long end = std::ftell(file_);
  std::fseek(file_, position, SEEK_SET);
  return end > position ? end - position : 0;
}

void DiskSorFileBackend::Seek(int64_t position)
{
  // An earlier status such as end of data is dropped, so reading can go on after a good seek. A
  // successful fseek also clears the stream's end-of-file flag, which the read methods test.
  SetStatus(SorStatusOk);
  if (file_ == nullptr || position < 0) {
    SetStatus(SorStatusSeekFailed);
    return;
  }
  // As in memory, the end itself is a valid position and beyond it is not:
  // a block placed past a cut file's end fails here as it does there.
  const long here = std::ftell(file_);
  const int64_t left = Available();
  // here + left is the file's size: at 40 with 60 left, 100 is accepted and 101 refused. The check
  // is needed because fseek itself allows positions past the end.
  if (here < 0 || left < 0 || position > here + left || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
    std::clearerr(file_);
    SetStatus(SorStatusSeekFailed);
  }
}

void DiskSorFileBackend::WriteBytes(const void* data, int32_t n)
{
  if (n <= 0)
    return;
  if (file_ == nullptr) {
    SetStatus(SorStatusWriteError);
    return;
  }
  const size_t written = std::fwrite(data, 1, static_cast<size_t>(n), file_);
  if (written != static_cast<size_t>(n) || std::ferror(file_)) {
    // Saved first, since a later library call may change errno.
    const int error = errno;
    std::clearerr(file_);
    Fail(SorStatusWriteError, std::strerror(error));
  }
}

// A short read leaves the bytes it got in `data` and reports end of data. The caller has to look
// at the status to notice.
void DiskSorFileBackend::ReadBytes(void* data, int32_t n)
{
  if (n <= 0)
    return;
  if (file_ == nullptr || std::feof(file_)) {
    SetStatus(SorStatusEndOfData);
    return;
  }
  const size_t got = std::fread(data, 1, static_cast<size_t>(n), file_);
  if (std::ferror(file_)) {
    std::clearerr(file_);
    SetStatus(SorStatusReadError);
  } else if (got < static_cast<size_t>(n)) {
    SetStatus(SorStatusEndOfData);
  }
}

// All or nothing: the value is read into a local buffer, so a short read leaves `bytes` as it was.
// `size` must not be more than 8.
bool DiskSorFileBackend::ReadValue(uint8_t* bytes, int32_t size)
{
  if (file_ == nullptr || std::feof(file_)) {
    SetStatus(SorStatusEndOfData);
    return false;
  }
  uint8_t buffer[8];
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file_);
  if (std::ferror(file_)) {
    std::clearerr(file_);
    SetStatus(SorStatusReadError);
    return false;
  }
  if (got < static_cast<size_t>(size)) {
    SetStatus(SorStatusEndOfData);
    return false;
  }
  std::memcpy(bytes, buffer, static_cast<size_t>(size));
  return true;
}

bool DiskSorFileBackend::ReadTextByte(uint8_t& byte)
{
  if (file_ == nullptr) {
    SetStatus(SorStatusEndOfData);
    return false;
  }
  // Kept as an int, so that a byte of 0xFF stays distinct from EOF.
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) {
      std::clearerr(file_);
      SetStatus(SorStatusReadError);
    } else {
      SetStatus(SorStatusEndOfData);
    }
    return false;
  }
  byte = static_cast<uint8_t>(c);
  return true;
}

// `text` is assigned only if ReadCappedText succeeds; otherwise it keeps its old content.
void DiskSorFileBackend::ReadString(TString& text)
{
  std::string bytes;
  if (ReadCappedText(bytes, [this](char& c) {
        uint8_t byte = 0;
        if (!ReadTextByte(byte))
          return false;
        c = static_cast<char>(byte);
        return true;
      }))
    text = TString(bytes.c_str());
}

void DiskSorFileBackend::ReadWideString(TwString& text)
{
  std::u16string units;
  if (ReadCappedText(units, [this](char16_t& unit) {
        uint8_t low = 0, high = 0;
        if (!ReadTextByte(low) || !ReadTextByte(high))
          return false;
        // Low byte first: 22 04 becomes 0x0422.
        unit = static_cast<char16_t>(low | (high << 8));
        return true;
      }))
    text = TwString(units.c_str());
}
