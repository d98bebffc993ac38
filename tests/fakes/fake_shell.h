/*
 * Replaces the shell in tests: an address to be opened is only noted with its owner, and nothing
 * is launched.
 */
#pragma once
#include <string>
#include <vector>

#include "seams/shell.h"

namespace spirelle::fakes {

// Records each open as "<owner>:<address>".
class Fake_Shell : public Shell {
  public:
    std::vector<std::string> opened;
    void open(Window_Handle owner, std::string_view address) override {
        opened.push_back(std::to_string(owner) + ":" + std::string(address));
    }
};

} // namespace spirelle::fakes
