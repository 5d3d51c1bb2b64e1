#include "update/installerfile.h"

#include <QDebug>

#include <cerrno>
#include <spawn.h>

extern char **environ;

std::unique_ptr<QFile> InstallerFile::openDenyingChanges(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open the downloaded installer" << path << file->errorString();
        return nullptr;
    }
    return file;
}

bool InstallerFile::start(const QString &path, QString *reason)
{
    // posix_spawn reports why exec failed, which QProcess::startDetached
    // keeps to itself. Its own session, so that the installer outlives the
    // wizard that closes next.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray program = QFile::encodeName(path);
    char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.constData(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        *reason = qt_error_string(error);
        return false;
    }
    return true;
}
