#include <map>

#include "platform/web/page_files.h"
#include "seams/files.h"

// A page has no file system: the settings file it opens or saves lives in the
// page's memory, under the paths page_files.h names.
namespace spirelle::files {

namespace {

std::map<std::string, std::string>& store() {
    static std::map<std::string, std::string> files;
    return files;
}

bool in_page(const std::string& path) { return path.starts_with(web::Page_Folder); }

// The page's own memory: every call does what it says, at once.
class Page_Replace_Calls final : public Replace_Calls {
  public:
    bool may_replace(const std::string& path) override { return in_page(path); }
    bool random_bytes(std::span<unsigned char> out) override {
        // The temporary name only has to be free in the page's own memory.
        for (unsigned char& b : out)
            b = static_cast<unsigned char>(++counter_);
        return true;
    }
    Made create_new(const std::string& path, const std::string& bytes) override {
        if (!in_page(path)) return Made::Not_Created;
        return store().emplace(path, bytes).second ? Made::Done : Made::Name_Taken;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        const auto it = store().find(from);
        if (it == store().end() || !in_page(to)) return false;
        store()[to] = std::move(it->second);
        store().erase(from);
        return true;
    }
    void remove(const std::string& path) override { store().erase(path); }
    void pause(std::chrono::milliseconds) override {}

  private:
    unsigned counter_ = 0;
};

} // namespace

std::optional<std::string> read_all(const std::string& path) {
    const auto it = store().find(path);
    if (it == store().end() || it->second.size() > Max_Read_Size) return std::nullopt;
    return it->second;
}

std::optional<std::string> unreadable_reason(const std::string& path) {
    if (!store().contains(path)) return std::string("no such file");
    if (store().at(path).size() > Max_Read_Size) return std::string("larger than 64 MB");
    return std::nullopt;
}

// A music file names a file on the user's own machine, which a page cannot
// see: it counts as there, so that its keys stay as they were read.
bool can_open_for_reading(const std::string& path) {
    return !in_page(path) || store().contains(path);
}

bool exists(const std::string& path) { return store().contains(path); }

Replace_Calls& system_replace_calls() {
    static Page_Replace_Calls calls;
    return calls;
}

Update_Lock::~Update_Lock() = default;

// One page, one thread: nobody else saves at the same time.
std::optional<Update_Lock> lock_updates(const std::string&, std::chrono::milliseconds) {
    return Update_Lock{};
}

bool make_dirs(const std::string& path) { return in_page(path + "/"); }

} // namespace spirelle::files

namespace spirelle::web {

void put_page_file(const std::string& path, std::string bytes) {
    files::store()[path] = std::move(bytes);
}

void remove_page_file(const std::string& path) { files::store().erase(path); }

} // namespace spirelle::web
