// Links the registration steps against the Windows registry backend. Built by the
// cross-compile check; running it on Windows registers the folder it is given (or
// the folder it stands in) exactly as the program's start does.

#include "magic_register.h"
#include "registry_win32.h"

#include <cstdio>
#include <exception>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    std::wstring folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        folder.assign(path, length);
        folder.erase(folder.find_last_of(L'\\') + 1);
    }
    try {
        inkveil::TWin32Registry registry;
        inkveil::RegisterComponents(registry, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
