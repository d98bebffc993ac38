// Loads every picture resource of the program named on the command line (as a
// data file: nothing of it runs) the way the front end does, and prints what
// Windows made of it, one line each:
//   bitmap <id> <width> <height> <bits> <fnv1a of the 24-bit bottom-up rows>
//   icon <id> <asked size> <width> <height>
//   icon-entry <id> <width> <height> <bits>        (the icon group's directory)
//   cursor <id> <width> <height> <hot x> <hot y>
//   version <name>=<value>                          (StringFileInfo, UTF-8)
//   missing <kind> <id>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../../resources/resource_ids.h"

namespace {

// Keeps the module mapped for as long as the object lives; `wmain` holds it across all the probes,
// whose lookups need the handle. A failed load leaves `handle` null, which the caller must test.
// Copying is deleted because two owners would free the same handle twice.
struct Module {
    HMODULE handle;
    explicit Module(const wchar_t* path)
        : handle(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
};

// Deletes a GDI object at the end of the scope, early returns included. Null is accepted and
// skipped, which matters for icons and cursors that have no colour bitmap.
struct Gdi {
    HGDIOBJ handle;
    explicit Gdi(HANDLE h) : handle(static_cast<HGDIOBJ>(h)) {}
    ~Gdi() {
        if (handle) DeleteObject(handle);
    }
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
};

// `cursor` must match the image type the handle was loaded as, since it selects the destroy call.
struct IconHandle {
    HICON handle;
    bool cursor;
    ~IconHandle() {
        if (handle) cursor ? DestroyCursor(handle) : DestroyIcon(handle);
    }
};

// 32-bit FNV-1a: xor first, then multiply, wrapping modulo 2^32. No bytes at all give the starting
// value 811c9dc5; the single byte 0x61 gives e40c292c.
std::uint32_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

void probe_bitmap(HMODULE module, int id) {
    // LR_CREATEDIBSECTION keeps the resource's own colour depth instead of converting it to the
    // display's, so the depth printed below is the stored one.
    Gdi bitmap(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    if (!bitmap.handle || !GetObjectW(bitmap.handle, sizeof info, &info)) {
        std::printf("missing bitmap %d\n", id);
        return;
    }
    // The rows as a 24-bit BMP file holds them: bottom-up, padded to 4 bytes.
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof want.bmiHeader;
    want.bmiHeader.biWidth = info.bmWidth;
    // A positive height asks GetDIBits for bottom-up rows; a negative one would reverse their
    // order and change the hash.
    want.bmiHeader.biHeight = info.bmHeight;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 24;
    want.bmiHeader.biCompression = BI_RGB;
    // Rounds the row length up to a multiple of 4: a width of 5 takes 15 bytes, and (15 + 3) & ~3
    // is 16.
    const int stride = (info.bmWidth * 3 + 3) & ~3;
    std::vector<unsigned char> rows(static_cast<size_t>(stride) * info.bmHeight);
    HDC screen = GetDC(nullptr);
    const int got = GetDIBits(screen, static_cast<HBITMAP>(bitmap.handle), 0, info.bmHeight,
                              rows.data(), &want, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // The hash is printed as 00000000 unless every row was copied, so a partial read never yields
    // a plausible value.
    std::printf("bitmap %d %ld %ld %d %08x\n", id, info.bmWidth, info.bmHeight, info.bmBitsPixel,
                got == info.bmHeight ? fnv1a(rows) : 0u);
}

void probe_icon(HMODULE module, int id, int size) {
    IconHandle icon{
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)),
        false};
    ICONINFO info{};
    if (!icon.handle || !GetIconInfo(icon.handle, &info)) {
        std::printf("missing icon %d\n", id);
        return;
    }
    // GetIconInfo hands over new bitmaps that the caller must delete, hence the two owners.
    Gdi colour(info.hbmColor);
    Gdi mask(info.hbmMask);
    BITMAP bm{};
    // The size is measured on the bitmap Windows produced, not taken from the request; an icon
    // without colour is measured by its mask.
    GetObjectW(colour.handle ? colour.handle : mask.handle, sizeof bm, &bm);
    std::printf("icon %d %d %ld %ld\n", id, size, bm.bmWidth, bm.bmHeight);
}

// The group directory: a 6-byte header, then 14-byte entries.
void probe_icon_group(HMODULE module, int id) {
    HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes || SizeofResource(module, found) < 6) {
        std::printf("missing icon-group %d\n", id);
        return;
    }
    // The entry count is a little-endian word at offset 4.
    const int count = bytes[4] | (bytes[5] << 8);
    // Checked before any entry is read: 5 entries need 6 + 14 * 5 = 76 bytes.
    if (SizeofResource(module, found) < static_cast<DWORD>(6 + 14 * count)) {
        std::printf("missing icon-group %d\n", id);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = bytes + 6 + 14 * i;
        // Width and height are one byte each, so 256 is stored as 0. The bit depth is the
        // little-endian word at offset 6 of the entry.
        std::printf("icon-entry %d %d %d %d\n", id, e[0] ? e[0] : 256, e[1] ? e[1] : 256,
                    e[6] | (e[7] << 8));
    }
}

void probe_cursor(HMODULE module, int id) {
    // Zero sizes without LR_DEFAULTSIZE load the cursor at its stored size rather than the
    // system's cursor size.
    IconHandle cursor{
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, 0)), true};
    ICONINFO info{};
    if (!cursor.handle || !GetIconInfo(cursor.handle, &info)) {
        std::printf("missing cursor %d\n", id);
        return;
    }
    Gdi colour(info.hbmColor);
    Gdi mask(info.hbmMask);
    BITMAP bm{};
    // The mask is measured because it is present with or without colour; a monochrome 32x32 cursor
    // has a 32x64 mask, halved below.
    GetObjectW(mask.handle, sizeof bm, &bm);
    // Without a colour bitmap the mask holds AND over XOR: twice the height.
    const long height = colour.handle ? bm.bmHeight : bm.bmHeight / 2;
    std::printf("cursor %d %ld %ld %lu %lu\n", id, bm.bmWidth, height, info.xHotspot,
                info.yHotspot);
}

