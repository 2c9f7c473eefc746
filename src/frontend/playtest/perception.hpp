#pragma once
// What the person sees in one frame: from the id render (which dragon and which of its
// parts covers each pixel) and the picture itself (for contrast), the dragons in view,
// each with its pixel count, middle, head, Weber contrast against its surround, and
// whether it is noticed (Blackwell's threshold of contrast x area, person_figures.hpp).
// Through the scope only the lens is seen. The crosshair is the picture's centre.
//
//   arcminPerPixel(width)          the visual angle of one window pixel at the desk
//   thresholdContrast(arcmin2)     Blackwell: the contrast a target of that area needs
//   perceive(...)                  the percept of one frame
#include <cstdint>
#include <vector>

#include "frontend/render/id_render.hpp"
#include "frontend/render/image.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend::person {

double arcminPerPixel(int windowWidth);
double thresholdContrast(double areaArcmin2);  // with the field factor
// A target of `pixels` window pixels at Weber contrast `contrast` is noticed.
bool noticeable(double contrast, int pixels, int windowWidth);

struct Blob {
  int pixels = 0;
  double x = 0, y = 0;  // middle, pixels
  int minX = 0, minY = 0, maxX = -1, maxY = -1;
  double narrowest() const { return std::min(maxX - minX + 1, maxY - minY + 1); }  // pixels
};

struct SeenDragon {
  int instance = -1;  // index into the frame's instances
  bool dead = false;  // limp wings and dark colours: it is falling
  Blob body;          // every part
  Blob head;
  double contrast = 0;       // Weber: |L - Lsurround| / Lsurround
  bool noticed = false;      // the whole dragon
  bool headNoticed = false;  // its head alone
};

struct Percept {
  double time = 0;  // the frame's game time
  CameraDesc camera;
  int width = 0, height = 0;
  bool zoomed = false;
  std::vector<SeenDragon> dragons;  // noticed or not; find by instance
  int crosshairInstance = -1;       // the dragon under the crosshair, -1 none
  PixelPart crosshairPart = PixelPart::None;
  // Pixels from the crosshair to the nearest pixel of a living dragon other than the
  // one under it (-1: none within the search box): a second dragon on the line.
  int secondDragonPixels = -1;
  const SeenDragon* find(int instance) const;
  double degreesPerPixel() const;  // the picture's scale (vertical field of view)
};

// `colour` may be empty (no contrast known: every dragon counts as fully contrasted).
Percept perceive(const RenderFrame& frame, const IdImage& ids, const Image& colour, bool zoomed);

}  // namespace frontend::person
