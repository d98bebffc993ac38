// spirelle: the ring field on Linux. The driver (linux/driver.h) runs it over
// the back ends this build has (CMake's SPIRELLE_<NAME> switches), in their
// order of preference: the first one listed draws when nothing asks for
// another (linux/back_end.h, step 2).
#include <memory>
#include <string>
#include <vector>

#include "linux/driver.h"
#if SPIRELLE_WITH_X11
#include "linux/x11/x11_back_end.h"
#endif
#if SPIRELLE_WITH_WAYLAND
#include "linux/wayland/wayland_back_end.h"
#endif

int main(int argc, char** argv) {
    using namespace spirelle;
    std::vector<std::unique_ptr<Back_End>> built;
#if SPIRELLE_WITH_X11
    built.push_back(x11::make_x11_back_end());
#endif
#if SPIRELLE_WITH_WAYLAND
    built.push_back(wayland::make_wayland_back_end());
#endif
    std::vector<Back_End*> back_ends;
    for (const auto& b : built)
        back_ends.push_back(b.get());
    return run_linux_program(std::vector<std::string>(argv + 1, argv + argc), back_ends);
}
