// ini_oracle: applies a table of INI cases both to the system's profile
// functions (GetPrivateProfileStringA / WritePrivateProfileStringA, in the
// ANSI code page 932) and to Spirelle's own Ini_Read / Ini_Write, each on its
// own copy of the same starting file, and prints both results in hex so that
// a test can compare them byte for byte.
//
// Usage: ini_oracle.exe SCRIPT WORKDIR
// SCRIPT holds one command a line; every text field is hex of code page 932
// bytes, "." for the empty text:
//   case NAME           starts a case (NAME is plain ASCII)
//   file HEX|-          the starting file ("-": no file)
//   read SEC KEY        one read
//   write SEC KEY VAL   one write
//   end                 prints both files' bytes
// Output, one line each:
//   case NAME
//   read N system HEX ours HEX
//   write N system 0|1 ours 0|1
//   file system HEX|- ours HEX|-
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/win_text.h"
#include "seams/codepage.h"
#include "seams/files.h"
#include "settings/ini.h"

namespace {

std::string hex(const std::string& bytes) {
    if (bytes.empty()) return ".";
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    if (text == ".") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// The ANSI path of a file that the test created with an ASCII name.
std::string ansi(const std::wstring& path) {
    const int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

void put_file(const std::wstring& path, const std::optional<std::string>& bytes) {
    DeleteFileW(path.c_str());
    if (!bytes) return;
    std::ofstream(path.c_str(), std::ios::binary) << *bytes;
}

std::string file_hex(const std::wstring& path) {
    const auto bytes = spirelle::files::read_all(spirelle::win32::narrow(path));
    return bytes ? hex(*bytes) : "-";
}

// Ours works in UTF-8; what cannot be decoded cannot be passed, and reads
// and writes with such a text count as failed.
std::optional<std::string> utf8(const std::string& cp932) {
    return spirelle::codepage::cp932_to_utf8(cp932);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: ini_oracle SCRIPT WORKDIR\n", stderr);
        return 2;
    }
    std::ifstream script(argv[1], std::ios::binary);
    const std::wstring work = argv[2];
    std::string line;
    int case_no = 0, op = 0;
    std::wstring system_file, our_file;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "case") {
            std::string name;
            in >> name;
            ++case_no;
            op = 0;
            // Fresh names for every case: the system may keep files it has
            // read in a cache of its own.
            system_file = work + L"\\system" + std::to_wstring(case_no) + L".ini";
            our_file = work + L"\\ours" + std::to_wstring(case_no) + L".ini";
            std::printf("case %s\n", name.c_str());
        } else if (cmd == "file") {
            std::string h;
            in >> h;
            const std::optional<std::string> bytes =
                h == "-" ? std::nullopt : std::optional<std::string>(unhex(h));
            put_file(system_file, bytes);
            put_file(our_file, bytes);
        } else if (cmd == "read") {
            std::string s, k;
            in >> s >> k;
            s = unhex(s);
            k = unhex(k);
            char buffer[256] = {};
            GetPrivateProfileStringA(s.c_str(), k.c_str(), "", buffer, sizeof buffer,
                                     ansi(system_file).c_str());
            const auto us = utf8(s), uk = utf8(k);
            std::string ours = "?";
            if (us && uk) {
                const auto back = spirelle::codepage::utf8_to_cp932(
                    spirelle::Ini_Read(*us, *uk, spirelle::win32::narrow(our_file)));
                ours = back ? hex(*back) : "?";
            }
            std::printf("read %d system %s ours %s\n", ++op, hex(buffer).c_str(), ours.c_str());
        } else if (cmd == "write") {
            std::string s, k, v;
            in >> s >> k >> v;
            s = unhex(s);
            k = unhex(k);
            v = unhex(v);
            const BOOL sys = WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(),
                                                        ansi(system_file).c_str());
            WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                       ansi(system_file).c_str()); // flush
            const auto us = utf8(s), uk = utf8(k), uv = utf8(v);
            const bool ours = us && uk && uv &&
                              spirelle::Ini_Write(*us, *uk, *uv, spirelle::win32::narrow(our_file));
            std::printf("write %d system %d ours %d\n", ++op, sys ? 1 : 0, ours ? 1 : 0);
        } else if (cmd == "end") {
            std::printf("file system %s ours %s\n", file_hex(system_file).c_str(),
                        file_hex(our_file).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
