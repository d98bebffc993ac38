/*
 * Sends commands to the MCI device and turns its answers into text. Mci_Query and Mci_Play both go
 * through Mci_Send and share the module's buffers and Mci_Last_Reply, so each call replaces the
 * reply of the one before.
 */
#include "sound/mci_channel.h"

#include "sound/sound_text.h"

namespace spirelle {

std::int32_t Mci_Send(Sound_Module& m, std::string_view command, std::string& reply) {
    if (command.empty()) {
        reply = Empty_Command_Message;
        return -1;
    }
    const auto code = static_cast<std::int32_t>(
        m.mci.send(command, m.Mci_Reply_Buf.data(), m.Mci_Reply_Buf.size()));
    m.Api_Result = code;
    if (code != 0) {
        const bool described = m.mci.error_text(static_cast<std::uint32_t>(code),
                                                m.Mci_Error_Buf.data(), m.Mci_Error_Buf.size());
        reply = described ? sound_text::before_nul(m.Mci_Error_Buf)
                          : std::string(No_Error_Text_Message);
        return code;
    }
    reply = sound_text::before_nul(m.Mci_Reply_Buf);
    return 0;
}

std::string Mci_Query(Sound_Module& m, std::string_view command) {
    const std::int32_t code = Mci_Send(m, command, m.Mci_Last_Reply);
    // Matters for an empty command, where Mci_Send returns -1 without touching Api_Result.
    m.Api_Result = code;
    // A failure comes back as text, not as an exception: code 263 gives "Error:263", and the
    // description stays in Mci_Last_Reply.
    if (code != 0) return "Error:" + std::to_string(code);
    return m.Mci_Last_Reply;
}

std::int32_t Mci_Play(Sound_Module& m, std::string_view device, std::string_view from,
                      std::string_view to) {
    std::string command = "play ";
    command += device;
    // An empty from leaves "play cdaudio"; "04:00:00:00" makes it "play cdaudio from 04:00:00:00".
    if (!from.empty()) {
        command += " from ";
        command += from;
    }
    if (!to.empty()) {
        command += " to ";
        command += to;
    }
    return Mci_Send(m, command, m.Mci_Last_Reply);
}

} // namespace spirelle
