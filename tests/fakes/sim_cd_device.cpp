/*
 * Answers MCI command strings as a CD drive would, with time moved on by the test and not by a
 * real clock. send splits a command into words, execute checks the drive and open state and picks
 * the verb, and status and play do the longer work; the text as sent and its result code then go
 * into calls. Positions and lengths are held in milliseconds from the start of the disc, and the
 * chosen time format matters only where text is read or written. An accepted open must come before
 * the other commands.
 */
#include "fakes/sim_cd_device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace spirelle::fakes {

namespace {

// A frame lasts 13 1/3 ms, and the whole-number divisions round down both ways: frame 1 is read as
// 13 ms.
constexpr std::int64_t Frames_Per_Second = 75;

// Lower-casing here is what lets execute compare keywords without regard to case. Runs of blanks
// count as one, and a blank command gives no words at all.
std::vector<std::string> split_words(std::string_view command) {
    std::vector<std::string> words;
    std::istringstream in{std::string(command)};
    for (std::string w; in >> w;) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(w.begin(), w.end(), w.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        words.push_back(w);
    }
    return words;
}

// Takes digits only, so a sign or a blank is refused. On failure out may hold a partial number:
// "12x" leaves 12 there.
bool parse_uint(const std::string& s, std::int64_t& out) {
    // Nine digits at most keeps a value within an int, and within 64 bits once minutes are turned
    // into milliseconds.
    if (s.empty() || s.size() > 9) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Keeps empty parts, so "1::2" gives three and an empty text gives one; parse_uint then refuses
// the empty ones.
std::vector<std::string> split_colons(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == ':') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Pads to two digits but never cuts: 100 minutes come out as "100".
std::string two_digits(std::int64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
    return buf;
}

const std::map<std::uint32_t, std::u16string>& descriptions() {
    static const std::map<std::uint32_t, std::u16string> texts = {
        {mci_error::Unrecognized_Keyword,
         u"The driver cannot recognize the specified command parameter."},
        {mci_error::Unrecognized_Command, u"The driver cannot recognize the specified command."},
        {mci_error::Invalid_Device_Name,
         u"The specified device is not open or is not recognized by MCI."},
        {mci_error::Device_Open,
         u"The device name is already being used as an alias by this application."},
        {mci_error::Param_Overflow,
         u"The output string was too large to fit in the return buffer."},
        {mci_error::Bad_Integer, u"The specified integer is invalid for this command."},
        {mci_error::Missing_Parameter, u"The specified command requires a parameter."},
        {mci_error::Device_Not_Ready, u"The device is not ready."},
        {mci_error::Out_Of_Range,
         u"The specified parameter is out of range for the specified command."},
        {mci_error::Bad_Time_Format, u"The specified time format is invalid."},
    };
    return texts;
}

// Writes text and its NUL; what lies behind stays as it was.
bool write_reply(const std::u16string& text, char16_t* buffer, std::size_t capacity) {
    // The NUL needs room too: "stopped" takes a capacity of 8. A text that doesn't fit leaves the
    // buffer untouched.
    if (text.size() + 1 > capacity) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return true;
}

// Widens char by char, which is right only for ASCII; the answers are digits, colons and plain
// English words.
std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

} // namespace

Sim_Cd_Device::Sim_Cd_Device(std::vector<int> track_seconds) {
    for (int s : track_seconds)
        track_ms_.push_back(static_cast<std::int64_t>(s) * 1000);
}

// Adds up the tracks before this one. With tracks of 10 and 20 seconds, track 2 starts at 10000
// and track 3, one past the last, gives 30000, the disc's end. Numbers below 1 give 0.
std::int64_t Sim_Cd_Device::track_start_ms(int track) const {
    std::int64_t start = 0;
    for (int i = 1; i < track && i <= static_cast<int>(track_ms_.size()); ++i)
        start += track_ms_[i - 1];
    return start;
}

std::int64_t Sim_Cd_Device::disc_end_ms() const {
    return track_start_ms(static_cast<int>(track_ms_.size()) + 1);
}

// A position on a boundary belongs to the track that starts there. At the end of the disc no track
// matches, so the last one is reported; a disc without tracks gives 0.
int Sim_Cd_Device::current_track() const {
    const int count = static_cast<int>(track_ms_.size());
    for (int t = 1; t <= count; ++t)
        if (pos_ms_ < track_start_ms(t + 1)) return t;
    return count;
}

// Time passes only while playing. A step past the end is cut back to it, so the position never
// overshoots the play range.
void Sim_Cd_Device::advance_ms(std::int64_t ms) {
    if (!playing_) return;
    pos_ms_ += ms;
    if (pos_ms_ >= play_end_ms_) {
        pos_ms_ = play_end_ms_;
        playing_ = false;
    }
}

std::vector<Sim_Cd_Device::Call> Sim_Cd_Device::plays() const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.command.rfind("play", 0) == 0) out.push_back(c);
    return out;
}

