#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/win32/handles.h"
#include "seams/frame_target.h"

// The saver window's frame targets, in three ways:
//  - Window: every outline goes straight onto the window's DC;
//  - Bitmap: outlines go into a memory bitmap the size of the field, and each
//    frame's present() copies it onto the window in one block transfer;
//  - Raster: outlines are set by the software rasteriser (saver/raster.h,
//    the same pixels as GDI's) straight into a DIB section's bits, and
//    present() copies the box the frame changed onto the window.
// GDI outlines are Ellipse() over circle_box() with the DC pen (one pixel,
// solid, copy mode) and the null brush: the pen's colour is changed, no GDI
// object is made per circle. The field's origin inside the window is added
// here, so the field draws in its own coordinates.
namespace spirelle::win32 {

enum class Draw_Way { Window, Bitmap, Raster };

class Gdi_Target : public Frame_Target {
  public:
    // Paints the field's part of a damaged window (WM_PAINT), onto dc.
    virtual void repaint(HDC dc) = 0;
    // Puts the field's picture at another place in the window (the monitors
    // changed). False when the target keeps no picture of its own: a new one
    // is made instead.
    virtual bool move_to(int, int) { return false; }
};

struct Field_Place {
    int x = 0, y = 0;          // the field's top-left inside the window's client area
    int width = 0, height = 0; // the field's size in pixels
};

// A target that keeps its picture in a memory DC: a damaged window gets the
// picture again, and a move only changes where it goes.
class Memory_DC_Target : public Gdi_Target {
  public:
    void repaint(HDC dc) final {
        BitBlt(dc, place_.x, place_.y, place_.width, place_.height, picture_, 0, 0, SRCCOPY);
    }
    bool move_to(int x, int y) final {
        place_.x = x;
        place_.y = y;
        return true;
    }

  protected:
    // picture: the memory DC, which the derived target owns.
    Memory_DC_Target(Field_Place place, HDC picture) : place_(place), picture_(picture) {}

    Field_Place place_;

  private:
    HDC picture_;
};

// window_dc must stay valid for the surface's life (a class or own DC of the
// window). Returns nullptr when the memory bitmap cannot be made, and for
// the Raster way (raster_surface.h makes that one).
std::unique_ptr<Gdi_Target> make_gdi_target(Draw_Way way, HDC window_dc, Field_Place place,
                                            Colour background);

// A top-down 32-bit bitmap; *bits (when given) receives its pixels.
Bitmap field_bitmap(HDC window_dc, int width, int height, void** bits = nullptr);

// A memory DC and a top-down 32-bit bitmap of the field's size, for a surface that
// draws off the screen; nullopt when either cannot be made.
struct Field_Dib {
    Memory_DC dc;
    Bitmap bitmap;
    void* bits = nullptr;
};
std::optional<Field_Dib> make_field_dib(HDC window_dc, Field_Place place);

} // namespace spirelle::win32
