#pragma once
#include "seams/surface.h"

// Where a saver run's frames go: the surface a field draws its circles on, and
// how a finished frame reaches the screen. One per drawing way of a front end
// (the Win32 window, its memory bitmap, the rasteriser's bitmap; the Linux
// program's image), plain ones for the tool and the benchmark, and a null
// target for the tests (tests/fakes/null_target.h).
//
// A field draws in its own coordinates, (0, 0) its top-left corner. A target
// that shows the field somewhere inside a larger window adds that origin
// itself. Several fields on one picture (one a monitor, say) each get a target
// of their own over their part of it: a Raster over a view of that part of the
// memory draws there with no offset at all, and each target copies its own
// changed box. One field over several pictures (one an output) draws on each
// through a Raster at the output's origin in the field (saver/geometry.h's
// output_parts, Raster::set_origin, Split_Surface).
namespace spirelle {

class Frame_Target {
  public:
    virtual ~Frame_Target() = default;

    // Where the circles of the next frame are drawn.
    virtual Surface& surface() = 0;
    // The frame is complete: show what it changed.
    virtual void present() = 0;
    // True while the last presentation is still being read from the picture
    // (a copy the display server makes later): no circle may be drawn on it
    // until then.
    virtual bool busy() const { return false; }
};

// A target that only keeps what is drawn on its surface: the tool's picture, a
// benchmark's.
class Kept_Target final : public Frame_Target {
  public:
    explicit Kept_Target(Surface& surface) : surface_(surface) {}
    Surface& surface() override { return surface_; }
    void present() override {}

  private:
    Surface& surface_;
};

} // namespace spirelle
