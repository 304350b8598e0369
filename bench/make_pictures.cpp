// make_pictures.cpp -- writes the benchmark's large test pictures as PNG.
//
//   velomir_make_pictures <folder> [divisor]
//
// Three deterministic pictures (an own integer hash, no library randomness;
// the same bytes on every run of a build), each side divided by `divisor`
// (default 1, the sizes below; bench/run.sh's instruction count uses 3):
//   photo.png   4000 x 3000 RGB   (12 MP) smooth shapes, shading and grain
//   alpha.png   6000 x 4000 RGBA  (24 MP) a photo-like picture under a soft
//                                 alpha mask with transparent and opaque areas
//   screen.png  3840 x 2160 RGB   (8.3 MP) flat panels, title bars, text-like
//                                 glyph rows, icons and one photo thumbnail
// PNG encoding is libspng's default (zlib level 6, adaptive row filters),
// the way ordinary programs save pictures.
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

// ---- Deterministic randomness ---------------------------------------------

std::uint32_t hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
  return hash32(a * 0x9E3779B1U ^ hash32(b * 0x85EBCA77U ^ hash32(seed)));
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise in several octaves, large to small, each half as strong;
// about [0, 1).  The lattice values are tabled once per picture.
class Fractal {
 public:
  Fractal(int w, int h, int largest, int octaves, std::uint32_t seed) {
    int cell = largest;
    for (int o = 0; o < octaves && cell >= 2; ++o, cell /= 2) {
      Octave oct{cell, w / cell + 2, {}};
      const int gh = h / cell + 2;
      oct.v.resize(std::size_t(oct.gw) * std::size_t(gh));
      const std::uint32_t s = seed + static_cast<std::uint32_t>(o) * 7919U;
      for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < oct.gw; ++x) {
          oct.v[std::size_t(y) * std::size_t(oct.gw) + std::size_t(x)] =
              static_cast<float>(hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), s) >> 8) /
              16777216.0f;
        }
      }
      octaves_.push_back(std::move(oct));
    }
  }

  float at(int px, int py) const {
    float sum = 0, weight = 0, amp = 1;
    for (const Octave& o : octaves_) {
      sum += amp * o.at(px, py);
      weight += amp;
      amp *= 0.5f;
    }
    return sum / weight;
  }

 private:
  struct Octave {
    int cell, gw;
    std::vector<float> v;
    float at(int px, int py) const {
      const int cx = px / cell, cy = py / cell;
      const float fx = smooth(static_cast<float>(px % cell) / static_cast<float>(cell));
      const float fy = smooth(static_cast<float>(py % cell) / static_cast<float>(cell));
      const float* row = &v[std::size_t(cy) * std::size_t(gw) + std::size_t(cx)];
      const float a = row[0], b = row[1], c = row[gw], d = row[gw + 1];
      const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
      return top + (bottom - top) * fy;
    }
  };
  std::vector<Octave> octaves_;
};

// Sensor-like grain: a small triangular-distributed offset.
int grain(int px, int py, std::uint32_t seed, int strength) {
  const std::uint32_t h = hash3(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), seed);
  const int a = static_cast<int>(h & 0xff), b = static_cast<int>((h >> 8) & 0xff);
  return (a + b - 255) * strength / 255;
}

