#pragma once

// Whether the saver draws, given what the system tells of its display: a
// display that the system has turned off (its own timeout, often while the
// saver runs) gets no frames at all, and the saver does not wake for them;
// when it comes on again, or the machine wakes from sleep, the whole picture
// is shown again, since the panel may have lost it. A change of the monitors
// lays the fields out anew, whatever the display's state.
namespace spirelle {

enum class Display_Event {
    Off,              // the console display went off
    On,               // it is on
    Dimmed,           // it is on, dimmed: still seen, so still drawn
    Woke,             // the machine woke from sleep (the outputs may have been listed anew)
    Monitors_Changed, // the monitors, their resolution or their scale changed
};

struct Display_Response {
    bool draw = true;        // frames are drawn and presented (false: paused, no wake for frames)
    bool full_frame = false; // the whole picture is copied to the screen again, now
    bool enumerate = false;  // the monitors are listed again and the fields laid out anew
};

class Display_Watch {
  public:
    // The state the system reports first (on registration) is taken like any
    // other: a report of the state already known asks for nothing.
    Display_Response on(Display_Event event);
    bool drawing() const { return !off_; }

  private:
    bool off_ = false;
};

} // namespace spirelle
