#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "seams/mci.h"

// A scripted MCI device: answers each command through `respond` and records
// every call with the capacity it was given. A reply is written (with its
// NUL, nothing behind it touched) only on success and only when it fits.
namespace spirelle::fakes {

class Fake_Mci final : public Mci_Device {
  public:
    struct Answer {
        std::uint32_t code = 0;
        std::u16string reply;
    };
    struct Call {
        std::string command;
        std::size_t capacity;
    };

    std::function<Answer(const std::string&)> respond = [](const std::string&) { return Answer{}; };
    std::map<std::uint32_t, std::u16string> error_texts;
    std::vector<Call> calls;

    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.command);
        return out;
    }

    std::uint32_t send(std::string_view command, char16_t* reply, std::size_t capacity) override {
        calls.push_back({std::string(command), capacity});
        const Answer a = respond(std::string(command));
        if (a.code == 0 && reply != nullptr && a.reply.size() + 1 <= capacity) {
            std::copy(a.reply.begin(), a.reply.end(), reply);
            reply[a.reply.size()] = u'\0';
        }
        return a.code;
    }

    bool error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) override {
        const auto it = error_texts.find(code);
        if (it == error_texts.end() || it->second.size() + 1 > capacity) return false;
        std::copy(it->second.begin(), it->second.end(), buffer);
        buffer[it->second.size()] = u'\0';
        return true;
    }
};

// Thrown by a scripted answer to stand for a platform call that fails itself.
struct Platform_Failure : std::runtime_error {
    Platform_Failure() : std::runtime_error("platform call failed") {}
};

} // namespace spirelle::fakes
