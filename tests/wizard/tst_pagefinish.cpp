// The final pages entered as a run reaches them: where the report goes, what
// the label says about it and the mail link it offers, with the Desktop in a
// temporary home whose path holds characters that rich text must escape.
// Linux shows the report's folder through Qt's handler of file URLs, which
// the test takes over; on Windows the shell shows it, out of the test's sight.

#include "app/checklogger.h"
#include "tests/common/testdesktop.h"
#include "tests/wizard/folderopener.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"

#include <tarvikconfig.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

#ifdef Q_OS_WIN
constexpr bool FolderShownThroughQt = false;
// Windows refuses "<" and ">" in file names.
const char HomeTemplate[] = "/tarvik&home-XXXXXX";
#else
constexpr bool FolderShownThroughQt = true;
const char HomeTemplate[] = "/tarvik&<b>home-XXXXXX";
#endif

}  // namespace

class TestPageFinish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reportAndLabel_data();
    void reportAndLabel();
    void mailQuery_data();
    void mailQuery();
    void nowhereToWrite();
    void allPassedWritesNothing();
    void closesSession_data();
    void closesSession();

private:
    struct Link
    {
        QString href;
        QString text;
    };
    // The label as the user reads it: its plain text and its links.
    static QString shownText(const QLabel *label);
    static QList<Link> links(const QLabel *label);
    static QLabel *infoLabel(CheckWizard &wizard);
    static void enter(CheckWizard &wizard, int id);

    QString desktop() const { return m_home->path() + "/Desktop"; }

    QString m_tempRoot;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestPageFinish::initTestCase()
{
    CheckLogger::instance();
    m_tempRoot = QDir::tempPath();
}

void TestPageFinish::init()
{
    // Tests move TMPDIR; each one starts again from the machine's own.
    m_home = std::make_unique<QTemporaryDir>(m_tempRoot + HomeTemplate);
    m_temp = std::make_unique<QTemporaryDir>(m_tempRoot + "/tarvik-tmp-XXXXXX");
    QVERIFY(m_home->isValid() && m_temp->isValid());
    QVERIFY(useDesktopIn(m_home->path()));
    qputenv("TMPDIR", m_temp->path().toUtf8());
}

QString TestPageFinish::shownText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

QList<TestPageFinish::Link> TestPageFinish::links(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    QList<Link> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                found.append({fragment.charFormat().anchorHref(), fragment.text()});
        }
    }
    return found;
}

QLabel *TestPageFinish::infoLabel(CheckWizard &wizard)
{
    return wizard.page(CheckWizard::FinishSendPage)->findChild<QLabel *>("labelInfo");
}

void TestPageFinish::enter(CheckWizard &wizard, int id)
{
    wizard.setStartId(id);
    wizard.show();
    QCOMPARE(wizard.currentId(), id);
}

// Where the report lands for what the Desktop holds, and what the page says.
void TestPageFinish::reportAndLabel_data()
{
    QTest::addColumn<QString>("onDesktop");  // "file", "dangling link" or "" for an empty Desktop
    QTest::addColumn<bool>("desktopExists");
    QTest::addColumn<QString>("expected");  // relative to the test's home folder, or "~/"
    QTest::addColumn<bool>("onDesktopSentence");

    QTest::newRow("empty desktop") << "" << true << "Desktop/tarvik.rpt" << true;
    QTest::newRow("earlier report") << "file" << true << "Desktop/tarvik_1.rpt" << true;
    QTest::newRow("dangling link named like a report")
        << "dangling link" << true << "Desktop/tarvik_1.rpt" << true;
    QTest::newRow("no desktop folder") << "" << false << "~/tarvik.rpt" << false;
}

void TestPageFinish::reportAndLabel()
{
    QFETCH(QString, onDesktop);
    QFETCH(bool, desktopExists);
    QFETCH(QString, expected);
    QFETCH(bool, onDesktopSentence);

    const QString first = desktop() + "/tarvik.rpt";
    if (onDesktop == "file") {
        QFile older(first);
        QVERIFY(older.open(QIODevice::WriteOnly));
    } else if (onDesktop == "dangling link") {
        QVERIFY(QFile::link(m_home->path() + "/gone.rpt", first));
    }
    if (!desktopExists)
        QVERIFY(QDir(desktop()).removeRecursively());

    FolderOpener opener;
    QSignalSpy opened(&opener, &FolderOpener::opened);
    qDebug() << "logged before the report page";
    CheckWizard wizard;
    enter(wizard, CheckWizard::FinishSendPage);

    // The home folder: HOME on Linux, the user's profile on Windows.
    const QString path = expected.startsWith("~/") ? QDir::homePath() + expected.mid(1)
                                                   : m_home->path() + "/" + expected;
    QFile report(path);
    QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(path));
    // A report in the profile outlives the test's own folders.
    auto removeReport = qScopeGuard([&report] { report.remove(); });
    const QJsonObject content = QJsonDocument::fromJson(qUncompress(report.readAll())).object();
    QVERIFY(content.value("report").toString().contains("logged before the report page"));

    const QString shown = shownText(infoLabel(wizard));
    QVERIFY2(shown.contains("File: " + path), qPrintable(shown));
    QCOMPARE(shown.contains("A report has been generated on your Desktop."), onDesktopSentence);
    if (!onDesktopSentence) {
        QVERIFY(shown.contains("The report could not be written to your Desktop (" + desktop() +
                               "), so it has been generated in another folder."));
    }
    const QList<Link> found = links(infoLabel(wizard));
    QCOMPARE(found.size(), 1);
    QVERIFY(found[0].href.endsWith("&attachment=" +
                                   QUrl::toPercentEncoding(QDir::toNativeSeparators(path))));

    if (FolderShownThroughQt) {
        // No file manager on the test's bus: the report's folder is opened instead.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toUrl(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
}

