/*
 * Reduces one rendered frame to the dragons in view and how well each stands out. A pass over the
 * id image adds pixels to a body and a head blob per dragon; a second pass, over each dragon's
 * surroundings, compares luminances. Blobs hold coordinate sums until finish() turns them into
 * middles, so finish() runs once, after the last add(). Contrast and pixel count then decide what
 * is noticed, and the crosshair's surroundings are searched last.
 */
#include "frontend/playtest/perception.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "frontend/playtest/person_figures.hpp"
#include "frontend/render/math.hpp"
#include "frontend/render/overlay_geometry.hpp"

namespace frontend::person {
namespace {

// Relative luminance of an sRGB pixel (IEC 61966-2-1 decoding, Rec. 709 weights).
double luminance(const uint8_t* p) {
  auto lin = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

void add(Blob& b, int x, int y) {
  // The default box has maxima of -1 and minima of 0, so the first pixel must set it; otherwise
  // the minima would stay at 0.
  if (b.pixels == 0) {
    b.minX = b.maxX = x;
    b.minY = b.maxY = y;
  }
  ++b.pixels;
  b.x += x;
  b.y += y;
  b.minX = std::min(b.minX, x);
  b.maxX = std::max(b.maxX, x);
  b.minY = std::min(b.minY, y);
  b.maxY = std::max(b.maxY, y);
}

void finish(Blob& b) {
  if (b.pixels == 0) return;
  // The half moves from pixel index to pixel centre: columns 10 and 11 sum to 21 and give 11.0,
  // the edge between them.
  b.x = b.x / b.pixels + 0.5;
  b.y = b.y / b.pixels + 0.5;
}

bool isDragonPart(PixelPart p) {
  return p == PixelPart::Body || p == PixelPart::Head || p == PixelPart::Wing || p == PixelPart::Leg;
}

}  // namespace

double arcminPerPixel(int windowWidth) {
  const double pixelCm = kScreenWidthCm / std::max(1, windowWidth);
  return std::atan(pixelCm / kViewingDistanceCm) * 180.0 / M_PI * 60.0;
}

double thresholdContrast(double areaArcmin2) {
  if (areaArcmin2 <= 0) return 1e9;
  // Ten pixels on a 1280-wide window are about 56 arcmin^2, which needs 2.5 * (0.5 / 56 + 0.0034),
  // about 0.031.
  return kFieldFactor * (kRiccoConstant / areaArcmin2 + kLargeTargetContrast);
}

bool noticeable(double contrast, int pixels, int windowWidth) {
  const double px = arcminPerPixel(windowWidth);
  return pixels > 0 && contrast >= thresholdContrast(pixels * px * px);
}

const SeenDragon* Percept::find(int instance) const {
  for (const SeenDragon& d : dragons)
    if (d.instance == instance) return &d;
  return nullptr;
}

double Percept::degreesPerPixel() const { return camera.fovY / std::max(1, height); }

Percept perceive(const RenderFrame& frame, const IdImage& ids, const Image& colour, bool zoomed) {
  Percept p;
  p.time = frame.time;
  p.camera = frame.camera;
  p.width = ids.width;
  p.height = ids.height;
  p.zoomed = zoomed;
  const int w = ids.width, h = ids.height;
  // An empty picture yields a percept without dragons, before anything is read from the images.
  if (w <= 0 || h <= 0) return p;
  const ScopeCircle lens = scopeCircle(w, h);
  auto visible = [&](int x, int y) {
    if (!zoomed) return true;
    const double dx = x + 0.5 - lens.cx, dy = y + 0.5 - lens.cy;
    return dx * dx + dy * dy <= static_cast<double>(lens.radius) * lens.radius;
  };
  auto isDragon = [&](int instance) {
    return instance >= 0 && instance < static_cast<int>(frame.instances.size()) &&
           frame.instances[static_cast<size_t>(instance)].kind == MeshKind::Dragon;
  };
  std::map<int, size_t> slot;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int id = ids.instanceAt(x, y);
      const PixelPart part = ids.partAt(x, y);
      if (!isDragon(id) || !isDragonPart(part) || !visible(x, y)) continue;
      // slot keeps indices, as push_back may move the elements; size() is read before the push and
      // so names the new one.
      auto [it, fresh] = slot.try_emplace(id, p.dragons.size());
      if (fresh) {
        SeenDragon d;
        d.instance = id;
        d.dead = frame.instances[static_cast<size_t>(id)].dragon.dead;
        p.dragons.push_back(d);
      }
      SeenDragon& d = p.dragons[it->second];
      add(d.body, x, y);
      if (part == PixelPart::Head) add(d.head, x, y);
    }
  const bool haveColour = colour.width == w && colour.height == h;
  for (SeenDragon& d : p.dragons) {
    // Contrast: the dragon's mean luminance against that of the pixels round it
    // (its box grown by two pixels, less its own pixels).
    double contrast = 1.0;
    if (haveColour) {
      double in = 0, out = 0;
      int nIn = 0, nOut = 0;
      const int x0 = std::max(0, d.body.minX - 2), x1 = std::min(w - 1, d.body.maxX + 2);
      const int y0 = std::max(0, d.body.minY - 2), y1 = std::min(h - 1, d.body.maxY + 2);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          if (!visible(x, y)) continue;
          const double l = luminance(colour.pixel(x, y));
          // Another dragon's pixels fall to the surround, like the background.
          if (ids.instanceAt(x, y) == d.instance && isDragonPart(ids.partAt(x, y))) {
            in += l;
            ++nIn;
          } else {
            out += l;
            ++nOut;
          }
        }
      if (nIn && nOut) {
        in /= nIn;
        out /= nOut;
        // The floor keeps a black surround from dividing by zero. With either side empty the
        // contrast stays at 1.
        contrast = std::fabs(in - out) / std::max(out, 1e-4);
      }
    }
    d.contrast = contrast;
    finish(d.body);
    finish(d.head);
    d.noticed = noticeable(contrast, d.body.pixels, w);
    // The head borrows the whole dragon's contrast; only its own pixel count sets it apart.
    d.headNoticed = noticeable(contrast, d.head.pixels, w);
  }
  const int cx = w / 2, cy = h / 2;
  // A dead dragon is reported here too, so callers must check its dead flag.
  p.crosshairInstance =
      isDragon(ids.instanceAt(cx, cy)) && isDragonPart(ids.partAt(cx, cy)) ? ids.instanceAt(cx, cy) : -1;
  p.crosshairPart = p.crosshairInstance >= 0 ? ids.partAt(cx, cy) : PixelPart::None;
  // A second dragon near the line: the nearest pixel of another living dragon.
  const int box = std::max(4, h / 40);
  int best = -1;
  for (int y = std::max(0, cy - box); y <= std::min(h - 1, cy + box); ++y)
    for (int x = std::max(0, cx - box); x <= std::min(w - 1, cx + box); ++x) {
      const int id = ids.instanceAt(x, y);
      if (!isDragon(id) || id == p.crosshairInstance || !isDragonPart(ids.partAt(x, y))) continue;
      if (frame.instances[static_cast<size_t>(id)].dragon.dead) continue;
      // The larger axis offset is the distance: 3 across and 5 down counts as 5, matching the
      // square search box.
      const int d = std::max(std::abs(x - cx), std::abs(y - cy));
      if (best < 0 || d < best) best = d;
    }
  p.secondDragonPixels = best;
  return p;
}

}  // namespace frontend::person
