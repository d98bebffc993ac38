#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seams/sound_player.h"

// Records the sound player's calls and answers the short-path query from
// its fields, the way GetShortPathNameW does.
namespace spirelle::fakes {

class Fake_Sound_Player final : public Sound_Player {
  public:
    std::uint32_t wave_devices = 1;
    std::int32_t play_result = 1;
    // The short form to hand back; empty: the call fails (returns 0).
    std::u16string short_form;

    struct Play {
        std::optional<std::string> name;
        std::uint32_t flags = 0;
    };
    std::vector<Play> plays;
    std::vector<std::string> short_path_queries;

    std::uint32_t wave_device_count() override { return wave_devices; }

    std::int32_t play_sound(std::optional<std::string_view> name, std::uint32_t flags) override {
        Play& play = plays.emplace_back();
        if (name) play.name.emplace(*name);
        play.flags = flags;
        return play_result;
    }

    std::uint32_t short_path(std::string_view path, char16_t* buffer,
                             std::size_t capacity) override {
        short_path_queries.emplace_back(path);
        if (short_form.empty()) return 0;
        // Too small: the size it would need, NUL included; nothing written.
        if (short_form.size() + 1 > capacity)
            return static_cast<std::uint32_t>(short_form.size() + 1);
        std::copy(short_form.begin(), short_form.end(), buffer);
        buffer[short_form.size()] = u'\0';
        return static_cast<std::uint32_t>(short_form.size());
    }
};

} // namespace spirelle::fakes
