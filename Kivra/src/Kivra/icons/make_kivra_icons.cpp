// Draws the extension's icons into .ico files at build time: the
// question-mark sheet (group 200), the trace sheet (201) and the logo (202);
// and the pictures' bitmaps into 24-bit .bmp files: the no-trace mark (218),
// the picture background (222) and the preview pane's logo (296).
//
//   make_kivra_icons <output folder>
//
// Every picture is drawn from shapes in unit coordinates (y downwards),
// sampled 4 x 4 per pixel; the 16-colour images take the nearest colour of
// the standard palette and are transparent where the picture is.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// Paints the colour where a shape covers the point.
void over(Rgba& dst, double r, double g, double b)
{
  dst.r = r;
  dst.g = g;
  dst.b = b;
  dst.a = 1;
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

struct Point {
  double x, y;
};

// An OTDR trace as a technician knows it: the launch reflection, the fibre's
// slope with a splice step, the end reflection and the noise floor.
const std::vector<Point> kTrace = {
    {0.26, 0.40}, {0.29, 0.28}, {0.32, 0.44}, {0.48, 0.52}, {0.50, 0.58},
    {0.62, 0.64}, {0.64, 0.50}, {0.67, 0.80}, {0.74, 0.79}, {0.78, 0.81},
};

double polylineDistance(double x, double y, const std::vector<Point>& line)
{
  double d = 1e9;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    d = std::min(d, segmentDistance(x, y, line[i].x, line[i].y, line[i + 1].x, line[i + 1].y));
  return d;
}

// The sheet: a page with a dark edge; folded shows the turned-down corner.
void sheet(Rgba& c, double x, double y, bool folded, double edge)
{
  const double left = 0.16, right = 0.84, top = 0.05, bottom = 0.95, fold = 0.24;
  if (x < left || x > right || y < top || y > bottom)
    return;
  const double cornerX = right - fold, cornerY = top + fold;
  const bool inCorner = folded && x > cornerX && y < cornerY;
  // Beyond the fold's diagonal the corner is gone.
  if (inCorner && (x - cornerX) > (y - top))
    return;
  const bool onEdge = x < left + edge || x > right - edge || y < top + edge || y > bottom - edge ||
                      (folded && inCorner && std::fabs((x - cornerX) - (y - top)) < edge * 1.4);
  if (onEdge) {
    over(c, 110, 84, 0);
  } else if (inCorner) {
    // The turned-down flap: lighter, with its own edges.
    if (x < cornerX + edge || y > cornerY - edge)
      over(c, 110, 84, 0);
    else
      over(c, 255, 246, 196);
  } else {
    over(c, 255, 224, 96);
  }
}

void traceLine(Rgba& c, double x, double y, double width)
{
  if (polylineDistance(x, y, kTrace) < width / 2)
    over(c, 0, 64, 176);
}

// A large red question mark with a white rim that keeps it apart from the
// trace beneath.
void questionMark(Rgba& c, double x, double y, double pixel)
{
  const double cx = 0.5, cy = 0.34, r = 0.17, stroke = std::max(0.11, 1.6 * pixel);
  auto mark = [&](double grow) {
    const double dx = x - cx, dy = y - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double angle = std::atan2(dy, dx);
    // The hook: from the left over the top to the bottom, the bottom-left
    // quarter left open.
    const bool onArc = std::fabs(d - r) < stroke / 2 + grow && (angle <= M_PI / 2 || angle > 0.93 * M_PI);
    const bool onStem = segmentDistance(x, y, cx, cy + r, cx, cy + r + 0.14) < stroke / 2 + grow;
    const double ddx = x - cx, ddy = y - (cy + r + 0.29);
    const bool onDot = std::sqrt(ddx * ddx + ddy * ddy) < stroke * 0.62 + grow;
    return onArc || onStem || onDot;
  };
  if (mark(std::max(0.035, pixel)))
    over(c, 255, 255, 255);
  if (mark(0))
    over(c, 214, 16, 16);
}

// Renders a picture of w x h pixels, 4 x 4 samples a pixel.
std::vector<Rgba> render(int w, int h, const std::function<void(Rgba&, double, double, double)>& draw)
{
  std::vector<Rgba> pixels(static_cast<size_t>(w) * h);
  const double pixel = 1.0 / std::max(w, h);
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      Rgba sum;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          Rgba c;
          draw(c, (px + (sx + 0.5) / 4) / w, (py + (sy + 0.5) / 4) / h, pixel);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      Rgba& out = pixels[static_cast<size_t>(py) * w + px];
      out.a = sum.a / 16;
      if (sum.a > 0) {
        out.r = sum.r / sum.a;
        out.g = sum.g / sum.a;
        out.b = sum.b / sum.a;
      }
    }
  }
  return pixels;
}