std::string Sim_Cd_Device::format_position(std::int64_t ms) const {
    switch (format_) {
    case Format::Milliseconds:
        return std::to_string(ms);
    case Format::Msf: {
        // 61500 ms is 4612 whole frames, which is 1 minute, 1 second and 37 frames: "01:01:37".
        const std::int64_t frames = ms * Frames_Per_Second / 1000;
        return two_digits(frames / (60 * Frames_Per_Second)) + ":" +
               two_digits(frames / Frames_Per_Second % 60) + ":" +
               two_digits(frames % Frames_Per_Second);
    }
    case Format::Tmsf:
    default: {
        int track = 1;
        const int count = static_cast<int>(track_ms_.size());
        // Stops at the last track, so the disc's end counts as time within it. With tracks of 10
        // and 20 seconds, 12000 ms becomes "02:00:02:00".
        while (track < count && ms >= track_start_ms(track + 1))
            ++track;
        const std::int64_t frames = (ms - track_start_ms(track)) * Frames_Per_Second / 1000;
        return two_digits(track) + ":" + two_digits(frames / (60 * Frames_Per_Second)) + ":" +
               two_digits(frames / Frames_Per_Second % 60) + ":" +
               two_digits(frames % Frames_Per_Second);
    }
    }
}

// Reads text in the current format. The disc's end itself is accepted, so that a play can run up
// to it. ms may have been written even when the result is false.
bool Sim_Cd_Device::parse_position(const std::string& text, std::int64_t& ms) const {
    if (format_ == Format::Milliseconds) return parse_uint(text, ms) && ms <= disc_end_ms();
    const std::vector<std::string> parts = split_colons(text);
    std::vector<std::int64_t> v;
    for (const std::string& p : parts) {
        std::int64_t n = 0;
        if (!parse_uint(p, n)) return false;
        v.push_back(n);
    }
    if (format_ == Format::Tmsf) {
        if (v.empty() || v.size() > 4) return false;
        // Fields left off at the end count as zero: "2" is the start of track 2, and "2:0:5" is
        // five seconds into it.
        v.resize(4, 0);
        const int count = static_cast<int>(track_ms_.size());
        // The track must be checked before its start is looked up, as track_start_ms accepts any
        // number. Minutes have no limit here; the disc's end bounds them below.
        if (v[0] < 1 || v[0] > count || v[2] > 59 || v[3] >= Frames_Per_Second) return false;
        ms = track_start_ms(static_cast<int>(v[0])) + (v[1] * 60 + v[2]) * 1000 +
             v[3] * 1000 / Frames_Per_Second;
    } else {
        if (v.empty() || v.size() > 3) return false;
        v.resize(3, 0);
        if (v[1] > 59 || v[2] >= Frames_Per_Second) return false;
        ms = (v[0] * 60 + v[1]) * 1000 + v[2] * 1000 / Frames_Per_Second;
    }
    return ms <= disc_end_ms();
}

std::uint32_t Sim_Cd_Device::send(std::string_view command, char16_t* reply, std::size_t capacity) {
    std::string answer;
    std::uint32_t code = execute(split_words(command), answer);
    // A null or zero-sized reply drops the answer without an error. On failure the buffer isn't
    // touched.
    if (code == 0 && reply != nullptr && capacity > 0 &&
        !write_reply(ascii16(answer), reply, capacity))
        code = mci_error::Param_Overflow;
    // Logged last so that the code includes an overflowing reply; refused commands are logged as
    // well.
    calls.push_back({std::string(command), code});
    return code;
}

// An unknown code and a buffer too small for its text both give false.
bool Sim_Cd_Device::error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) {
    if (!describes_errors || buffer == nullptr) return false;
    const auto it = descriptions().find(code);
    return it != descriptions().end() && write_reply(it->second, buffer, capacity);
}

