#include "update/installerfile.h"

#include <QDebug>
#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

std::unique_ptr<QFile> InstallerFile::openDenyingChanges(const QString &path)
{
    // Sharing read access only: no other handle may write, rename or delete
    // the file while this one is open; the installer's own start reads it.
    const HANDLE handle = CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        qWarning() << "Cannot open the downloaded installer" << path << qt_error_string(-1);
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        qWarning() << "Cannot open the downloaded installer" << path;
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(descriptor);
        qWarning() << "Cannot open the downloaded installer" << path << file->errorString();
        return nullptr;
    }
    return file;
}

bool InstallerFile::start(const QString &path, QString *reason)
{
    // The shell's start raises the administrator prompt that the installer's
    // manifest asks for, and tells why a start failed; no error box of its
    // own, the page shows the reason.
    const QString program = QDir::toNativeSeparators(path);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = reinterpret_cast<const wchar_t *>(program.utf16());
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        *reason = qt_error_string(static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}
