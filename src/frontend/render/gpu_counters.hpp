// FrameCounters: what one drawn frame cost the GPU, for --bench-frames.
//
//   begin() / end()   around everything drawn in a frame (scene, UI), on the main
//                     thread with the context current; pairs must not nest. end() waits
//                     for the GPU to count (benchmarks only: they finish each frame anyway)
//   fragments()       fragment-shader invocations of the last ended frame: every fragment
//                     rasterised, those the depth test then throws away included
//   samples()         samples that passed the depth test and were written (an occlusion
//                     query), the last ended frame's
//   available()       false when the driver lacks GL_ARB_pipeline_statistics_query;
//                     fragments() is then 0 (samples() still counts)
//
// Per screen pixel, fragments say what the rasteriser produced and samples what reached
// the picture: 1.0 samples per pixel means each pixel was written once; more means
// hidden layers drawn before what covers them, or blended layers on top.
#pragma once

#include <cstdint>

namespace frontend {

class FrameCounters {
 public:
  FrameCounters();  // needs a current context
  ~FrameCounters();
  FrameCounters(const FrameCounters&) = delete;
  FrameCounters& operator=(const FrameCounters&) = delete;

  bool available() const { return query_ != 0; }
  void begin();
  void end();
  uint64_t fragments() const { return last_; }
  uint64_t samples() const { return lastSamples_; }

 private:
  unsigned query_ = 0;
  unsigned samplesQuery_ = 0;
  bool pending_ = false;
  uint64_t last_ = 0;
  uint64_t lastSamples_ = 0;
};

}  // namespace frontend
