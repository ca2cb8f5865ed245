/*
 * Appends text lines to a log file from several threads. Errors, warnings and messages pass a
 * level switch and meet in one record writer, which puts a header before the first record and can
 * echo to stderr. Values and plain lines bypass switches, header and echo. Text is formatted
 * before the mutex is taken, so the lock covers only the output and the header flag.
 */
#include "utility/TLogFile.h"

#include <string>

#include <windows.h>

#include "utility/CLocaleText.h"

namespace {

const char kSeparator[] = "-------------------------------------------------------------\n";

const char* OrEmpty(const char* text) { return text == nullptr ? "" : text; }

std::string TimeStamp()
{
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return devutil::FormatC("%02d.%02d.%d %02d:%02d:%02d'%03d", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond,
                          t.wMilliseconds);
}

}  // namespace

TLogFile::TLogFile(const char* path, bool truncate, int echo)
    : file_(devutil::OpenFile(path, truncate ? "wb" : "ab")), echo_(echo)
{
  // When the open failed, the object stays usable and every write returns early.
  isOpen_ = file_ != nullptr;
}

TLogFile::~TLogFile() = default;

// One bit per kind: a mask of 5 lets errors and messages through and holds warnings back.
void TLogFile::SetLevelMask(uint32_t mask)
{
  errorsOn_ = (mask & 1) != 0;
  warningsOn_ = (mask & 2) != 0;
  messagesOn_ = (mask & 4) != 0;
}

void TLogFile::Error(char source, const char* text, const char* detail)
{
  if (errorsOn_)
    WriteRecord(source, 'E', text, detail);
}

void TLogFile::Message(char source, const char* text, const char* detail)
{
  if (messagesOn_)
    WriteRecord(source, 'M', text, detail);
}

void TLogFile::Warning(char source, const char* text, const char* detail)
{
  if (warningsOn_)
    WriteRecord(source, 'W', text, detail);
}

void TLogFile::WriteValue(const char* name, int32_t value)
{
  if (!isOpen_)
    return;
  const std::string line = devutil::FormatC("%s = %d\n", OrEmpty(name), value);
  std::lock_guard<std::mutex> lock(mutex_);
  Write(line.data(), line.size());
}

void TLogFile::WriteLine(const char* text, const char* detail)
{
  if (!isOpen_)
    return;
  const std::string line = devutil::FormatC("%s %s\n", OrEmpty(text), OrEmpty(detail));
  std::lock_guard<std::mutex> lock(mutex_);
  Write(line.data(), line.size());
}

void TLogFile::WriteRecord(char source, char kind, const char* text, const char* detail, bool timeStamp)
{
  if (!isOpen_)
    return;
  // Taken even for records without a time stamp, because the header may need it.
  const std::string stamp = TimeStamp();
  const std::string record =
      timeStamp ? devutil::FormatC("%s  %c %c\t %s %s\n", stamp.c_str(), source, kind, OrEmpty(text), OrEmpty(detail))
                : devutil::FormatC("%c %c\t %s %s\n", source, kind, OrEmpty(text), OrEmpty(detail));
  std::lock_guard<std::mutex> lock(mutex_);
  // Tested and set under the lock, so two threads cannot both write the header.
  if (!headerWritten_) {
    // The run's header goes with its first record, in the same write.
    const std::string withHeader =
        std::string(kSeparator) + devutil::FormatC("%s\n\n", stamp.c_str()) + kSeparator + record;
    headerWritten_ = true;
    Write(withHeader.data(), withHeader.size());
  } else {
    Write(record.data(), record.size());
  }
  // The echo carries the record alone, without the header, and keeps the file's order because the
  // lock is still held.
  if (echo_ == 1) {
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
  }
}

// Callers hold mutex_ and have checked isOpen_. The flush hands each record to the system at once,
// so it does not wait in the stream's buffer if the process dies.
void TLogFile::Write(const char* data, size_t size)
{
  std::fwrite(data, 1, size, file_.get());
  std::fflush(file_.get());
}
