#include "saver/exit_rule.h"

namespace spirelle {

bool asks_to_end(Exit_Rule& rule, const Saver_Input& input) {
    switch (input.kind) {
    case Saver_Input::Kind::Button:
        return true;
    case Saver_Input::Kind::Key:
        return !input.music_took;
    case Saver_Input::Kind::Move:
        break;
    }
    if (!rule.with_switch) return false;
    if (!rule.Mouse_Set) {
        rule.Mouse_X = input.x;
        rule.Mouse_Y = input.y;
        rule.Mouse_Set = true;
        return false;
    }
    // The anchor is never moved on: each move is measured from the first one.
    return input.x != rule.Mouse_X && input.y != rule.Mouse_Y;
}

void reanchor(Exit_Rule& rule) { rule.Mouse_Set = false; }

void exit_refused(Exit_Rule& rule, const Saver_Input& input) {
    if (input.kind == Saver_Input::Kind::Move) rule.Mouse_Set = false;
}

} // namespace spirelle
