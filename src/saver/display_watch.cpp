#include "saver/display_watch.h"

namespace spirelle {

Display_Response Display_Watch::on(Display_Event event) {
    Display_Response r;
    switch (event) {
    case Display_Event::Off:
        off_ = true;
        break;
    case Display_Event::On:
    case Display_Event::Dimmed:
        r.full_frame = off_;
        off_ = false;
        break;
    case Display_Event::Woke:
        // The display comes back with the machine; the outputs may be new.
        off_ = false;
        r.full_frame = true;
        r.enumerate = true;
        break;
    case Display_Event::Monitors_Changed:
        // The window is laid over the new screen; while the display is off the
        // picture is shown when it comes on, not now.
        r.enumerate = true;
        r.full_frame = !off_;
        break;
    }
    r.draw = !off_;
    return r;
}

} // namespace spirelle
