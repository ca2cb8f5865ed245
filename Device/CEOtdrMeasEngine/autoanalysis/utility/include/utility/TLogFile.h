// The text log of the instrument's programs and modules. A program creates
// one and hands it to the modules it loads; they only call the virtual
// record operations (whose slot order the modules rely on) and never free it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "utility/HostFile.h"

class TLogFile {
public:
  // Opens the file in text mode: truncated when `truncate` is set, else
  // appended to. With `echo` 1 every record also goes to standard error.
  TLogFile(const char* path, bool truncate, int echo);
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Bit 0 errors, bit 1 warnings, bit 2 messages.
  virtual void SetLevelMask(uint32_t mask);
  virtual void Error(char source, const char* text, const char* detail);
  virtual void Message(char source, const char* text, const char* detail);
  virtual void Warning(char source, const char* text, const char* detail);
  virtual void WriteValue(const char* name, int32_t value);
  virtual void WriteLine(const char* text, const char* detail);
  // Last, so that the six slots above keep their places.
  virtual ~TLogFile();

  // One record of any kind; without `timeStamp` the record starts with the
  // source letter.
  void WriteRecord(char source, char kind, const char* text, const char* detail, bool timeStamp = true);

  bool IsOpen() const { return isOpen_; }

private:
  void Write(const char* data, size_t size);

  devutil::FilePtr file_;
  bool isOpen_ = false;
  bool errorsOn_ = true;
  bool messagesOn_ = true;
  bool warningsOn_ = true;
  bool headerWritten_ = false;
  int echo_ = 0;
  // Several threads log through one object: a record is one write.
  std::mutex mutex_;
};
