/* A stand-in library for scripts/windows-library-search.sh, built there as
 * visa32.dll and dnssd.dll: a program that loads it runs its DllMain, which
 * appends the library's own full path to C:\loaded-libraries.txt, so the
 * script sees which file of a name the program took. It exports nothing. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    char line[4 * MAX_PATH + 1];
    int size = WideCharToMultiByte(CP_UTF8, 0, path, (int)length, line, 4 * MAX_PATH, NULL, NULL);
    line[size++] = '\n';
    const HANDLE file = CreateFileW(L"C:\\loaded-libraries.txt", FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, (DWORD)size, &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
