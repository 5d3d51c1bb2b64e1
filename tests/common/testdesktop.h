#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

// Points the Desktop, where the wizard writes its reports, at HOME/Desktop
// (created), so that tests running side by side never see each other's
// reports; on Linux the settings go to HOME/.config as well. Returns false
// when the platform's Desktop is elsewhere after all.
// - Linux: the Desktop follows HOME when no XDG user-dirs file names one.
// - Windows: the Desktop is the user's known folder. In the Wine prefix of the
//   Windows test run it is "%TARVIK_TEST_DESKTOP%" (scripts/windows-tests.sh),
//   which Wine expands with the asking process's environment. The home folder
//   stays the user's profile there.
inline bool useDesktopIn(const QString &home)
{
    const QString desktop = home + QStringLiteral("/Desktop");
#ifdef Q_OS_WIN
    qputenv("TARVIK_TEST_DESKTOP", QFile::encodeName(QDir::toNativeSeparators(desktop)));
#else
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
#endif
    return QDir().mkpath(desktop) &&
           QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) == desktop;
}