// The order of the checks decides which error wins: an unknown verb sent to a closed device
// reports the device name, not the verb.
std::uint32_t Sim_Cd_Device::execute(const std::vector<std::string>& words, std::string& answer) {
    if (words.empty()) return mci_error::Unrecognized_Command;
    const std::string& verb = words[0];
    if (words.size() < 2) return mci_error::Missing_Parameter;
    if (words[1] != "cdaudio") return mci_error::Invalid_Device_Name;
    if (verb == "open") {
        // Only a missing drive stops an open; with no disc or an open tray it succeeds, and later
        // commands report the device as not ready.
        if (drive == Drive::No_Drive) return mci_error::Invalid_Device_Name;
        if (open_) return mci_error::Device_Open;
        if (words.size() > 2) return mci_error::Unrecognized_Keyword;
        open_ = true;
        // Each open starts in MSF again, whatever format was set before a close.
        format_ = Format::Msf;
        return 0;
    }
    if (!open_ || drive == Drive::No_Drive) return mci_error::Invalid_Device_Name;
    if (verb == "close") {
        if (words.size() > 2) return mci_error::Unrecognized_Keyword;
        // The position is kept, so a play after reopening goes on from there unless it names a
        // start.
        open_ = false;
        playing_ = false;
        return 0;
    }
    if (verb == "set") {
        if (words.size() != 5 || words[2] != "time" || words[3] != "format")
            return mci_error::Unrecognized_Keyword;
        if (words[4] == "tmsf")
            format_ = Format::Tmsf;
        else if (words[4] == "msf")
            format_ = Format::Msf;
        else if (words[4] == "milliseconds" || words[4] == "ms")
            format_ = Format::Milliseconds;
        else
            return mci_error::Bad_Time_Format;
        return 0;
    }
    if (verb == "status") return status(words, answer);
    if (verb == "play") return play(words);
    if (verb == "stop") {
        if (words.size() > 2) return mci_error::Unrecognized_Keyword;
        if (!disc_ready()) return mci_error::Device_Not_Ready;
        playing_ = false;
        return 0;
    }
    return mci_error::Unrecognized_Command;
}

std::uint32_t Sim_Cd_Device::status(const std::vector<std::string>& words, std::string& answer) {
    // Safe to skip two words because execute has already refused shorter commands.
    const std::vector<std::string> item(words.begin() + 2, words.end());
    if (item.empty()) return mci_error::Missing_Parameter;
    if (item == std::vector<std::string>{"mode"}) {
        // Mode is the one status that answers without a disc. The drive state is tested before
        // playing_, which stays true if the test changes drive during play.
        answer = drive == Drive::No_Disc     ? "not ready"
                 : drive == Drive::Tray_Open ? "open"
                 : playing_                  ? "playing"
                                             : "stopped";
        return 0;
    }
    if (item == std::vector<std::string>{"current", "track"}) {
        if (!disc_ready()) return mci_error::Device_Not_Ready;
        answer = std::to_string(current_track());
        return 0;
    }
    if (item == std::vector<std::string>{"number", "of", "tracks"}) {
        if (!disc_ready()) return mci_error::Device_Not_Ready;
        answer = std::to_string(track_ms_.size());
        return 0;
    }
    if (item[0] == "position") {
        if (!disc_ready()) return mci_error::Device_Not_Ready;
        if (item.size() == 1) {
            answer = format_position(pos_ms_);
            return 0;
        }
        if (item.size() != 3 || item[1] != "track") return mci_error::Unrecognized_Keyword;
        std::int64_t track = 0;
        if (!parse_uint(item[2], track)) return mci_error::Bad_Integer;
        // Compared in 64 bits before the number is narrowed to int.
        if (track < 1 || track > static_cast<std::int64_t>(track_ms_.size()))
            return mci_error::Out_Of_Range;
        answer = format_position(track_start_ms(static_cast<int>(track)));
        return 0;
    }
    return mci_error::Unrecognized_Keyword;
}

std::uint32_t Sim_Cd_Device::play(const std::vector<std::string>& words) {
    // Without "from" play goes on from the current position, and without "to" it runs to the
    // disc's end.
    std::int64_t from = pos_ms_;
    std::int64_t to = disc_end_ms();
    // Options come in pairs after the verb and device, in either order; if one is repeated, the
    // last wins.
    for (std::size_t i = 2; i < words.size(); i += 2) {
        if (words[i] != "from" && words[i] != "to") return mci_error::Unrecognized_Keyword;
        if (i + 1 >= words.size()) return mci_error::Missing_Parameter;
        std::int64_t ms = 0;
        if (!disc_ready()) return mci_error::Device_Not_Ready;
        if (!parse_position(words[i + 1], ms)) return mci_error::Out_Of_Range;
        (words[i] == "from" ? from : to) = ms;
    }
    // A bare play never enters the loop, so the disc has to be checked here too.
    if (!disc_ready()) return mci_error::Device_Not_Ready;
    if (to < from) return mci_error::Out_Of_Range;
    // State changes only after every check has passed, so a refused play leaves a running one
    // alone.
    pos_ms_ = from;
    play_end_ms_ = to;
    // An empty range is accepted and moves the position, but nothing plays.
    playing_ = from < to;
    return 0;
}

} // namespace spirelle::fakes
