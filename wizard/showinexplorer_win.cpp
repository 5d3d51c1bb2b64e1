#include "wizard/showinexplorer.h"

#include <QDir>

// windows.h first: the shell headers rely on its declarations.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

bool showInExplorer(QString path)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    const auto *widePath = reinterpret_cast<const wchar_t *>(nativePath.utf16());
    const DWORD attributes = GetFileAttributesW(widePath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;

    const bool comInitialised = CoInitialize(NULL) == S_OK;
    bool shown = false;
    if (PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(widePath)) {
        HRESULT result;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The folder is passed as its own single item: the full list stands where
            // the shell declares a child.
            PCUITEMID_CHILD items[] = {reinterpret_cast<PCUITEMID_CHILD>(pidl)};
            result = SHOpenFolderAndSelectItems(pidl, 1, items, 0);
        } else {
            // Opens the file's folder with the file selected.
            result = SHOpenFolderAndSelectItems(pidl, 0, NULL, 0);
        }
        ILFree(pidl);
        shown = SUCCEEDED(result);
    }
    if (comInitialised)
        CoUninitialize();
    return shown;
}
