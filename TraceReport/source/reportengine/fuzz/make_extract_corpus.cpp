// Writes the seed inputs of the PDF extraction fuzz target into a folder (a
// host path): reports written by the PDF back-end with no, one and two
// traces attached, the traces written by the trace writer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rengine/PrinterPodofoBackend.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

#undef DrawText

namespace {

std::vector<uint8_t> Trace(const std::string& comment)
{
  TSorData trace;
  trace.CreateBlocks();
  trace.GeneralParameters->CMT = comment.c_str();
  TSorFile stream("m");
  trace.Write(stream);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

bool Report(const std::filesystem::path& file, const std::vector<std::string>& traces)
{
  treport::FontParams font;
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  font.kind = treport::FontKindNotEmbedded;
  rengine::PrinterPodofoBackend backend(font, 0);
  for (size_t i = 0; i < traces.size(); ++i) {
    const std::vector<uint8_t> bytes = Trace(traces[i]);
    backend.AttachFile(bytes.data(), bytes.size(), "trace" + std::to_string(i + 1) + ".sor");
  }
  backend.DrawText(rengine::Rect{50, 700, 500, 800}, "report", rengine::Alignment{});
  std::vector<uint8_t> pdf;
  if (!backend.SerializeTo(pdf))
    return false;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_extract_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const bool ok = Report(folder / "no-trace.pdf", {}) && Report(folder / "one-trace.pdf", {"first"}) &&
                  Report(folder / "two-traces.pdf", {"first", "second, a longer comment"});
  return ok ? 0 : 1;
}
