// Writes the seed inputs of the image readers' fuzz target into a folder
// (a host path): GIFs of one and of several frames, with and without
// transparency and with many colours, a PNG, a JPEG and a BMP.
#include <cstdio>
#include <filesystem>
#include <string>

#include "vcl/Graphics.h"

using namespace vcl;

namespace {

void Scene(TBitmap& b, int w, int h, int shift)
{
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Bits()[y * w + x] = static_cast<uint32_t>(((x * 8 + shift) & 0xFF) << 16 | ((y * 8) & 0xFF) << 8 | shift);
}

void Save(TGraphic& g, const std::filesystem::path& file)
{
  TMemoryStream m;
  g.SaveToStream(&m);
  std::FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f)
    return;
  std::fwrite(m.Memory(), 1, static_cast<size_t>(m.Size()), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    return 2;
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  TBitmap b;
  Scene(b, 24, 16, 0);
  TGIFImage one;
  one.Assign(&b);
  Save(one, dir / "single.gif");
  TPngImage png;
  png.Assign(&b);
  Save(png, dir / "scene.png");
  TJPEGImage jpg;
  jpg.Assign(&b);
  Save(jpg, dir / "scene.jpg");
  b.SetPixelFormat(pf24bit);
  Save(b, dir / "scene.bmp");
  TGIFImage many;
  for (int i = 0; i < 3; ++i) {
    Scene(b, 24, 16, i * 40);
    many.AddFrame(&b, 100);
  }
  many.AnimationLoop = 3;
  Save(many, dir / "animated.gif");
  TBitmap noise;
  noise.SetSize(64, 64);
  uint32_t seed = 7;
  for (int i = 0; i < 64 * 64; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.Bits()[i] = (seed >> 8) & 0xFFFFFF;
  }
  TGIFImage colours;
  colours.Assign(&noise);
  Save(colours, dir / "colours.gif");
  return 0;
}
