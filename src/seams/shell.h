#pragma once
#include <string_view>

#include "seams/system.h"

// The shell's "open" of an address with its associated program.
namespace spirelle {

class Shell {
  public:
    virtual ~Shell() = default;
    // Opens the address (UTF-8); the outcome is not reported.
    virtual void open(Window_Handle owner, std::string_view address) = 0;
};

} // namespace spirelle
