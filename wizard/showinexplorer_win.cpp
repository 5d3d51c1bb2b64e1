#include "wizard/showinexplorer.h"

#include <QDebug>
#include <QDir>
#include <QThread>

// windows.h first: the shell headers rely on its declarations.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// Asks the shell to show the item; runs on a thread of its own.
void selectInShell(const QString &nativePath, bool isFolder)
{
    const bool comInitialised = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_OK;
    HRESULT result = E_FAIL;
    if (PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(wide(nativePath))) {
        if (isFolder) {
            // The folder is passed as its own single item: the full list stands where
            // the shell declares a child.
            PCUITEMID_CHILD items[] = {reinterpret_cast<PCUITEMID_CHILD>(pidl)};
            result = SHOpenFolderAndSelectItems(pidl, 1, items, 0);
        } else {
            // Opens the file's folder with the file selected.
            result = SHOpenFolderAndSelectItems(pidl, 0, NULL, 0);
        }
        ILFree(pidl);
    }
    if (comInitialised)
        CoUninitialize();
    if (FAILED(result))
        qWarning().noquote() << "The shell did not show" << nativePath
                             << QStringLiteral("(0x%1)").arg(ulong(result), 8, 16,
                                                             QLatin1Char('0'));
}

}  // namespace

// The shell call returns only once Explorer has the window open, which takes
// seconds when Explorer is busy or not running; the page showing the report
// must not wait for it, so the call runs on a short-lived thread.
bool showInExplorer(QString path)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    const DWORD attributes = GetFileAttributesW(wide(nativePath));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;

    const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    QThread *worker =
        QThread::create([nativePath, isFolder] { selectInShell(nativePath, isFolder); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return true;
}
