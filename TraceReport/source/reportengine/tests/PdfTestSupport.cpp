/*
 * Supplies PDF tests with scratch files, sample inputs and the output of external command-line
 * tools. HandMadePdf and TraceBytes build their files in memory, and TempFolder::Write puts such
 * bytes on disk under a path that the PDF checks can take. PdfText and QpdfCheck both go through
 * Run, which starts the tool as a child process and collects what it prints. A TempFolder must
 * outlive each use of the paths it hands out, because its destructor deletes the folder with its
 * contents.
 */
#include "PdfTestSupport.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "sor/TSorData.h"

namespace rengine::testing {

// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be local to this source file.
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const LiberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";

TempFolder::TempFolder()
{
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and _path may
  // be set only after it succeeds.
  std::string pattern = (std::filesystem::temp_directory_path() / "rengine_XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TempFolder::~TempFolder()
{
  // The error_code overload reports a failed removal through ec instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
  const std::filesystem::path path = _path / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

CommandResult Run(const std::vector<std::string>& argv)
{
  int pipeFds[2];
  if (::pipe(pipeFds) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // execvp wants an array of pointers ended by a null; the pointers refer to argv's own strings,
    // which stay alive until the program is replaced.
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t n;
  // Reads to end of file before waiting: a child that fills the pipe would block, and waitpid
  // would then never return.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1; 127 also stands for a program that
  // could not be started.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string PdfText(const std::filesystem::path& pdf, int page)
{
  std::vector<std::string> argv{"pdftotext", "-enc", "UTF-8"};
  if (page > 0) {
    // The same number as first and last page limits the output to that page.
    argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  }
  argv.insert(argv.end(), {pdf.string(), "-"});
  return Run(argv).output;
}

bool QpdfCheck(const std::filesystem::path& pdf, std::string* output)
{
  const CommandResult result = Run({"qpdf", "--check", pdf.string()});
  if (output)
    *output = result.output;
  // 0: sound; 3: warnings only.
  return result.status == 0;
}

std::vector<uint8_t> TraceBytes(const std::string& comment)
{
  TSorData trace;
  trace.CreateBlocks();
  trace.GeneralParameters->CMT = comment.c_str();
  TSorFile stream("m");
  trace.Write(stream);
  if (stream.GetStatus() != SorStatusOk)
    throw std::runtime_error("trace writer failed");
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

std::vector<uint8_t> HandMadePdf(const std::vector<std::string>& objects)
{
  std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each offset is taken just before its object is appended. The header is 15 bytes long, so
    // object 1 gets the entry "0000000015 00000 n ".
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is one more than the objects because entry 0 heads the free list. Each entry must be
  // exactly 20 bytes, hence the space before the newline.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return Bytes(pdf);
}

std::string Deflate(const std::string& data, int level)
{
  // compressBound gives the worst-case size; compress2 then overwrites size with the real length,
  // to which the string is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    throw std::runtime_error("deflate failed");
  out.resize(size);
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace rengine::testing
