#include "saver/win32/gdi_surface.h"

#include <new>

namespace spirelle::win32 {

namespace {

// The colour the DC pen has now, so that a run of one colour costs one call.
class Pen_Colour {
  public:
    void use(HDC dc, Colour c) {
        if (!set_ || c != current_) {
            SetDCPenColor(dc, static_cast<COLORREF>(c & 0x00FFFFFFu));
            current_ = c;
            set_ = true;
        }
    }
    // Another user of the DC may have changed its pen.
    void forget() { set_ = false; }

  private:
    Colour current_ = 0;
    bool set_ = false;
};

void outline(HDC dc, int dx, int dy, float x, float y, float r) {
    const Pixel_Box b = circle_box(x, y, r);
    if (b.empty()) return;
    Ellipse(dc, b.left + dx, b.top + dy, b.right + dx, b.bottom + dy);
}

class Window_Target final : public Gdi_Target, private Surface {
  public:
    Window_Target(HDC dc, Field_Place place)
        : dc_(dc), place_(place),
          clip_(CreateRectRgn(place.x, place.y, place.x + place.width, place.y + place.height)),
          pen_(dc, GetStockObject(DC_PEN)), brush_(dc, GetStockObject(NULL_BRUSH)) {
        if (!clip_) throw std::bad_alloc();
        SetROP2(dc, R2_COPYPEN);
    }
    ~Window_Target() override { SelectClipRgn(dc_, nullptr); }
    Window_Target(const Window_Target&) = delete;
    Window_Target& operator=(const Window_Target&) = delete;
    // The field's circles must not spill onto the other monitors. The fields
    // share the window's DC, so each takes its clip (and its pen colour) anew
    // when its frame starts.
    Surface& surface() override {
        SelectClipRgn(dc_, clip_.get());
        colour_.forget();
        return *this;
    }
    void present() override { GdiFlush(); }
    // Nothing is kept: a damaged part goes back to the background (the
    // window's erase does that) and later frames draw over it.
    void repaint(HDC) override {}

  private:
    void circle(float x, float y, float r, Colour c) override {
        colour_.use(dc_, c);
        outline(dc_, place_.x, place_.y, x, y, r);
    }

    HDC dc_;
    Field_Place place_;
    Region clip_;
    Select_Object pen_;
    Select_Object brush_;
    Pen_Colour colour_;
};

class Bitmap_Target final : public Memory_DC_Target, private Surface {
  public:
    Bitmap_Target(HDC window_dc, Field_Place place, Memory_DC dc, Bitmap bitmap)
        : Memory_DC_Target(place, dc.get()), window_dc_(window_dc), dc_(std::move(dc)),
          bitmap_(std::move(bitmap)), select_bitmap_(dc_.get(), bitmap_.get()),
          pen_(dc_.get(), GetStockObject(DC_PEN)), brush_(dc_.get(), GetStockObject(NULL_BRUSH)) {
        SetROP2(dc_.get(), R2_COPYPEN);
    }
    void fill(Colour background) {
        Brush b(CreateSolidBrush(static_cast<COLORREF>(background & 0x00FFFFFFu)));
        RECT all{0, 0, place_.width, place_.height};
        FillRect(dc_.get(), &all, b.get());
    }
    Surface& surface() override { return *this; }
    void present() override { repaint(window_dc_); }

  private:
    void circle(float x, float y, float r, Colour c) override {
        colour_.use(dc_.get(), c);
        outline(dc_.get(), 0, 0, x, y, r);
    }

    HDC window_dc_;
    // Declared in the order of making; the selections are undone first.
    Memory_DC dc_;
    Bitmap bitmap_;
    Select_Object select_bitmap_;
    Select_Object pen_;
    Select_Object brush_;
    Pen_Colour colour_;
};

} // namespace

Bitmap field_bitmap(HDC window_dc, int width, int height, void** bits_out) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap b(CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bits_out) *bits_out = bits;
    return b;
}

std::optional<Field_Dib> make_field_dib(HDC window_dc, Field_Place place) {
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    Field_Dib dib;
    dib.dc.reset(CreateCompatibleDC(window_dc));
    if (!dib.dc) return std::nullopt;
    dib.bitmap = field_bitmap(window_dc, place.width, place.height, &dib.bits);
    if (!dib.bitmap || !dib.bits) return std::nullopt;
    return dib;
}

std::unique_ptr<Gdi_Target> make_gdi_target(Draw_Way way, HDC window_dc, Field_Place place,
                                            Colour background) {
    if (way == Draw_Way::Window) return std::make_unique<Window_Target>(window_dc, place);
    if (way == Draw_Way::Raster) return nullptr; // raster_surface.h
    auto dib = make_field_dib(window_dc, place);
    if (!dib) return nullptr;
    auto s = std::make_unique<Bitmap_Target>(window_dc, place, std::move(dib->dc),
                                             std::move(dib->bitmap));
    s->fill(background);
    return s;
}

} // namespace spirelle::win32
