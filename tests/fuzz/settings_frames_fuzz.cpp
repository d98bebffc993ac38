// Any settings file through the whole path of the saver: Load_Settings, the
// set-up of the ring field and a few frames drawn into a small picture. The
// sanitizers watch the arithmetic; the checks hold what the record and the
// frame loop promise whatever the file says. (The corpus names /proc/self/exe
// as a music file that exists on every machine.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/random.h"
#include "fuzz_support.h"
#include "saver/raster.h"
#include "saver/ring_field.h"
#include "settings/settings.h"

namespace {

using namespace spirelle;

constexpr std::int16_t Width = 40, Height = 30;
constexpr int Frames = 3;

// Hands every circle on to the picture and counts them.
class Counting_Surface : public Surface {
  public:
    explicit Counting_Surface(Raster& raster) : raster_(raster) {}
    void circle(float x, float y, float r, Colour colour) override {
        ++circles;
        raster_.circle(x, y, r, colour);
    }
    std::size_t circles = 0;

  private:
    Raster& raster_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch::get().put(
        "Spirelle.ini", std::string_view(reinterpret_cast<const char*>(data), size));

    const Settings s = Load_Settings({path, ""});
    fuzz::check(s.Frame_Rate >= 0 && s.Frame_Rate <= 1000, "the frame rate is 0 to 1000");
    fuzz::check(s.BGM_Kind != 2 || !s.BGM_File.empty(), "music from a file names the file");

    Ring_Field field = set_up_ring_field(s, Width, Height);
    const std::size_t rings = s.Tube_Count > 0 ? static_cast<std::size_t>(s.Tube_Count) : 0;
    fuzz::check(static_cast<std::size_t>(field.tube_count()) == rings,
                "the field has Tube_Count rings");
    Raster picture(Width, Height);
    picture.fill(static_cast<Colour>(s.Ring_Color[2]) & 0x00FFFFFFu);
    Counting_Surface surface(picture);
    Random random;
    for (int frame = 1; frame <= Frames; ++frame) {
        draw_frame(field, random, surface);
        twirl_step(field, s.Twirl_Auto);
        fuzz::check(surface.circles == rings * static_cast<std::size_t>(frame),
                    "each frame draws one circle a ring");
    }
    return 0;
}
