// tonegen <tone> <out.wav>: renders a tone description (one step a line:
// frequency in Hz, 0 for silence, and length in ms; '#' starts a comment)
// as a 44.1 kHz mono 16-bit WAV file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../src/WavFile.h"

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: tonegen <tone> <out.wav>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "tonegen: cannot read %s\n", argv[1]);
    return 1;
  }
  win::sound::PcmSound all;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    double frequency = 0;
    unsigned ms = 0;
    if (!(fields >> frequency)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos)
        continue;
      std::fprintf(stderr, "tonegen: %s:%d: no frequency\n", argv[1], number);
      return 1;
    }
    if (!(fields >> ms) || frequency < 0) {
      std::fprintf(stderr, "tonegen: %s:%d: bad step\n", argv[1], number);
      return 1;
    }
    win::sound::PcmSound step = win::sound::SineTone(frequency, ms);
    all.data.insert(all.data.end(), step.data.begin(), step.data.end());
  }
  if (!win::sound::WriteWav(argv[2], all)) {
    std::fprintf(stderr, "tonegen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
