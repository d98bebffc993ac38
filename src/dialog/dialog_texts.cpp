/*
 * Chooses the dialog's language and font face from values and a predicate the caller supplies, so
 * neither choice queries Windows itself.
 */
#include "dialog/dialog_texts.h"

#include <cctype>
#include <string>

namespace spirelle::dialog {

Language choose_language(std::optional<std::string_view> forced, std::uint16_t ui_language) {
    if (forced) {
        std::string name;
        // The cast keeps a negative char out of tolower, where it would be undefined.
        for (char c : *forced)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "ja") return Language::Japanese;
        if (name == "en") return Language::English;
    }
    // Unrecognised overrides land here too; 0x0411 & 0x3FF gives 0x11, so Japanese.
    return (ui_language & 0x3FF) == Primary_Language_Japanese ? Language::Japanese
                                                              : Language::English;
}

std::optional<std::string_view>
first_installed(std::span<const std::string_view> faces,
                const std::function<bool(std::string_view)>& is_installed) {
    // Stops asking at the first accepted face.
    for (std::string_view face : faces)
        if (is_installed(face)) return face;
    return std::nullopt;
}

} // namespace spirelle::dialog
