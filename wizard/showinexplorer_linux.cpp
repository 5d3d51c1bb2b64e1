#include "wizard/showinexplorer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// The file manager usually answers at once; one that hangs must not keep the
// folder from being shown for long.
constexpr int FileManagerTimeoutMs = 5000;

void openFolder(const QFileInfo &item)
{
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace

// Asks the desktop's file manager over the freedesktop FileManager1 interface
// to show the item selected; when no file manager answers, the item's folder
// is opened by the desktop's default handler instead. The call does not wait
// for the answer, so the page never blocks on the bus.
bool showInExplorer(QString path)
{
    const QFileInfo item(path);
    if (!item.exists())
        return false;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(item);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, FileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [item](QDBusPendingCallWatcher *finished) {
                         if (finished->isError())
                             openFolder(item);
                         finished->deleteLater();
                     });
    return true;
}
