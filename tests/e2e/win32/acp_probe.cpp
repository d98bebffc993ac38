// Prints the ANSI and OEM code pages the process runs under, one per line, so the
// end-to-end tests can prove that Wine gives Spirelle code page 932.
#include <windows.h>

#include <cstdio>

int wmain() {
    std::printf("%u\n%u\n", GetACP(), GetOEMCP());
    std::fflush(stdout);
    return 0;
}
