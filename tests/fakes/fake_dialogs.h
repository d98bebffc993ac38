/*
 * Stands in for the system's dialogs in tests: nothing is shown, and each chooser returns at once
 * with the answer the test stored beforehand. All methods append to one shared call list, so the
 * order across different dialogs can be checked.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seams/dialogs.h"

namespace spirelle::fakes {

// Answers the choosers from its fields and records every call in order
// ("color:<owner>", "file:<owner>", "short:<path>", "message:<text>").
class Fake_Dialogs : public Common_Dialogs {
  public:
    // The answers start out empty and are not used up: the same one is returned on each call until
    // the test changes it.
    std::optional<std::int32_t> color_answer;
    std::optional<std::string> file_answer;
    std::optional<std::string> short_answer;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> message_captions;

    std::optional<std::int32_t> choose_color(Window_Handle owner) override {
        calls.push_back("color:" + std::to_string(owner));
        return color_answer;
    }
    std::optional<std::string> choose_file(Window_Handle owner) override {
        calls.push_back("file:" + std::to_string(owner));
        return file_answer;
    }
    std::optional<std::string> short_path(const std::string& path) override {
        calls.push_back("short:" + path);
        return short_answer;
    }
    void message(Window_Handle, std::string_view text, std::string_view caption) override {
        calls.push_back("message");
        // Text and caption are pushed together, so equal indexes in the two lists belong to the
        // same message.
        messages.emplace_back(text);
        message_captions.emplace_back(caption);
    }
};

} // namespace spirelle::fakes
