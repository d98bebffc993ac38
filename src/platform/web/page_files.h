#pragma once
#include <string>
#include <string_view>

// The files of a page, held in its memory (files_web.cpp): the settings file
// the user opens is put there, and a save writes there before it is handed to
// the browser to download.
namespace spirelle::web {

inline constexpr std::string_view Page_Folder = "/page/";

void put_page_file(const std::string& path, std::string bytes);
void remove_page_file(const std::string& path);

} // namespace spirelle::web
