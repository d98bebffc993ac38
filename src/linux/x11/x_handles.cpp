/*
 * Catches X errors in nested traps, where the innermost one keeps the first error reported to it
 * until it is destroyed.
 */
#include "linux/x11/x_handles.h"

namespace spirelle::x11 {

Error_Trap* Error_Trap::innermost_ = nullptr;

Error_Trap::Error_Trap(Display* display)
    : display_(display), outer_(innermost_), outer_handler_(nullptr) {
    XSync(display_, False); // earlier requests' errors belong to the outer trap
    innermost_ = this;
    outer_handler_ = XSetErrorHandler(handler);
}

Error_Trap::~Error_Trap() {
    // Errors still on their way must arrive while this trap is innermost, so the sync precedes
    // restoring the outer handler.
    XSync(display_, False);
    XSetErrorHandler(outer_handler_);
    innermost_ = outer_;
}

int Error_Trap::synced_error() {
    XSync(display_, False);
    return first_.error_code;
}

int Error_Trap::handler(Display*, XErrorEvent* event) {
    if (innermost_ && innermost_->first_.error_code == 0) innermost_->first_ = *event;
    return 0;
}

} // namespace spirelle::x11
