#pragma once
#include <memory>

// Owners of Wayland proxies: each destroys its object with the request the
// protocol gives for it (wl_surface_destroy, xdg_toplevel_destroy, ...).
namespace spirelle::wayland {

template <typename T, void (*Destroy)(T*)> struct Proxy_Deleter {
    void operator()(T* proxy) const {
        if (proxy) Destroy(proxy);
    }
};

template <typename T, void (*Destroy)(T*)>
using Proxy = std::unique_ptr<T, Proxy_Deleter<T, Destroy>>;

} // namespace spirelle::wayland
