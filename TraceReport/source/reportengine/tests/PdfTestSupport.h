// Helpers of the PDF tests: a temporary folder, the poppler and qpdf tools,
// trace file bytes, and PDF files written by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rengine::testing {

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  // Writes the bytes to a file of the folder and returns its path.
  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
  std::filesystem::path _path;
};

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a program with arguments (no shell), stdout and stderr together.
CommandResult Run(const std::vector<std::string>& argv);

// Text of a PDF's pages (all when page is 0) as pdftotext gives it.
std::string PdfText(const std::filesystem::path& pdf, int page = 0);
// Whether qpdf --check finds the file sound.
bool QpdfCheck(const std::filesystem::path& pdf, std::string* output = nullptr);

// A complete trace file as the trace writer produces it; the comment varies
// the bytes.
std::vector<uint8_t> TraceBytes(const std::string& comment);

// A PDF from object bodies ("<< ... >>" or "<< ... >>\nstream\n...\nendstream"),
// numbered from 1, with a correct cross-reference table; object 1 is the catalog.
std::vector<uint8_t> HandMadePdf(const std::vector<std::string>& objects);

// zlib-compressed bytes.
std::string Deflate(const std::string& data, int level = 9);

std::vector<uint8_t> Bytes(const std::string& text);

extern const char* const DejaVuSans;
extern const char* const LiberationSerif;

}  // namespace rengine::testing
