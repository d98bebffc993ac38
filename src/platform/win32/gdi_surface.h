#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/win32/handles.h"
#include "seams/surface.h"

// The ring field's drawing surface over GDI, in two ways:
//  - Window: every outline goes straight onto the window's DC;
//  - Bitmap: outlines go into a memory bitmap the size of the field, and each
//    frame's present() copies it onto the window in one block transfer.
// Either way the outline is Ellipse() over circle_box() with the DC pen (one
// pixel, solid, copy mode) and the null brush: the pen's colour is changed,
// no GDI object is made per circle. The field's origin inside the window is
// added here, so the field draws in its own coordinates.
namespace spirelle::win32 {

enum class Draw_Way { Window, Bitmap };

class Gdi_Surface : public Surface {
  public:
    // The frame is complete: show it (Bitmap), or nothing to do (Window).
    virtual void present() = 0;
    // Paints the field's part of a damaged window (WM_PAINT), onto dc.
    virtual void repaint(HDC dc) = 0;
};

struct Field_Place {
    int x = 0, y = 0;          // the field's top-left inside the window's client area
    int width = 0, height = 0; // the field's size in pixels
};

// window_dc must stay valid for the surface's life (a class or own DC of the
// window). Returns nullptr when the memory bitmap cannot be made.
std::unique_ptr<Gdi_Surface> make_gdi_surface(Draw_Way way, HDC window_dc, Field_Place place,
                                              Colour background);

} // namespace spirelle::win32
