#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "seams/mci.h"

// A simulated CD audio drive behind the MCI seam: a disc of tracks of set
// lengths, a clock the test advances, and the failures of a real drive with
// no disc, an open tray, or no drive at all. It answers the command strings
// of the device "cdaudio": open, close, set ... time format tmsf|msf|
// milliseconds, status ... current track | number of tracks | mode |
// position [track N], play [from P] [to P], stop.
namespace spirelle::fakes {

namespace mci_error {
inline constexpr std::uint32_t Unrecognized_Keyword = 259;
inline constexpr std::uint32_t Unrecognized_Command = 261;
inline constexpr std::uint32_t Invalid_Device_Name = 263;
inline constexpr std::uint32_t Device_Open = 265;
inline constexpr std::uint32_t Param_Overflow = 268;
inline constexpr std::uint32_t Bad_Integer = 270;
inline constexpr std::uint32_t Missing_Parameter = 273;
inline constexpr std::uint32_t Device_Not_Ready = 276;
inline constexpr std::uint32_t Out_Of_Range = 282;
inline constexpr std::uint32_t Bad_Time_Format = 293;
} // namespace mci_error

class Sim_Cd_Device final : public Mci_Device {
  public:
    enum class Drive { Ready, No_Disc, Tray_Open, No_Drive };

    // Track lengths in seconds.
    explicit Sim_Cd_Device(std::vector<int> track_seconds);

    Drive drive = Drive::Ready;
    // When false, error_text describes no code.
    bool describes_errors = true;

    // Moves the clock on; a playing disc stops at the end of its play range.
    void advance_ms(std::int64_t ms);

    bool is_open() const { return open_; }
    bool is_playing() const { return playing_; }
    int current_track() const; // 1-based
    std::int64_t position_ms() const { return pos_ms_; }
    std::int64_t track_start_ms(int track) const;

    // Every command received, and each one's result code.
    struct Call {
        std::string command;
        std::uint32_t code;
    };
    std::vector<Call> calls;
    // The play commands received (accepted or not).
    std::vector<Call> plays() const;

    std::uint32_t send(std::string_view command, char16_t* reply, std::size_t capacity) override;
    bool error_text(std::uint32_t code, char16_t* buffer, std::size_t capacity) override;

  private:
    enum class Format { Msf, Tmsf, Milliseconds };

    std::uint32_t execute(const std::vector<std::string>& words, std::string& answer);
    std::uint32_t status(const std::vector<std::string>& words, std::string& answer);
    std::uint32_t play(const std::vector<std::string>& words);
    bool disc_ready() const { return drive == Drive::Ready; }
    std::int64_t disc_end_ms() const;
    std::string format_position(std::int64_t ms) const;
    bool parse_position(const std::string& text, std::int64_t& ms) const;

    std::vector<std::int64_t> track_ms_;
    bool open_ = false;
    Format format_ = Format::Msf;
    bool playing_ = false;
    std::int64_t pos_ms_ = 0;
    std::int64_t play_end_ms_ = 0;
};

} // namespace spirelle::fakes
