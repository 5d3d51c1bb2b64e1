// Showing the report in the desktop's file manager on Linux: the
// freedesktop FileManager1 "ShowItems" call on a private session bus, answered
// by a stand-in file manager, and the folder opened by the desktop's handler
// when no file manager answers.

#include "tests/wizard/folderopener.h"
#include "wizard/showinexplorer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The file manager's side of the interface, on a bus connection of its own.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    bool fails = false;

signals:
    void itemsShown(const QStringList &uris, const QString &startupId);

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        emit itemsShown(uris, startupId);
        if (fails)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
    }
};

class TestShowInExplorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shown_data();
    void shown();
    void nothingAtPath();

private:
    // Returns once every answer the file manager sent before now has been
    // handled here: the bus keeps the order of the messages between two
    // connections, so its answer to a ping comes after them.
    bool roundTrip();

    QProcess m_bus;
    QTemporaryDir m_folder;
    FakeFileManager m_fileManager;
    QDBusConnection m_fileManagerBus{QString()};
};

void TestShowInExplorer::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    m_bus.start(daemon, {"--session", "--nofork", "--print-address"});
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
    const QByteArray address = m_bus.readLine().trimmed();
    // The product's session bus is created on first use, which is after this.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    m_fileManagerBus = QDBusConnection::connectToBus(QString::fromLatin1(address),
                                                     QStringLiteral("fake-file-manager"));
    QVERIFY(m_fileManagerBus.isConnected());
    QVERIFY(m_fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                            &m_fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(m_folder.isValid());
    QFile report(m_folder.filePath("tarvik.rpt"));
    QVERIFY(report.open(QIODevice::WriteOnly));
}

void TestShowInExplorer::cleanupTestCase()
{
    if (m_bus.state() == QProcess::Running) {
        m_bus.terminate();
        QVERIFY(m_bus.waitForFinished());
    }
}

bool TestShowInExplorer::roundTrip()
{
    QDBusMessage ping = QDBusMessage::createMethodCall(
        m_fileManagerBus.baseService(), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(ping));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished() && !finished.wait(20000))
        return false;
    // The answers that came before were queued to this thread before the ping's.
    QCoreApplication::processEvents();
    return !watcher.isError();
}

void TestShowInExplorer::shown_data()
{
    QTest::addColumn<QString>("item");         // relative to the test folder; "" is the folder
    QTest::addColumn<QString>("fileManager");  // "answers", "fails" or "absent"
    QTest::addColumn<bool>("askedFileManager");
    QTest::addColumn<bool>("openedFolder");

    QTest::newRow("file selected by the file manager") << "tarvik.rpt"
                                                       << "answers" << true << false;
    QTest::newRow("folder shown by the file manager") << ""
                                                      << "answers" << true << false;
    QTest::newRow("file manager fails: folder opened") << "tarvik.rpt"
                                                       << "fails" << true << true;
    QTest::newRow("no file manager: folder opened") << "tarvik.rpt"
                                                    << "absent" << false << true;
    QTest::newRow("no file manager, a folder: opened") << ""
                                                       << "absent" << false << true;
}

void TestShowInExplorer::shown()
{
    QFETCH(QString, item);
    QFETCH(QString, fileManager);
    QFETCH(bool, askedFileManager);
    QFETCH(bool, openedFolder);

    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (fileManager == "absent")
        m_fileManagerBus.unregisterService(service);
    else
        QVERIFY(m_fileManagerBus.registerService(service));
    m_fileManager.fails = fileManager == "fails";

    FolderOpener opener;
    QSignalSpy opened(&opener, &FolderOpener::opened);
    QSignalSpy asked(&m_fileManager, &FakeFileManager::itemsShown);
    const QString path = item.isEmpty() ? m_folder.path() : m_folder.filePath(item);
    QVERIFY(showInExplorer(path));

    if (askedFileManager) {
        QVERIFY(asked.wait(20000));
        QCOMPARE(asked[0][0].toStringList(), QStringList{QUrl::fromLocalFile(path).toString()});
        QCOMPARE(asked[0][1].toString(), QString());
    }
    if (openedFolder) {
        QVERIFY(opened.wait(20000));
        QCOMPARE(opened[0][0].toUrl(), QUrl::fromLocalFile(m_folder.path()));
    } else {
        QVERIFY(roundTrip());
        QCOMPARE(opened.size(), 0);
    }
    QVERIFY(roundTrip());
    QCOMPARE(asked.size(), askedFileManager ? 1 : 0);
}

void TestShowInExplorer::nothingAtPath()
{
    QVERIFY(m_fileManagerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    FolderOpener opener;
    QSignalSpy opened(&opener, &FolderOpener::opened);
    QSignalSpy asked(&m_fileManager, &FakeFileManager::itemsShown);

    QVERIFY(!showInExplorer(m_folder.filePath("missing.rpt")));
    QVERIFY(roundTrip());
    QCOMPARE(asked.size(), 0);
    QCOMPARE(opened.size(), 0);
}

QTEST_MAIN(TestShowInExplorer)
#include "tst_showinexplorer.moc"
