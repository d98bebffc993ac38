#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "seams/files.h"
#include "settings/settings.h"

// Loading a settings file of 50 MB against reading its bytes alone: one file
// of line breaks and one of "x=1" lines, each with the section line in front
// and a real key at the end, which the load must find.
namespace {

using namespace spirelle;

constexpr std::size_t Bulk_Bytes = 50'000'000;

// A folder of its own under the system's temporary folder, gone at exit.
class Bench_Dir {
  public:
    Bench_Dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "spirelle-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Bench_Dir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Bench_Dir(const Bench_Dir&) = delete;
    Bench_Dir& operator=(const Bench_Dir&) = delete;

    std::string write(const std::string& name, std::string_view bulk_line) const {
        const std::string path = (path_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "[Section]\r\n";
        std::string bulk;
        while (bulk.size() + bulk_line.size() <= Bulk_Bytes)
            bulk += bulk_line;
        // ﾁｭｰﾌﾞの数=222 in code page 932.
        out << bulk << "\xC1\xAD\xB0\xCC\xDE\x82\xCC\x90\x94=222\r\n";
        return path;
    }

  private:
    std::filesystem::path path_;
};

const Bench_Dir& bench_dir() {
    static const Bench_Dir dir;
    return dir;
}

const std::string& file_of(std::string_view kind) {
    static const std::string breaks = bench_dir().write("breaks.ini", "\n");
    static const std::string keys = bench_dir().write("keys.ini", "x=1\r\n");
    return kind == "breaks" ? breaks : keys;
}

void BM_SettingsRead(benchmark::State& state, std::string_view kind) {
    const std::string& path = file_of(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(files::read_all(path));
}

void BM_SettingsLoad(benchmark::State& state, std::string_view kind) {
    const std::string& path = file_of(kind);
    for (auto _ : state) {
        const Settings s = Load_Settings({path, {}});
        if (s.Tube_Count != 222) state.SkipWithError("the key at the end was not found");
        benchmark::DoNotOptimize(s);
    }
}

BENCHMARK_CAPTURE(BM_SettingsRead, breaks, "breaks")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SettingsLoad, breaks, "breaks")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SettingsRead, keys, "keys")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SettingsLoad, keys, "keys")->Unit(benchmark::kMillisecond);

} // namespace
