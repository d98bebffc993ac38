#pragma once

// When input ends the saver, the same for every front end: any button, any
// key the music does not take, and a move of the pointer away from where it
// was first seen on both axes at once. The first move only anchors, so the
// pointer's first report (whatever caused it) never ends the saver, and a
// move along a horizontal or vertical line through the anchor never does.
// Without a switch (the saver started by hand) movement never ends it.
//
// The rule only answers; the front end runs the exit (the Windows saver's
// password, cursor and system state: saver_session.h) and tells the rule when
// it was refused.
namespace spirelle {

// An input as any front end can give it.
struct Saver_Input {
    enum class Kind { Move, Button, Key };
    Kind kind = Kind::Move;
    float x = 0, y = 0;      // a move: the pointer's position, pixels of the picture
    bool music_took = false; // a key the music took for itself (the CD's Left and Right arrows)
};

struct Exit_Rule {
    bool with_switch = true; // false: started without a switch, movement never ends the saver
    bool Mouse_Set = false;  // a move has anchored Mouse_X, Mouse_Y
    float Mouse_X = 0.0f;
    float Mouse_Y = 0.0f;
};

// True when the input asks the saver to end; a first move anchors the rule.
bool asks_to_end(Exit_Rule& rule, const Saver_Input& input);

// The screen's coordinates changed under the pointer (the monitors were laid
// out anew, the primary one perhaps another): the next move anchors afresh.
void reanchor(Exit_Rule& rule);

// The exit that the input asked for was refused (a wrong password): after a
// move, the next move anchors afresh.
void exit_refused(Exit_Rule& rule, const Saver_Input& input);

} // namespace spirelle