// The standard 16 colours of 4-bit images.
const uint8_t kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

int nearestColour(const Rgba& c)
{
  int best = 0;
  double bestD = 1e18;
  for (int i = 0; i < 16; ++i) {
    const double dr = c.r - kPalette[i][0], dg = c.g - kPalette[i][1], db = c.b - kPalette[i][2];
    const double d = 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One icon image: a DIB (4 or 32 bits) with its AND mask, rows bottom-up.
std::vector<uint8_t> iconImage(int w, int h, int bits, const std::vector<Rgba>& pixels)
{
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, static_cast<uint32_t>(w));
  put32(out, static_cast<uint32_t>(h * 2));
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits));
  put32(out, 0);
  const size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  const size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  put32(out, static_cast<uint32_t>((xorStride + andStride) * h));
  put32(out, 0);
  put32(out, 0);
  put32(out, bits == 4 ? 16 : 0);
  put32(out, 0);
  if (bits == 4)
    for (const auto& p : kPalette) {
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      out.push_back(0);
    }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(xorStride, 0);
    for (int x = 0; x < w; ++x) {
      const Rgba& c = pixels[static_cast<size_t>(y) * w + x];
      if (bits == 32) {
        row[x * 4 + 0] = static_cast<uint8_t>(std::lround(c.b));
        row[x * 4 + 1] = static_cast<uint8_t>(std::lround(c.g));
        row[x * 4 + 2] = static_cast<uint8_t>(std::lround(c.r));
        row[x * 4 + 3] = static_cast<uint8_t>(std::lround(c.a * 255));
      } else if (c.a >= 0.5) {
        row[x / 2] |= static_cast<uint8_t>(nearestColour(c) << (x % 2 ? 0 : 4));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andStride, 0);
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y) * w + x].a < 0.5)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

struct ImageSpec {
  int w, h, bits;
};

