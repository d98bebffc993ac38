#pragma once
#include <optional>
#include <string>

// Whole-file access for the core. Paths are UTF-8; on Windows they reach the
// W functions of the file API.
namespace spirelle::files {

// The file's bytes, or nullopt when it cannot be opened for reading.
std::optional<std::string> read_all(const std::string& path);

// True when the file can be opened for reading (and is a file).
bool can_open_for_reading(const std::string& path);

// True when anything (file or folder) stands at the path, readable or not.
bool exists(const std::string& path);

// Replaces the file atomically: the bytes go to a temporary file beside it,
// which is then renamed over it. False when any step fails (a read-only file
// included, as on Windows); the old file is then left as it was.
bool write_atomic(const std::string& path, const std::string& bytes);

// Creates the folder and its missing parents; true when it exists afterwards.
bool make_dirs(const std::string& path);

} // namespace spirelle::files