std::uint8_t clamp8(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// ---- Pictures ----------------------------------------------------------------

// The noise fields of one photo-like picture.
struct PhotoNoise {
  Fractal n1, n2, n3;
  PhotoNoise(int w, int h, std::uint32_t seed)
      : n1(w, h, 512, 8, seed), n2(w, h, 256, 7, seed + 101), n3(w, h, 128, 6, seed + 202) {}
};

// A photo-like RGB sample: a landscape of soft colour fields with shading,
// a few sharp-edged objects and grain.
void photo_pixel(int x, int y, int w, int h, std::uint32_t seed, const PhotoNoise& noise, std::uint8_t* out) {
  const float sky = static_cast<float>(y) / static_cast<float>(h);
  const float n1 = noise.n1.at(x, y);
  const float n2 = noise.n2.at(x, y);
  const float n3 = noise.n3.at(x, y);
  float r = 70 + 120 * n1 + 40 * sky;
  float g = 60 + 110 * n2 + 50 * (1 - sky);
  float b = 50 + 150 * n3 * (1 - sky) + 30;
  // Sharp-edged objects: discs with a lit side.
  for (int k = 0; k < 6; ++k) {
    const std::uint32_t hk = hash3(static_cast<std::uint32_t>(k), 17U, seed);
    const int cx = static_cast<int>(hk % static_cast<std::uint32_t>(w));
    const int cy = static_cast<int>((hk >> 12) % static_cast<std::uint32_t>(h));
    const int rad = w / 14 + static_cast<int>((hk >> 4) % static_cast<std::uint32_t>(w / 10));
    const long dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy < long(rad) * rad) {
      const float lit = 0.6f + 0.4f * static_cast<float>(-dx - dy) / static_cast<float>(2 * rad);
      r = (120 + static_cast<float>(hk & 0x7f)) * lit;
      g = (90 + static_cast<float>((hk >> 7) & 0x7f)) * lit;
      b = (60 + static_cast<float>((hk >> 14) & 0x7f)) * lit;
    }
  }
  const int gr = grain(x, y, seed + 9, 10);
  out[0] = clamp8(r + static_cast<float>(gr));
  out[1] = clamp8(g + static_cast<float>(gr));
  out[2] = clamp8(b + static_cast<float>(gr));
}

Pixels make_photo(int w, int h, std::uint32_t seed) {
  Pixels p(std::size_t(w) * std::size_t(h) * 3);
  const PhotoNoise noise(w, h, seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) photo_pixel(x, y, w, h, seed, noise, &p[(std::size_t(y) * std::size_t(w) + x) * 3]);
  }
  return p;
}

// The photo under a soft mask: transparent where the mask noise is low,
// opaque where it is high, a smooth ramp between, and a vignette.
Pixels make_alpha(int w, int h, std::uint32_t seed) {
  Pixels p(std::size_t(w) * std::size_t(h) * 4);
  const PhotoNoise noise(w, h, seed);
  const Fractal mask(w, h, 1024, 4, seed + 555);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &p[(std::size_t(y) * std::size_t(w) + x) * 4];
      photo_pixel(x, y, w, h, seed, noise, px);
      const float m = mask.at(x, y);
      const float ex = 2.0f * static_cast<float>(x) / static_cast<float>(w) - 1.0f;
      const float ey = 2.0f * static_cast<float>(y) / static_cast<float>(h) - 1.0f;
      const float vignette = 1.0f - 0.6f * (ex * ex + ey * ey);
      const float a = (m * vignette - 0.22f) / 0.25f;  // 0 below 0.22, 1 above 0.47
      px[3] = clamp8(255.0f * std::clamp(a, 0.0f, 1.0f));
    }
  }
  return p;
}

struct Canvas {
  int w, h;
  Pixels p;
  void fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) set(x, y, rgb);
    }
  }
  void set(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;  // text runs past narrow windows
    std::uint8_t* px = &p[(std::size_t(y) * std::size_t(w) + x) * 3];
    px[0] = static_cast<std::uint8_t>(rgb >> 16);
    px[1] = static_cast<std::uint8_t>(rgb >> 8);
    px[2] = static_cast<std::uint8_t>(rgb);
  }
};

// One text-like line: glyphs of 7 x 11 pixels from a fixed set of 64
// random bitmaps, words of 2 to 9 glyphs, in `ink`, antialiased to `paper`
// at the glyph edges by a lighter ring.
void text_line(Canvas& c, int x0, int y0, int x1, std::uint32_t ink, std::uint32_t paper, std::uint32_t seed) {
  const auto mix = [](std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= ((((a >> s) & 0xff) + ((b >> s) & 0xff)) / 2) << s;
    return out;
  };
  int x = x0;
  std::uint32_t n = 0;
  while (x + 8 < x1) {
    const std::uint32_t hw = hash3(n++, 3U, seed);
    const int len = 2 + static_cast<int>(hw % 8);
    for (int g = 0; g < len && x + 8 < x1; ++g, x += 8) {
      const std::uint32_t glyph = hash3(n++, 5U, seed) % 64U;
      for (int gy = 0; gy < 11; ++gy) {
        const std::uint32_t row = hash3(glyph, static_cast<std::uint32_t>(gy), 99U);
        for (int gx = 0; gx < 7; ++gx) {
          if (gy < 2 || gy > 9 || gx == 0) continue;
          if (row >> gx & 1U) {
            c.set(x + gx, y0 + gy, ink);
          } else if (row >> (gx + 1) & 1U) {
            c.set(x + gx, y0 + gy, mix(ink, paper));
          }
        }
      }
    }
    x += 6;  // word space
  }
}

