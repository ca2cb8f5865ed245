/*
 * Plays the device side of a scripted dialogue, a list of steps that are either bytes the host
 * must write or bytes it may then read. OnWrite compares written bytes with the current step, and
 * finishing a step lets ReleaseAnswers move the answers behind it into the queue that TakeAnswer
 * drains. The first mismatch is kept as the failure and stops the matching. Opens share the
 * driver, so its lock guards the script position, the queue and the logs.
 */
#include "otdr/device/TranscriptDriver.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "standin/clock.h"

namespace {

std::string Hex(uint8_t b)
{
  char s[4];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

class TranscriptOpen : public win::DeviceOpen {
public:
  explicit TranscriptOpen(std::shared_ptr<TranscriptDriver> driver) : driver_(std::move(driver)) {}

  BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD&) override
  {
    *read = 0;
    if (toRead == 0)
      return TRUE;
    size_t n = driver_->TakeAnswer(static_cast<uint8_t*>(buffer), toRead);
    // An empty queue costs the whole time-out in one sleep. An answer released during that sleep
    // is left for the next read.
    if (n == 0)
      win::GetClock()->Sleep(TranscriptDriver::kReadTimeoutMs);
    *read = static_cast<DWORD>(n);
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, DWORD&) override
  {
    driver_->OnWrite(static_cast<const uint8_t*>(buffer), toWrite);
    *written = toWrite;
    return TRUE;
  }

  BOOL IoControl(DWORD code, void*, DWORD, void*, DWORD, DWORD* returned, DWORD&) override
  {
    if (returned)
      *returned = 0;
    // Control codes are only recorded; each one succeeds and none moves the script.
    driver_->OnControl(code);
    return TRUE;
  }

private:
  std::shared_ptr<TranscriptDriver> driver_;
};

}  // namespace

TranscriptDriver& TranscriptDriver::Expect(std::vector<uint8_t> bytes)
{
  std::lock_guard guard(lock_);
  // An empty expectation is dropped because OnWrite looks at the step's byte at offset_ without
  // checking for an empty step.
  if (!bytes.empty())
    steps_.push_back(Step{true, std::move(bytes)});
  ReleaseAnswers();
  return *this;
}

TranscriptDriver& TranscriptDriver::Answer(std::vector<uint8_t> bytes)
{
  std::lock_guard guard(lock_);
  steps_.push_back(Step{false, std::move(bytes)});
  // When everything before it has already been matched, the new answer becomes readable at once.
  ReleaseAnswers();
  return *this;
}

bool TranscriptDriver::AddScript(const std::string& text, std::string& error)
{
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::vector<Step> parsed;
  while (std::getline(lines, line)) {
    ++number;
    // A '#' cuts off the rest of the line, and lines left blank are skipped. "> 11 1A" expects two
    // bytes and "< 07" answers with one.
    if (size_t hash = line.find('#'); hash != std::string::npos)
      line.resize(hash);
    std::istringstream words(line);
    std::string mark;
    if (!(words >> mark))
      continue;
    if (mark != ">" && mark != "<") {
      error = "line " + std::to_string(number) + ": a step begins with > or <";
      return false;
    }
    Step step{mark == ">", {}};
    std::string token;
    while (words >> token) {
      char* end = nullptr;
      unsigned long v = std::strtoul(token.c_str(), &end, 16);
      // The value test also catches "-1", which fits in two characters but which strtoul wraps to
      // a huge number.
      if (*end != '\0' || token.size() > 2 || v > 0xFF) {
        error = "line " + std::to_string(number) + ": bad byte " + token;
        return false;
      }
      step.bytes.push_back(static_cast<uint8_t>(v));
    }
    parsed.push_back(std::move(step));
  }
  // Steps are added only after the whole text has parsed, so a bad line leaves the script as it
  // was. No lock is held here, since Expect and Answer each take it.
  for (auto& s : parsed) {
    if (s.expect)
      Expect(std::move(s.bytes));
    else
      Answer(std::move(s.bytes));
  }
  return true;
}

// The caller must hold the lock. Consecutive answers are released together, up to the next
// expectation or the end of the script.
void TranscriptDriver::ReleaseAnswers()
{
  while (step_ < steps_.size() && !steps_[step_].expect) {
    ready_.insert(ready_.end(), steps_[step_].bytes.begin(), steps_[step_].bytes.end());
    ++step_;
  }
}

void TranscriptDriver::OnWrite(const uint8_t* data, size_t size)
{
  std::lock_guard guard(lock_);
  writeSizes_.push_back(size);
  written_.insert(written_.end(), data, data + size);
  // Bytes are logged before this loop, so writes after a failure still show up in Written though
  // they are no longer compared.
  for (size_t i = 0; i < size && failure_.empty(); ++i) {
    if (step_ >= steps_.size()) {
      // The number counts from 0 over all writes: if 10 bytes came earlier and a 4-byte write
      // fails at its third byte, it is 14 - 4 + 2 = 12.
      failure_ = "byte " + std::to_string(written_.size() - size + i) + ": " + Hex(data[i]) +
                 " written after the end of the script";
      break;
    }
    const Step& s = steps_[step_];
    if (s.bytes[offset_] != data[i]) {
      failure_ = "byte " + std::to_string(written_.size() - size + i) + ": expected " + Hex(s.bytes[offset_]) +
                 ", written " + Hex(data[i]) + " (step " + std::to_string(step_ + 1) + ", offset " +
                 std::to_string(offset_) + ")";
      break;
    }
    // offset_ survives between calls, so a step may be spread over several writes, and one write
    // may finish several steps.
    if (++offset_ == s.bytes.size()) {
      offset_ = 0;
      ++step_;
      ReleaseAnswers();
    }
  }
}

size_t TranscriptDriver::TakeAnswer(uint8_t* out, size_t max)
{
  std::lock_guard guard(lock_);
  // The requested size is logged even when no answer is ready.
  readRequests_.push_back(max);
  size_t n = std::min(max, ready_.size());
  std::copy_n(ready_.begin(), n, out);
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<long>(n));
  return n;
}

void TranscriptDriver::OnControl(DWORD code)
{
  std::lock_guard guard(lock_);
  controls_.push_back(code);
}

std::unique_ptr<win::DeviceOpen> TranscriptDriver::Open(DWORD, DWORD, DWORD&)
{
  return std::make_unique<TranscriptOpen>(shared_from_this());
}

bool TranscriptDriver::Complete() const
{
  std::lock_guard guard(lock_);
  // Matching every step is not enough: the host must also have read all released answers.
  return failure_.empty() && step_ == steps_.size() && ready_.empty();
}

bool TranscriptDriver::Failed() const
{
  std::lock_guard guard(lock_);
  return !failure_.empty();
}

std::string TranscriptDriver::Failure() const
{
  std::lock_guard guard(lock_);
  return failure_;
}

std::vector<uint8_t> TranscriptDriver::Written() const
{
  std::lock_guard guard(lock_);
  return written_;
}

std::vector<DWORD> TranscriptDriver::Controls() const
{
  std::lock_guard guard(lock_);
  return controls_;
}

std::vector<size_t> TranscriptDriver::WriteSizes() const
{
  std::lock_guard guard(lock_);
  return writeSizes_;
}

std::vector<size_t> TranscriptDriver::ReadRequests() const
{
  std::lock_guard guard(lock_);
  return readRequests_;
}

std::shared_ptr<TranscriptDriver> RegisterTranscriptDriver(std::u16string_view name)
{
  auto driver = std::make_shared<TranscriptDriver>();
  if (!win::RegisterStreamDriver(name, driver))
    return nullptr;
  return driver;
}
