#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <utility>

namespace spirelle {

// The surface of the first maker, in order of preference, that gives one. A
// maker that gives none, or whose picture or bitmap cannot be had
// (std::bad_alloc), hands on to the next, which may need less memory. way is
// the index of the maker that gave the surface, or the number of makers when
// none did: the saver then shows its background colour alone.
template <typename Ptr> struct Surface_Choice {
    Ptr surface;
    std::size_t way;
};

template <typename Ptr>
Surface_Choice<Ptr> first_surface(std::span<const std::function<Ptr()>> makers) {
    for (std::size_t i = 0; i < makers.size(); ++i) {
        try {
            if (Ptr p = makers[i]()) return {std::move(p), i};
        } catch (const std::bad_alloc&) {
            // Too large for the memory there is: on to the next way.
        }
    }
    return {Ptr{}, makers.size()};
}

} // namespace spirelle
