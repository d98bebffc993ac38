#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "seams/mci.h"
#include "seams/sound_player.h"

// The state of the music module: the devices it talks to and its buffers.
// The buffers are real fixed-length buffers: they start as NULs, are never
// cleared, and keep what a device left behind the first NUL from one call to
// the next.
namespace spirelle {

// The music routines run on past a failing step: it is skipped and the
// routine goes on.
template <typename Step> void resume_next(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

struct Sound_Module {
    Sound_Module(Mci_Device& mci_device, Sound_Player& sound_player)
        : mci(mci_device), player(sound_player) {}

    Mci_Device& mci;
    Sound_Player& player;

    std::array<char16_t, 512> Mci_Reply_Buf{};
    std::array<char16_t, 256> Mci_Error_Buf{};
    std::string Mci_Last_Reply;
    // Result code of the last platform call that stores one; not inspected.
    std::int32_t Api_Result = 0;

    // -1 while the CD watch goes on, 0 once it has found the device unusable.
    std::int16_t Cd_Watch_On = 0;
    std::array<char16_t, 256> Cd_Mode_Buf{}; // handed over with capacity 255
    std::array<char16_t, 30> Mp3_Mode_Buf{};
};

} // namespace spirelle