void TestPageFinish::mailQuery_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("encodedManufacturer");
    QTest::addColumn<QString>("encodedModel");

    QTest::newRow("plain") << "ACME"
                           << "Scope 1"
                           << "ACME"
                           << "Scope%201";
    QTest::newRow("ampersand cannot split the query") << "ROHDE&SCHWARZ"
                                                      << "RTB2004"
                                                      << "ROHDE%26SCHWARZ"
                                                      << "RTB2004";
    QTest::newRow("non-ASCII encoded from UTF-8") << "Mü"
                                                  << "Ωx~._-"
                                                  << "M%C3%BC"
                                                  << "%CE%A9x~._-";
    QTest::newRow("no record") << ""
                               << ""
                               << ""
                               << "";
}

void TestPageFinish::mailQuery()
{
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(QString, encodedManufacturer);
    QFETCH(QString, encodedModel);

    CheckWizard wizard;
    QVariantHash record{{"type", 0}};
    if (!manufacturer.isEmpty())
        record.insert("manufacturer", manufacturer);
    if (!model.isEmpty())
        record.insert("model", model);
    wizard.setDsoConfig(record);
    FolderOpener opener;
    enter(wizard, CheckWizard::FinishSendPage);

    // Every byte of the native path but the unreserved characters is encoded:
    // the separators become %2F (Linux) or %5C and the drive's colon %3A
    // (Windows), and the home folder's "&" and "<" become %26 and %3C.
    const QString attachment = QDir::toNativeSeparators(desktop() + "/tarvik.rpt")
                                   .replace("/", "%2F")
                                   .replace("\\", "%5C")
                                   .replace(":", "%3A")
                                   .replace("&", "%26")
                                   .replace("<", "%3C")
                                   .replace(">", "%3E");
    const QString mail = QString::fromUtf8(TarvikConfig::ServiceMail);
    const QList<Link> found = links(infoLabel(wizard));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].text, mail);
    // The subject's spaces and brackets come from the fixed template as they are.
    QCOMPARE(found[0].href, "mailto:" + mail + "?subject=[Tarvik Report] - " + encodedManufacturer +
                                " - " + encodedModel + "&attachment=" + attachment);
}

void TestPageFinish::nowhereToWrite()
{
#ifdef Q_OS_WIN
    QSKIP("The home folder is the user's profile on Windows; no variable moves it");
#endif
    // A missing home folder, and a temporary "folder" that is a file: nothing
    // can be created in either, even by root.
    const QString missing = m_temp->path() + "/missing";
    const QString notAFolder = m_temp->path() + "/tmp";
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    qputenv("HOME", missing.toUtf8());
    qputenv("TMPDIR", notAFolder.toUtf8());

    FolderOpener opener;
    QSignalSpy opened(&opener, &FolderOpener::opened);
    CheckWizard wizard;
    enter(wizard, CheckWizard::FinishSendPage);

    const QString shown = shownText(infoLabel(wizard));
    QVERIFY2(shown.contains("No report could be written: your Desktop (" + missing +
                            "/Desktop), your home folder (" + missing +
                            ") and the temporary folder (" + notAFolder + ") took no file."),
             qPrintable(shown));
    QVERIFY(!shown.contains("A report has been generated"));
    QVERIFY(!shown.contains("File:"));
    QVERIFY(links(infoLabel(wizard)).isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(opened.size(), 0);
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
}

void TestPageFinish::allPassedWritesNothing()
{
    FolderOpener opener;
    QSignalSpy opened(&opener, &FolderOpener::opened);
    CheckWizard wizard;
    enter(wizard, CheckWizard::FinishPage);

    QVERIFY(QDir(desktop()).isEmpty());
    QCOMPARE(opened.size(), 0);
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
}

void TestPageFinish::closesSession_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("report page") << int(CheckWizard::FinishSendPage);
    QTest::newRow("all passed") << int(CheckWizard::FinishPage);
}

// Both final pages close the DSO's session; the report is written before, so
// the closing is not in it.
void TestPageFinish::closesSession()
{
    QFETCH(int, page);

    CheckWizard wizard;
    wizard.setDsoConfig({{"type", 0}, {"ressource", "TCPIP::127.0.0.1::INSTR"}});
    wizard.createVisaDevice();
    // No VISA library here: the session's opening ends at once, unconnected.
    QTRY_VERIFY(!wizard.visaDevice()->inProgress());
    const auto closings = [](const QString &log) {
        return log.count(QRegularExpression("^DEBUG: \\S*:\\d+ - Close session$",
                                            QRegularExpression::MultilineOption));
    };
    const int before = closings(CheckLogger::instance()->logText());

    FolderOpener opener;
    enter(wizard, page);

    QCOMPARE(closings(CheckLogger::instance()->logText()), before + 1);
    QFile report(desktop() + "/tarvik.rpt");
    QCOMPARE(report.exists(), page == CheckWizard::FinishSendPage);
    if (report.open(QIODevice::ReadOnly)) {
        const QJsonObject content = QJsonDocument::fromJson(qUncompress(report.readAll())).object();
        QCOMPARE(closings(content.value("report").toString()), before);
    }
}

QTEST_MAIN(TestPageFinish)
#include "tst_pagefinish.moc"
