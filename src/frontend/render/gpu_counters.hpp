// FrameCounters: what one drawn frame cost the GPU, for --bench-frames.
//
//   begin() / end()   around everything drawn in a frame (scene, UI), on the main
//                     thread with the context current; pairs must not nest. end() waits
//                     for the GPU to count (benchmarks only: they finish each frame anyway)
//   fragments()       fragment-shader invocations of the last ended frame
//   available()       false when the driver lacks GL_ARB_pipeline_statistics_query;
//                     begin/end then do nothing and fragments() is 0
//
// fragments / (width * height) is the frame's overdraw: 1.0 means each pixel was shaded
// once; more means hidden or blended layers were shaded too.
#pragma once

#include <cstdint>

namespace frontend {

class FrameCounters {
public:
    FrameCounters();   // needs a current context
    ~FrameCounters();
    FrameCounters(const FrameCounters&) = delete;
    FrameCounters& operator=(const FrameCounters&) = delete;

    bool available() const { return query_ != 0; }
    void begin();
    void end();
    uint64_t fragments();

private:
    unsigned query_ = 0;
    bool pending_ = false;
    uint64_t last_ = 0;
};

}  // namespace frontend
