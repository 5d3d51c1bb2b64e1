#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

// Takes the place of the desktop's handler for file URLs, so a test sees which
// folder would be opened and no window appears.
class FolderOpener : public QObject
{
    Q_OBJECT

public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

signals:
    void opened(const QUrl &url);

public slots:
    void open(const QUrl &url) { emit opened(url); }
};
