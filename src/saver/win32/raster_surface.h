#pragma once
#include <windows.h>

#include <memory>

#include "saver/win32/gdi_surface.h"

namespace spirelle::win32 {

// The Raster way: the software rasteriser draws into the bitmap that is shown, and
// each frame the box it changed is copied to the window.
// nullptr when the bitmap cannot be made; std::bad_alloc when the target cannot
// (the saver's choice of way, saver/surface_choice.h, takes either as "the next way").
std::unique_ptr<Gdi_Target> make_raster_target(HDC window_dc, Field_Place place, Colour background);

} // namespace spirelle::win32
