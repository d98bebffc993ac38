// A write into any file: when Ini_Write reports success, the written key reads
// back as written (blanks at either end aside: reads drop them) and every
// other key of every section reads as before; when it reports failure, the
// file is left byte for byte as it was.
//
// Input: section, key and value (each ended by a backslash and one more byte),
// then the file's bytes; no bytes at all stand for a missing file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "settings/ini.h"

using namespace spirelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(64);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(255); // a read holds 255 bytes
    const std::string file = in.ConsumeRemainingBytesAsString();

    const fuzz::Scratch& scratch = fuzz::Scratch::get();
    const std::string path = scratch.file("Spirelle.ini");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!file.empty()) scratch.put("Spirelle.ini", file);

    fuzz::Names names = fuzz::names_in(file, 8);
    names.sections.push_back("");
    names.sections.push_back(section);
    names.keys.push_back(key);
    std::map<std::pair<std::string, std::string>, std::string> before;
    for (const auto& s : names.sections)
        for (const auto& k : names.keys)
            before[{s, k}] = Ini_Read(s, k, path);

    const std::string what = "write " + fuzz::shown(section) + " " + fuzz::shown(key) + " = " +
                             fuzz::shown(value) + " into " + fuzz::shown(file);
    if (!Ini_Write(section, key, value, path)) {
        const bool kept =
            file.empty() ? !std::filesystem::exists(path, ec) : fuzz::Scratch::read(path) == file;
        fuzz::check(kept, "a write that fails leaves the file as it was", what);
        return 0;
    }
    const std::string now = fuzz::Scratch::read(path);
    const std::string written = Ini_Read(section, key, path);
    fuzz::check(written == fuzz::trim_blanks(value), "the written key reads back as written",
                what + "\n  reads " + fuzz::shown(written) + " from " + fuzz::shown(now));
    for (const auto& [name, old] : before) {
        const auto& [s, k] = name;
        if (fuzz::same_name(s, section) && fuzz::same_name(k, key)) continue;
        const std::string after = Ini_Read(s, k, path);
        fuzz::check(after == old, "every other key reads as before",
                    what + "\n  " + fuzz::shown(s) + " " + fuzz::shown(k) + " read " +
                        fuzz::shown(old) + ", now " + fuzz::shown(after) + " from " +
                        fuzz::shown(now));
    }
    return 0;
}
