#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sound/sound_module.h"

// The MCI command channel: the commands whose reply or failure the CD player
// needs go through here; the others are sent straight to the device.
namespace spirelle {

inline constexpr std::string_view Empty_Command_Message = "コマンド文字列が指定されていません";
inline constexpr std::string_view No_Error_Text_Message = "Error (文字列が取れません)";

// Sends one command with Mci_Reply_Buf (capacity 512). reply gets the reply,
// the error description, or the empty-command message. Returns 0, -1 for an
// empty command (nothing is sent), or the device's error code.
std::int32_t Mci_Send(Sound_Module& m, std::string_view command, std::string& reply);

// The reply text, or "Error:" and the code on failure.
std::string Mci_Query(Sound_Module& m, std::string_view command);

// "play <device>[ from <from>][ to <to>]", positions left out when empty.
std::int32_t Mci_Play(Sound_Module& m, std::string_view device, std::string_view from,
                      std::string_view to);

} // namespace spirelle