bool writeIcon(const std::string& path, const std::vector<ImageSpec>& specs,
               const std::function<void(Rgba&, double, double, double)>& draw)
{
  std::vector<std::vector<uint8_t>> images;
  for (const ImageSpec& s : specs)
    images.push_back(iconImage(s.w, s.h, s.bits, render(s.w, s.h, draw)));
  std::vector<uint8_t> file;
  put16(file, 0);
  put16(file, 1);
  put16(file, static_cast<uint32_t>(specs.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    file.push_back(static_cast<uint8_t>(specs[i].w));
    file.push_back(static_cast<uint8_t>(specs[i].h));
    file.push_back(specs[i].bits == 4 ? 16 : 0);
    file.push_back(0);
    put16(file, 1);
    put16(file, static_cast<uint32_t>(specs[i].bits));
    put32(file, static_cast<uint32_t>(images[i].size()));
    put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images)
    file.insert(file.end(), image.begin(), image.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

void drawDocument(Rgba& c, double x, double y, double pixel, bool readable)
{
  const double edge = std::max(0.03, pixel);
  sheet(c, x, y, readable, edge);
  if (c.a == 0)
    return;
  traceLine(c, x, y, std::max(0.045, pixel * 1.1));
  if (!readable)
    questionMark(c, x, y, pixel);
}

// The maker's mark: a dark blue bar with a white trace and a light stripe.
void drawLogo(Rgba& c, double x, double y, double)
{
  // Unit coordinates over 75 x 20: x and y each 0..1.
  const double rx = 0.04, ry = 0.15;
  const bool inside = x > rx && x < 1 - rx && y > ry && y < 1 - ry;
  const double cornerX = std::max(0.0, std::max(rx * 2 - x, x - (1 - rx * 2))) / rx;
  const double cornerY = std::max(0.0, std::max(ry * 2 - y, y - (1 - ry * 2))) / ry;
  if (!inside && !(x >= 0 && x <= 1 && y >= 0 && y <= 1 && cornerX * cornerX + cornerY * cornerY <= 1))
    return;
  over(c, 16, 48, 112);
  std::vector<Point> wave = {{0.08, 0.35}, {0.12, 0.22}, {0.16, 0.40}, {0.50, 0.58}, {0.53, 0.66},
                             {0.80, 0.74}, {0.83, 0.30}, {0.86, 0.80}, {0.94, 0.80}};
  // The wave runs in 75 x 20 pixel proportions: distances in y count less.
  double d = 1e9;
  for (size_t i = 0; i + 1 < wave.size(); ++i)
    d = std::min(
        d, segmentDistance(x * 75, y * 20, wave[i].x * 75, wave[i].y * 20, wave[i + 1].x * 75, wave[i + 1].y * 20));
  if (d < 1.0)
    over(c, 255, 255, 255);
  else if (y > 0.84 - ry && y < 0.9 - ry && x > 0.1 && x < 0.9)
    over(c, 120, 200, 255);
}

// A 24-bit bottom-up BMP file of the picture over white.
bool writeBitmap(const std::string& path, int w, int h, const std::function<void(Rgba&, double, double, double)>& draw)
{
  const std::vector<Rgba> pixels = render(w, h, draw);
  const uint32_t stride = ((static_cast<uint32_t>(w) * 24 + 31) / 32) * 4;
  const uint32_t imageSize = stride * static_cast<uint32_t>(h);
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  put32(file, 14 + 40 + imageSize);
  put32(file, 0);
  put32(file, 14 + 40);
  put32(file, 40);
  put32(file, static_cast<uint32_t>(w));
  put32(file, static_cast<uint32_t>(h));
  put16(file, 1);
  put16(file, 24);
  put32(file, 0);
  put32(file, imageSize);
  put32(file, 2835);
  put32(file, 2835);
  put32(file, 0);
  put32(file, 0);
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const Rgba& c = pixels[static_cast<size_t>(y) * w + x];
      auto channel = [&](double v) { return static_cast<uint8_t>(std::lround(v * c.a + 255 * (1 - c.a))); };
      row[x * 3 + 0] = channel(c.b);
      row[x * 3 + 1] = channel(c.g);
      row[x * 3 + 2] = channel(c.r);
    }
    file.insert(file.end(), row.begin(), row.end());
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// The no-trace mark: the question mark alone, red on white.
void drawNoTraceMark(Rgba& c, double x, double y, double pixel)
{
  over(c, 255, 255, 255);
  // The mark's own proportions sit a little high in the icon's sheet.
  questionMark(c, x, y * 0.9 + 0.03, pixel);
}

// The pictures' background: pale yellow at the top left fading to pale
// green at the bottom right.
void drawBackground(Rgba& c, double x, double y, double)
{
  const double t = std::clamp((x + y) / 2, 0.0, 1.0);
  over(c, 255 - 40 * t, 252 - 8 * t, 214 - 14 * t);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_kivra_icons <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<ImageSpec> sizes = {{32, 32, 4}, {32, 32, 32}, {16, 16, 4}, {16, 16, 32}, {48, 48, 32}};
  bool ok = writeIcon(dir + "/trace_unreadable.ico", sizes,
                      [](Rgba& c, double x, double y, double p) { drawDocument(c, x, y, p, false); });
  ok = ok && writeIcon(dir + "/trace.ico", sizes,
                       [](Rgba& c, double x, double y, double p) { drawDocument(c, x, y, p, true); });
  ok = ok && writeIcon(dir + "/logo.ico", {{75, 20, 32}}, drawLogo);
  ok = ok && writeBitmap(dir + "/no_trace.bmp", 40, 40, drawNoTraceMark);
  ok = ok && writeBitmap(dir + "/background.bmp", 81, 81, drawBackground);
  ok = ok && writeBitmap(dir + "/logo.bmp", 70, 20, drawLogo);
  if (!ok) {
    std::fprintf(stderr, "make_kivra_icons: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
