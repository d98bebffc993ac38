#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "seams/system.h"

namespace spirelle::fakes {

// Records every call in order ("lock:<name>", "find:<title>", "cursor:0",
// "spi:97:4294967295", "pwd_change:<handle>", "pwd_verify:<handle>") and answers from its
// fields. Its instance locks are held in `held_locks` (shared by copies, as the system's
// are by processes) until their owners are destroyed.
class Fake_System : public System_Services {
  public:
    std::set<std::string> windows_titled;
    std::set<Window_Handle> live_windows; // windows that can hold a child
    std::shared_ptr<std::set<std::string>> held_locks = std::make_shared<std::set<std::string>>();
    bool locks_unavailable = false; // the system has no such locks at all
    int cursor_count = 0;
    Version_Info version_info{1, Platform_Win32_NT};
    std::vector<std::optional<bool>> password_answers; // consumed in order
    std::vector<std::string> calls;
    std::vector<std::string> fronted; // the titles bring_to_front found, in order

    bool window_exists(std::string_view title) override {
        calls.push_back("find:" + std::string(title));
        return windows_titled.count(std::string(title)) > 0;
    }
    bool can_host_child(Window_Handle h) override { return live_windows.count(h) > 0; }
    std::unique_ptr<Instance_Lock> take_instance_lock(std::string_view name) override {
        calls.push_back("lock:" + std::string(name));
        if (locks_unavailable) return std::make_unique<Instance_Lock>();
        if (!held_locks->insert(std::string(name)).second) return nullptr;
        return std::make_unique<Held>(held_locks, std::string(name));
    }
    bool bring_to_front(std::string_view title) override {
        if (windows_titled.count(std::string(title)) == 0) return false;
        fronted.emplace_back(title);
        return true;
    }
    int show_cursor(bool show) override {
        cursor_count += show ? 1 : -1;
        calls.push_back(std::string("cursor:") + (show ? "1" : "0"));
        return cursor_count;
    }
    void system_parameters(unsigned action, std::uint32_t param) override {
        calls.push_back("spi:" + std::to_string(action) + ":" + std::to_string(param));
    }
    Version_Info version() override { return version_info; }
    void change_password(Window_Handle owner) override {
        calls.push_back("pwd_change:" + std::to_string(owner));
    }
    std::optional<bool> verify_password(Window_Handle owner) override {
        calls.push_back("pwd_verify:" + std::to_string(owner));
        if (password_answers.empty()) return true;
        auto a = password_answers.front();
        password_answers.erase(password_answers.begin());
        return a;
    }

  private:
    struct Held : Instance_Lock {
        Held(std::shared_ptr<std::set<std::string>> locks, std::string name)
            : locks(std::move(locks)), name(std::move(name)) {}
        ~Held() override { locks->erase(name); }
        std::shared_ptr<std::set<std::string>> locks;
        std::string name;
    };
};

} // namespace spirelle::fakes
