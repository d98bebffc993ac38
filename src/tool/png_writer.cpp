/*
 * Checks the picture's size against its pixel bytes, then has libpng's simplified API write the
 * file.
 */
#include "tool/png_writer.h"

#include <png.h>

namespace spirelle::tool {

namespace {

// png_image owns libpng's state between begin and finish; this frees it on
// every path out.
struct Png_Image {
    png_image image{};
    Png_Image() { image.version = PNG_IMAGE_VERSION; }
    ~Png_Image() { png_image_free(&image); }
    // A copy would share libpng's state, and both destructors would free it.
    Png_Image(const Png_Image&) = delete;
    Png_Image& operator=(const Png_Image&) = delete;
};

} // namespace

std::string write_png(const std::string& path, std::int32_t width, std::int32_t height,
                      const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0) return "a picture needs a width and a height";
    // Widened before multiplying, so the product is not formed in 32 bits; a 2 x 2 picture needs
    // 12 bytes.
    if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return "the picture's pixels do not match its size";
    Png_Image png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    png.image.format = PNG_FORMAT_RGB;
    // The zero stride tells libpng the rows are packed without padding; a zero result means
    // failure, with the reason in message.
    if (png_image_write_to_file(&png.image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0)
        return std::string("cannot write ") + path + ": " + png.image.message;
    return {};
}

} // namespace spirelle::tool