void probe_version(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data())) {
        std::printf("missing version 1\n");
        return;
    }
    for (const wchar_t* name :
         {L"ProductName", L"ProductVersion", L"FileDescription", L"FileVersion"}) {
        // Only this one language and code page pair is queried, so strings stored under another
        // pair are reported as missing.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        // On success `value` points into `block`, so it is not freed and must not outlive it.
        if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value) {
            std::printf("missing version-string 1\n");
            continue;
        }
        char name8[64] = {}, value8[256] = {};
        WideCharToMultiByte(CP_UTF8, 0, name, -1, name8, sizeof name8, nullptr, nullptr);
        WideCharToMultiByte(CP_UTF8, 0, static_cast<const wchar_t*>(value), -1, value8,
                            sizeof value8, nullptr, nullptr);
        std::printf("version %s=%s\n", name8, value8);
    }
}

} // namespace

// Exits with 2 for wrong usage and 1 when the module cannot be loaded. A missing resource still
// ends in 0, so callers must look for the "missing" lines.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_probe PROGRAM\n");
        return 2;
    }
    Module module(argv[1]);
    if (!module.handle) {
        std::printf("missing module\n");
        return 1;
    }
    for (int id : {IDB_TEXTURE, IDB_HEADING_PLATE, IDB_BUTTON_OFF, IDB_BUTTON_ON, IDB_OPTION_ON,
                   IDB_OPTION_OFF, IDB_PREVIEW})
        probe_bitmap(module.handle, id);
    // The directory shows which sizes are stored; the loads after it show what Windows delivers
    // for each size asked.
    probe_icon_group(module.handle, IDI_SPIRELLE);
    for (int size : {16, 24, 32, 48, 256})
        probe_icon(module.handle, IDI_SPIRELLE, size);
    probe_cursor(module.handle, IDC_HAND_POINTER);
    // Takes the path instead of the module handle because the version functions open the file
    // themselves.
    probe_version(argv[1]);
    std::fflush(stdout);
    return 0;
}
