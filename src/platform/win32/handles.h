#pragma once
#include <windows.h>

#include <type_traits>
#include <utility>

// RAII owners for Win32 and GDI handles: each frees its handle exactly once.
namespace spirelle::win32 {

// The value of "no handle": 0 for most, INVALID_HANDLE_VALUE for a file
// (which is no constant, hence a function).
template <typename H> constexpr H no_handle() { return H{}; }
inline HANDLE no_file() { return INVALID_HANDLE_VALUE; }

template <typename H, auto Free, auto Null = no_handle<H>> class Unique_Handle {
  public:
    Unique_Handle() = default;
    explicit Unique_Handle(H h) : h_(h) {}
    ~Unique_Handle() { close(); }
    Unique_Handle(Unique_Handle&& o) noexcept : h_(std::exchange(o.h_, Null())) {}
    Unique_Handle& operator=(Unique_Handle&& o) noexcept {
        if (this != &o) {
            close();
            h_ = std::exchange(o.h_, Null());
        }
        return *this;
    }
    Unique_Handle(const Unique_Handle&) = delete;
    Unique_Handle& operator=(const Unique_Handle&) = delete;

    H get() const { return h_; }
    explicit operator bool() const { return h_ != Null(); }
    void reset(H h = Null()) {
        close();
        h_ = h;
    }
    H release() { return std::exchange(h_, Null()); }
    // Frees the handle now; false when the system says that failed (a file's
    // last writes may be lost).
    bool close() {
        const H h = std::exchange(h_, Null());
        if (h == Null()) return true;
        if constexpr (std::is_void_v<decltype(Free(h))>) {
            Free(h);
            return true;
        } else {
            return Free(h) != 0;
        }
    }

  private:
    H h_ = Null();
};

// Named functions, not lambdas: each lambda is a type of its own in every
// translation unit, so owners built on them could not cross file boundaries.
template <typename H> void delete_gdi_object(H h) { DeleteObject(h); }
inline void delete_dc(HDC h) { DeleteDC(h); }
inline void free_module(HMODULE h) { FreeLibrary(h); }
inline void close_handle(HANDLE h) { CloseHandle(h); }
inline BOOL close_file(HANDLE h) { return CloseHandle(h); }
inline void destroy_icon(HICON h) { DestroyIcon(h); }

using Pen = Unique_Handle<HPEN, delete_gdi_object<HPEN>>;
using Brush = Unique_Handle<HBRUSH, delete_gdi_object<HBRUSH>>;
using Bitmap = Unique_Handle<HBITMAP, delete_gdi_object<HBITMAP>>;
using Font = Unique_Handle<HFONT, delete_gdi_object<HFONT>>;
using Region = Unique_Handle<HRGN, delete_gdi_object<HRGN>>;
using Memory_DC = Unique_Handle<HDC, delete_dc>;
using Module = Unique_Handle<HMODULE, free_module>;
using Icon = Unique_Handle<HICON, destroy_icon>;
// A file from CreateFileW.
using File = Unique_Handle<HANDLE, close_file, no_file>;

// A DC borrowed with GetDC, given back with ReleaseDC.
class Window_DC {
  public:
    explicit Window_DC(HWND w) : w_(w), dc_(GetDC(w)) {}
    ~Window_DC() {
        if (dc_) ReleaseDC(w_, dc_);
    }
    Window_DC(const Window_DC&) = delete;
    Window_DC& operator=(const Window_DC&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND w_;
    HDC dc_;
};

// Selects an object into a DC for the scope and puts the old one back.
class Select_Object {
  public:
    Select_Object(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
    ~Select_Object() {
        if (old_) SelectObject(dc_, old_);
    }
    Select_Object(const Select_Object&) = delete;
    Select_Object& operator=(const Select_Object&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace spirelle::win32
