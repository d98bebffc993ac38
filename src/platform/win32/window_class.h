#pragma once
#include <windows.h>

#include <utility>

// The one way a window reaches its C++ object: the object passes itself as
// the last argument of CreateWindowEx, the class's procedure keeps it in
// GWLP_USERDATA and hands every later message to its handle member.
namespace spirelle::win32 {

// Messages that come before WM_NCCREATE find no object yet and get the
// default handling.
template <typename Owner> LRESULT CALLBACK owner_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(
            w, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    return owner ? owner->handle(w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// A window class registered for the scope of its owner. Its windows must be
// gone before it is: the system keeps a class that still has windows.
class Registered_Class {
  public:
    Registered_Class() = default;
    explicit Registered_Class(WNDCLASSEXW wc) {
        wc.cbSize = sizeof(wc);
        if (RegisterClassExW(&wc)) {
            instance_ = wc.hInstance;
            name_ = wc.lpszClassName;
        }
    }
    ~Registered_Class() { unregister(); }
    Registered_Class(Registered_Class&& o) noexcept
        : instance_(std::exchange(o.instance_, nullptr)), name_(std::exchange(o.name_, nullptr)) {}
    Registered_Class& operator=(Registered_Class&& o) noexcept {
        if (this != &o) {
            unregister();
            instance_ = std::exchange(o.instance_, nullptr);
            name_ = std::exchange(o.name_, nullptr);
        }
        return *this;
    }
    Registered_Class(const Registered_Class&) = delete;
    Registered_Class& operator=(const Registered_Class&) = delete;

  private:
    void unregister() {
        if (name_) UnregisterClassW(name_, instance_);
        name_ = nullptr;
    }

    HINSTANCE instance_ = nullptr;
    const wchar_t* name_ = nullptr; // a class name the caller keeps alive (a literal)
};

// A class whose windows' messages go to Owner::handle(HWND, UINT, WPARAM, LPARAM).
template <typename Owner> Registered_Class owner_class(WNDCLASSEXW wc) {
    wc.lpfnWndProc = owner_proc<Owner>;
    return Registered_Class(wc);
}

} // namespace spirelle::win32