Pixels make_screen(int w, int h, std::uint32_t seed) {
  Canvas c{w, h, Pixels(std::size_t(w) * std::size_t(h) * 3)};
  c.fill(0, 0, w, h, 0x2b3a4a);            // desktop
  c.fill(0, h - 48, w, h, 0x1c2530);       // task bar
  for (int i = 0; i < 12; ++i) c.fill(12 + i * 56, h - 40, 52 + i * 56, h - 8, 0x3d7bd9 + 0x090503 * i);
  // Windows: frame, gradient title bar, toolbar, text body, sidebar.
  for (int win = 0; win < 4; ++win) {
    const std::uint32_t hw = hash3(static_cast<std::uint32_t>(win), 1U, seed);
    const int x0 = 40 + win * (w / 5) + static_cast<int>(hw % 80U), y0 = 40 + win * 90;
    const int x1 = std::min(w - 20, x0 + w / 2), y1 = std::min(h - 70, y0 + h * 3 / 5);
    c.fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 0x101418);
    c.fill(x0, y0, x1, y1, 0xf6f7f9);
    for (int y = y0; y < y0 + 34; ++y) {
      const int t = (y - y0) * 40 / 34;
      c.fill(x0, y, x1, y + 1, static_cast<std::uint32_t>((0x30 + t) << 16 | (0x60 + t) << 8 | (0xb0 + t)));
    }
    text_line(c, x0 + 12, y0 + 12, x0 + 300, 0xffffff, 0x4070c0, seed + 1000 + static_cast<std::uint32_t>(win));
    c.fill(x0, y0 + 34, x1, y0 + 70, 0xe4e7eb);
    for (int b = 0; b < 10; ++b) c.fill(x0 + 8 + b * 40, y0 + 40, x0 + 38 + b * 40, y0 + 64, 0xc8ced6);
    c.fill(x0, y0 + 70, x0 + 220, y1, 0xeceff3);
    for (int line = 0; y0 + 80 + line * 22 < y1 - 12; ++line) {
      text_line(c, x0 + 12, y0 + 80 + line * 22, x0 + 200, 0x30343a, 0xeceff3,
                seed + static_cast<std::uint32_t>(win * 1000 + line));
      text_line(c, x0 + 240, y0 + 80 + line * 22, x1 - 20 - static_cast<int>(hash3(line, 2U, seed) % 300U),
                0x202124, 0xf6f7f9, seed + static_cast<std::uint32_t>(win * 1000 + line + 500));
    }
  }
  // A photo thumbnail in the last window (640 x 420 at full size).
  const int tx = w / 2, ty = h / 3, tw = w / 6, th = h * 7 / 36;
  const PhotoNoise noise(tw, th, seed + 77);
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) photo_pixel(x, y, tw, th, seed + 77, noise, &c.p[(std::size_t(ty + y) * std::size_t(w) + tx + x) * 3]);
  }
  return std::move(c.p);
}

// ---- PNG output -----------------------------------------------------------------

bool write_png(const std::string& path, const Pixels& px, int w, int h, int channels) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  spng_set_png_file(ctx.get(), f);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx.get(), &ihdr);
  const int rc = spng_encode_image(ctx.get(), px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  ctx.reset();
  const bool closed = std::fclose(f) == 0;
  if (rc != 0) std::fprintf(stderr, "%s: %s\n", path.c_str(), spng_strerror(rc));
  return rc == 0 && closed;
}

}  // namespace

int main(int argc, char** argv) {
  const int divisor = argc == 3 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || argc > 3 || divisor < 1 || divisor > 64) {
    std::fprintf(stderr, "usage: %s <folder> [divisor 1..64]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const auto side = [divisor](int full) { return full / divisor; };
  bool ok = true;
  ok = write_png(dir + "/photo.png", make_photo(side(4000), side(3000), 1), side(4000), side(3000), 3) && ok;
  ok = write_png(dir + "/alpha.png", make_alpha(side(6000), side(4000), 2), side(6000), side(4000), 4) && ok;
  ok = write_png(dir + "/screen.png", make_screen(side(3840), side(2160), 3), side(3840), side(2160), 3) && ok;
  return ok ? 0 : 1;
}
