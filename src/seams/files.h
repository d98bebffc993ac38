#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Whole-file access for the core. Paths are UTF-8; on Windows they reach the
// W functions of the file API.
namespace spirelle::files {

// The largest file read_all reads. A settings file holds a few hundred bytes;
// anything larger than this is no settings file and is not held in memory.
inline constexpr std::size_t Max_Read_Size = std::size_t{64} << 20;

// The file's bytes, or nullopt when it cannot be opened for reading, is no
// regular file (a folder, a FIFO, a device) or is larger than Max_Read_Size.
// Never waits on a FIFO or a device.
std::optional<std::string> read_all(const std::string& path);

// Why read_all gives nothing for the path, in a few words ("a folder", "not a
// regular file", "larger than 64 MB", or the system's reason), or nullopt
// when it can read the file.
std::optional<std::string> unreadable_reason(const std::string& path);

// True when the path names a regular file that can be opened for reading,
// whatever its size. Never waits on a FIFO or a device.
bool can_open_for_reading(const std::string& path);

// True when anything (file or folder) stands at the path, readable or not.
bool exists(const std::string& path);

// Replaces the file atomically: the bytes go to a new temporary file beside
// it, under a name drawn from the system's generator of unpredictable
// numbers and created only where nothing stands yet, which is then renamed
// over it. False when any step fails (a read-only file included, as on
// Windows); the old file is then left as it was, byte for byte, and the
// temporary file is gone.
bool write_atomic(const std::string& path, const std::string& bytes);

// Creates the folder and its missing parents; true when it exists afterwards.
bool make_dirs(const std::string& path);

// An exclusive hold, among processes (on Windows, those of the session), on
// the updates of the files of one folder (a read, a change and a replace),
// let go when the object goes. Empty when the folder offers no hold (it cannot be opened);
// a replace there fails anyway.
class Update_Lock {
  public:
    Update_Lock() = default;
    explicit Update_Lock(std::intptr_t handle) : handle_(handle) {}
    ~Update_Lock();
    Update_Lock(Update_Lock&& o) noexcept : handle_(o.handle_) { o.handle_ = No_Handle; }
    Update_Lock& operator=(Update_Lock&&) = delete;
    Update_Lock(const Update_Lock&) = delete;
    Update_Lock& operator=(const Update_Lock&) = delete;

  private:
    static constexpr std::intptr_t No_Handle = -1;
    std::intptr_t handle_ = No_Handle; // a descriptor or a handle of the platform
};

// Waits up to wait for the hold on the updates of the file at path (and of
// its folder's other files); nullopt when another process kept it that long.
std::optional<Update_Lock> lock_updates(const std::string& path, std::chrono::milliseconds wait);

// The system's calls that write_atomic is made of, one object per platform;
// write_atomic (settings/atomic_write.cpp) puts them in order, so that a
// test can put in calls that fail.
class Replace_Calls {
  public:
    enum class Made {
        Done,        // created, every byte written and flushed, closed
        Name_Taken,  // something already stands at the path
        Not_Created, // any other reason the file could not be made
        Not_Written, // made, but the bytes could not all be written and flushed
    };

    virtual ~Replace_Calls() = default;
    // False when a file stands at the path that may not be written.
    virtual bool may_replace(const std::string& path) = 0;
    // Fills out from the system's generator; false when it cannot.
    virtual bool random_bytes(std::span<unsigned char> out) = 0;
    // Creates the file, which must not exist yet, with the bytes.
    virtual Made create_new(const std::string& path, const std::string& bytes) = 0;
    // Renames from over to in one step, replacing to.
    virtual bool rename_over(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // Waits before a rename is tried again.
    virtual void pause(std::chrono::milliseconds how_long) = 0;
};

// The platform's own calls.
Replace_Calls& system_replace_calls();

// How a replace ended. The old file stands as it was unless it is Done.
enum class Replaced {
    Done,
    Not_Writable, // the folder, or the file, may not be written: nothing was made
    Failed,       // anything else: no room for the bytes, the file held by others
};

// write_atomic over the given calls, and why it failed. A rename that fails
// (on Windows, while another process replaces or holds the file) is tried
// again a few times before the replace fails.
Replaced replace_file(Replace_Calls& calls, const std::string& path, const std::string& bytes);
Replaced replace_file(const std::string& path, const std::string& bytes);

// write_atomic over the given calls.
bool write_atomic(Replace_Calls& calls, const std::string& path, const std::string& bytes);

} // namespace spirelle::files
