// The test-file page: files made by tools/testfilesealer, checked by the page
// against the chosen DSO, chosen through the file dialog as a user does, and
// the accepted file's script handed to the wizard's device. The DSO is
// tools/dsosim on 127.0.0.90, reached through tools/lanvisa.

#include "tests/common/instrumenttestbed.h"
#include "tests/common/logcapture.h"
#include "tests/wizard/wizarddriver.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/pageconffile.h"

#include <tarvikconfig.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QJSEngine>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Exercises a wizard page that unpacks a compressed JSON file, checks its version, seal and
// match_dso function, and passes its script on to the device. makeFile() runs the real sealer
// program and then damages the result where a row asks for it. Some tests call the page's
// functions directly, which needs no open session; the others call openPage() first and then work
// the widgets through browse(). The test bed, the temporary folder and the file counter are shared
// by the tests, while the tests that need a wizard each build a new one.
const char Address[] = "127.0.0.90";
// In milliseconds. It bounds the wait for the session and also the run of the sealer process.
constexpr int ConnectBoundMs = 20000;

// The outer parentheses make the script an expression whose value is the object holding match_dso.
// It answers 1 for the maker and model that record() gives and 0 for others. Tests also compare
// the device's script with this exact text, so its spacing counts.
const QString Matching = QStringLiteral(
    "({ match_dso: function (maker, model) {"
    " return maker === \"ACME\" && model === \"Scope 1\" ? 1 : 0; } })");

// The argument becomes the whole function body, not just the returned value: "return 0;" gives a
// function that returns 0, and an empty string gives one that returns undefined.
QString returning(const QString &value)
{
    return QStringLiteral("({ match_dso: function () { %1 } })").arg(value);
}

// Only the type varies. Maker and model stay those that Matching accepts, so the same script fits
// every type.
QVariantHash record(int type)
{
    return {{"type", type},
            {"manufacturer", "ACME"},
            {"model", "Scope 1"},
            {"ip", QString::fromLatin1(Address)},
            {"ressource", QStringLiteral("TCPIP::%1::INSTR").arg(Address)}};
}

// What is done to a sealed file before the page reads it.
enum class Change {
    None,
    Member,      // a member changed after sealing
    Whitespace,  // re-serialised indented, members as before
    // Only the letters of the stored checksum change case; the other members stay as sealed.
    UpperCaseSeal,
    Plain,  // the JSON uncompressed
    Truncated,
    HugeClaim,      // a length field claiming 1.75 GiB
    Missing,        // no file at the path
    EndlessDevice,  // a device file that never ends instead
    Fifo,           // a named pipe that nobody writes to instead
};

// Input that cannot be unpacked or parsed ends as an empty object, without an error to the caller.
QJsonObject contentOf(const QByteArray &file)
{
    return QJsonDocument::fromJson(qUncompress(file)).object();
}

// qCompress() puts the uncompressed length, four bytes in big-endian order, before the data.
// HugeClaim overwrites exactly these bytes.
QByteArray compressed(const QJsonObject &object, QJsonDocument::JsonFormat format)
{
    return qCompress(QJsonDocument(object).toJson(format));
}

// Returns the new bytes and leaves the file on disk to makeFile(). The changes that concern the
// path rather than the content return the bytes as they came, because makeFile() handles them
// itself.
QByteArray changed(const QByteArray &file, Change change)
{
    QJsonObject object = contentOf(file);
    switch (change) {
        case Change::None:
        case Change::Missing:
        case Change::EndlessDevice:
        case Change::Fifo:
            return file;
        case Change::Member:
            // Replaces the comment or adds one if the file has none. The checksum stays that of
            // the old content, so it no longer fits.
            object.insert("comment", "changed");
            return compressed(object, QJsonDocument::Compact);
        case Change::Whitespace:
            return compressed(object, QJsonDocument::Indented);
        case Change::UpperCaseSeal:
            object.insert("checksum", object.value("checksum").toString().toUpper());
            return compressed(object, QJsonDocument::Compact);
        case Change::Plain:
            return QJsonDocument(object).toJson();
        case Change::Truncated:
            // The leading length field survives and still claims the full size, but half of the
            // bytes are gone: a file of 300 bytes keeps 150.
            return file.left(file.size() / 2);
        case Change::HugeClaim: {
            QByteArray huge = file;
            // 0x70000000 is 7 * 2^28 = 1,879,048,192 bytes, which is 1.75 GiB. data() detaches the
            // copy, so the caller's array keeps its own length field. The array must hold at least
            // four bytes.
            qToBigEndian<quint32>(0x70000000, huge.data());
            return huge;
        }
    }
    // Each enumerator returns inside the switch; this covers a value outside the enumeration.
    return file;
}

// Returns the first visible box or null. Visibility is tested because a closed box can still be
// among the top-level widgets until it is deleted.
QMessageBox *visibleMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Answers the file dialog that is about to open: chooses path, or cancels
// for an empty path.
void answerFileDialog(const QString &path)
{
    // The path is captured by value because the callback runs after this function has returned. A
    // modal widget that is not a file dialog is left alone.
    WizardDriver::whenModalOpens([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Selecting a file does not close the dialog. accept() is protected in QFileDialog but
        // public in QDialog, hence the cast below; as the function is virtual, the file dialog's
        // own version still runs.
        dialog->selectFile(path);
        // As the dialog's Open button does.
        static_cast<QDialog *>(dialog)->accept();
    });
}

}  // namespace

// Lets QTest::addColumn() and QFETCH carry a Change in a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Change)

class TestPageConfFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the tests. A slot whose name ends in _data fills the
    // table for the test of the same name and is not run as a test itself.
    void initTestCase();
    void sealMatchesTheMagic();
    void readTestFile_data();
    void readTestFile();
    void runsOnlyTheNamedFunction();
    void acceptedFileDrivesTheDevice_data();
    void acceptedFileDrivesTheDevice();
    void refusedFileIsExplained_data();
    void refusedFileIsExplained();
    void cancelKeepsTheAcceptedFile();
    void sealerRefusesBadInput_data();
    void sealerRefusesBadInput();

private:
    // A file made by the sealer from members and script, then changed; its path.
    QString makeFile(const QJsonObject &members, const QString &script,
                     Change change = Change::None);
    // A wizard at the test-file page, its DSO connected.
    bool openPage(CheckWizard &wizard, int type);
    PageConfFile *page(CheckWizard &wizard) const;
    void browse(CheckWizard &wizard, const QString &path);

    InstrumentTestBed m_bed;
    // Holds the generated files and is removed together with the test object.
    QTemporaryDir m_dir;
    // Numbers the file names so that no two calls share one. makeFile() and
    // sealerRefusesBadInput() both count it up, the latter with the prefix "bad".
    int m_files = 0;
};

// A check that fails here makes Qt Test skip the tests, which could not run without the folder or
// the instrument.
void TestPageConfFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_bed.configure());
    QVERIFY(m_bed.startInstrument(QString::fromLatin1(Address)));
}

// An empty string reports that the file could not be made. For Change::Missing the returned path
// deliberately leads to no file, so callers test the string and not the file's existence.
QString TestPageConfFile::makeFile(const QJsonObject &members, const QString &script, Change change)
{
    const QString stem = m_dir.filePath(QString::number(++m_files));
    QFile membersFile(stem + ".json");
    QFile scriptFile(stem + ".js");
    if (!membersFile.open(QIODevice::WriteOnly) || !scriptFile.open(QIODevice::WriteOnly))
        return QString();
    membersFile.write(QJsonDocument(members).toJson());
    scriptFile.write(script.toUtf8());
    // Closing flushes both files; the sealer is a separate process and would otherwise find them
    // empty or incomplete.
    membersFile.close();
    scriptFile.close();

    const QString output = stem + ".tst";
    // execute() blocks until the sealer ends. It returns a negative value if the program cannot
    // start or crashes, so the comparison with 0 covers those cases too.
    if (QProcess::execute(QStringLiteral(TESTFILESEALER_PATH),
                          {membersFile.fileName(), scriptFile.fileName(), output}) != 0)
        return QString();
    if (change == Change::None)
        return output;
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = changed(file.readAll(), change);
    file.close();
    // The file is sealed first and then removed, so the path is a plausible one in an existing
    // folder.
    if (change == Change::Missing) {
        file.remove();
        return output;
    }
#ifdef Q_OS_UNIX
    if (change == Change::EndlessDevice)
        return QStringLiteral("/dev/zero");
    // A plain blocking open for reading waits on a pipe until someone opens it for writing. As
    // nobody does, a page that opened it that way would hang here.
    if (change == Change::Fifo) {
        const QString fifo = stem + ".fifo";
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 ? fifo : QString();
    }
#endif
    // The sealer's bytes are discarded first, so a shorter result such as the truncated one leaves
    // no old tail behind. The QFile closes, and so flushes, when the function returns.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    return output;
}

// The record has to be set before the device is created from it. Returns false if no connection
// change arrives in time or the wizard stands on another page.
bool TestPageConfFile::openPage(CheckWizard &wizard, int type)
{
    wizard.setDsoConfig(record(type));
    wizard.createVisaDevice();
    VisaDevice *device = wizard.visaDevice();
    // The wait is skipped for a device that is already connected, because its signal would not
    // come a second time.
    if (!device->connected() &&
        !QSignalSpy(device, &VisaDevice::connectedChanged).wait(ConnectBoundMs))
        return false;
    // restart() begins at the start id, so the id must be set before it. The wizard then opens on
    // this page without a walk through others.
    wizard.setStartId(CheckWizard::ConfFilePage);
    wizard.show();
    wizard.restart();
    return wizard.currentId() == CheckWizard::ConfFilePage;
}

// Null if the wizard has no page of this type under the id; the callers use the result unchecked.
PageConfFile *TestPageConfFile::page(CheckWizard &wizard) const
{
    return qobject_cast<PageConfFile *>(wizard.page(CheckWizard::ConfFilePage));
}

// An empty path cancels the dialog. The answer is arranged before the click because the click is
// what opens the dialog.
void TestPageConfFile::browse(CheckWizard &wizard, const QString &path)
{
    page(wizard)->findChild<QRadioButton *>("radioButtonYes")->click();
    answerFileDialog(path);
    page(wizard)->findChild<QAbstractButton *>("pushButtonBrowse")->click();
}

// The producer and the page share one seal: the build's magic, used twice.
void TestPageConfFile::sealMatchesTheMagic()
{
    const QByteArray magic(TarvikConfig::TestFileMagic);
    QCOMPARE(magic.size(), 25);
    const QJsonObject object{{"code", "x"}, {"tool_version", "1.14"}};
    // The expected text is written out by hand so that it does not depend on the code under test.
    // The magic fills the checksum member, the keys are in sorted order as QJsonObject keeps them,
    // and there is no whitespace. The magic is then appended once more, and the seal is the SHA-1
    // of the whole in lower-case hex.
    const QByteArray serialised =
        "{\"checksum\":\"" + magic + "\",\"code\":\"x\",\"tool_version\":\"1.14\"}";
    QCOMPARE(PageConfFile::sealOf(object),
             QString::fromLatin1(
                 QCryptographicHash::hash(serialised + magic, QCryptographicHash::Sha1).toHex()));
}

void TestPageConfFile::readTestFile_data()
{
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QString>("script");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("result");
    // Messages logged (each one at the start of a line), in any order.
    QTest::addColumn<QStringList>("logged");

    // Version 1.14 is the edge the version rows are built around: it is accepted, while 1.14.1,
    // 1.14-1 and 1.15 are refused as newer.
    const QJsonObject current{{"tool_version", "1.14"}, {"comment", "for ACME"}};
    auto version = [](const char *text) { return QJsonObject{{"tool_version", text}}; };
    // Stays empty because readTestFile() looks at the log only for refused files.
    const QStringList accepted;
    // A row with this list needs both messages, not just one of them.
    const QStringList thrown{"Uncaught exception at line ", "match_dso returned an error."};
    const int ok = PageConfFile::Accepted;
    const int mismatch = PageConfFile::DsoMismatch;
    const int invalid = PageConfFile::NotValid;
    const int tooOld = PageConfFile::ToolTooOld;

    QTest::newRow("accepted") << current << Matching << Change::None << ok << accepted;
    // Versions compare number by number: 9 is less than 14. Compared as text, "1.9" would come
    // after "1.14" and the file would be refused.
    QTest::newRow("older version") << version("1.9") << Matching << Change::None << ok << accepted;
    // A missing version and an empty one both count as not newer than the tool.
    QTest::newRow("no version") << QJsonObject() << Matching << Change::None << ok << accepted;
    QTest::newRow("empty version") << version("") << Matching << Change::None << ok << accepted;
    QTest::newRow("newer version") << version("1.15") << Matching << Change::None << tooOld
                                   << QStringList{"Conf file has a version greater than tool"};
    QTest::newRow("newer patch") << version("1.14.1") << Matching << Change::None << tooOld
                                 << QStringList{"Conf file has a version greater than tool"};
    QTest::newRow("newer build") << version("1.14-1") << Matching << Change::None << tooOld
                                 << QStringList{"Conf file has a version greater than tool"};
    // Both faults are present, and the version decides. This fixes the order of the checks: the
    // version comes before the seal, so the user hears about the old tool and not about an invalid
    // file.
    QTest::newRow("newer, seal broken") << version("1.15") << Matching << Change::Member << tooOld
                                        << QStringList{"Conf file has a version greater than tool"};
    QTest::newRow("member changed") << current << Matching << Change::Member << invalid
                                    << QStringList{"Checksum does not match"};
    // Accepted because the seal is computed over the parsed members in their compact form and not
    // over the bytes of the file.
    QTest::newRow("whitespace changed")
        << current << Matching << Change::Whitespace << ok << accepted;
    QTest::newRow("upper-case seal") << current << Matching << Change::UpperCaseSeal << invalid
                                     << QStringList{"Checksum does not match"};
    // The text starts with a brace, a newline and spaces, which stand where the compressed format
    // has its length field.
    QTest::newRow("plain JSON") << current << Matching << Change::Plain << invalid
                                << QStringList{"JSON parse error "};
    QTest::newRow("truncated") << current << Matching << Change::Truncated << invalid
                               << QStringList{"JSON parse error "};
    QTest::newRow("length field of 1.75 GiB")
        << current << Matching << Change::HugeClaim << invalid << QStringList{"JSON parse error "};
#ifdef Q_OS_UNIX
    // Windows has no named pipes and no device files among its files.
    QTest::newRow("named pipe") << current << Matching << Change::Fifo << invalid
                                << QStringList{"Can't read file: "};
    QTest::newRow("endless device file") << current << Matching << Change::EndlessDevice << invalid
                                         << QStringList{"Can't read file: "};
#endif
    QTest::newRow("unreadable") << current << Matching << Change::Missing << invalid
                                << QStringList{"Can't read file: "};
    QTest::newRow("no code") << current << QString() << Change::None << mismatch
                             << QStringList{"Failed to find js function: "};
    // A script without a callable match_dso counts as made for another DSO, whereas one that fails
    // while it runs counts as invalid.
    QTest::newRow("no match_dso") << current << "({ load_setup: function () {} })" << Change::None
                                  << mismatch << QStringList{"Failed to find js function: "};
    QTest::newRow("match_dso throws")
        << current << returning("throw new Error(\"no\");") << Change::None << invalid << thrown;
    // JavaScript can throw any value. A number carries no line or message of its own, yet the same
    // two messages are expected.
    QTest::newRow("match_dso throws a number")
        << current << returning("throw 1;") << Change::None << invalid << thrown;
    // The page has to interrupt the engine by itself; otherwise this row would not come to an end.
    QTest::newRow("match_dso never returns")
        << current << returning("for (;;) {}") << Change::None << invalid << thrown;
    // Here the loop runs while the script is evaluated, before match_dso can be looked up, so the
    // interruption must cover that stage too.
    QTest::newRow("script never completes")
        << current << "for (;;) {}" << Change::None << invalid << thrown;
    QTest::newRow("does not compile")
        << current << "({ match_dso: function ( })" << Change::None << invalid << thrown;
    QTest::newRow("returns 0") << current << returning("return 0;") << Change::None << mismatch
                               << QStringList{"DSO model does not match"};
    // Together with the row before, this shows that a negative answer refuses the file just as 0
    // does.
    QTest::newRow("returns -1") << current << returning("return -1;") << Change::None << mismatch
                                << QStringList{"DSO model does not match"};
    // The copy is needed because replace() works in place and Matching is const. The script now
    // asks for "Scope 2" while the record says "Scope 1", so it returns 0.
    QTest::newRow("other DSO") << current << QString(Matching).replace("Scope 1", "Scope 2")
                               << Change::None << mismatch
                               << QStringList{"DSO model does not match"};
    QTest::newRow("returns a numeric string")
        << current << returning("return \"3\";") << Change::None << ok << accepted;
    // Without a return statement the function yields undefined, which is accepted, unlike an
    // explicit 0.
    QTest::newRow("returns nothing") << current << returning("") << Change::None << ok << accepted;
    // Accepted only if both globals work: a missing console or QByteArray would throw, and a new
    // byte array that was not empty would give 0.
    QTest::newRow("uses the globals")
        << current
        << returning("console.log(\"hi\"); return QByteArray.createByteArray().isEmpty() ? 1 : 0;")
        << Change::None << ok << accepted;
}

void TestPageConfFile::readTestFile()
{
    QFETCH(QJsonObject, members);
    QFETCH(QString, script);
    QFETCH(Change, change);
    QFETCH(int, result);
    QFETCH(QStringList, logged);

    const QString path = makeFile(members, script, change);
    QVERIFY(!path.isEmpty());
    CheckWizard wizard;
    wizard.setDsoConfig(record(0));
    // A recognisable old content shows whether a refused file leaves the caller's object
    // untouched.
    QJsonObject file{{"previous", true}};
    LogCapture log;
    QCOMPARE(page(wizard)->readTestFile(path, file), result);
    if (result != PageConfFile::Accepted) {
        QCOMPARE(file, QJsonObject({{"previous", true}}));
        // One copy for both ends of the search: each call returns a list of its own.
        const QStringList lines = log.lines();
        // Each expected message must begin some captured line. Further lines do not fail the test.
        for (const QString &message : logged) {
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
                return line.startsWith(message);
            });
            QVERIFY2(found, qPrintable(message + " not in:\n" + lines.join('\n')));
        }
        // A damaged length field is refused before anything is reserved for it.
        if (change == Change::HugeClaim)
            QVERIFY(lines.filter("qUncompress").isEmpty());
        return;
    }
    QCOMPARE(file.value("code").toString(), script);
    // The object handed back carries the magic in place of the seal, the form in which the seal is
    // computed.
    QCOMPARE(file.value("checksum").toString(), QString::fromLatin1(TarvikConfig::TestFileMagic));
}

// Without a function name the script is only evaluated; the globals are
// there for the functions, not for the evaluation itself.
void TestPageConfFile::runsOnlyTheNamedFunction()
{
    QJSEngine engine;
    LogCapture log;
    // A top-level var becomes a property of the global object, so "seen" records whether console
    // existed during evaluation. The empty name means that match_dso, which would throw, is not
    // called.
    const QJSValue value = PageConfFile::runTestFileFunction(
        engine, "var seen = typeof console; ({ match_dso: function () { throw 1; } })", QString(),
        {});
    QVERIFY(value.isUndefined());
    QCOMPARE(engine.globalObject().property("seen").toString(), QStringLiteral("undefined"));
    // Now console is there, so the globals were installed after the evaluation. VISA is not among
    // them for this call.
    QVERIFY(engine.globalObject().property("console").isQObject());
    QVERIFY(engine.globalObject().property("VISA").isUndefined());
    // An empty log confirms that the throwing function did not run.
    QVERIFY(log.lines().isEmpty());
}

void TestPageConfFile::acceptedFileDrivesTheDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("next");

    QTest::newRow("unknown maker, file") << 0 << true << int(CheckWizard::TestSetupPage);
    // Without a file there is no test to set up, so Next leads to the report page.
    QTest::newRow("unknown maker, no file") << 0 << false << int(CheckWizard::FinishSendPage);
    QTest::newRow("Tektronix, file") << 1 << true << int(CheckWizard::TestSetupPage);
}

void TestPageConfFile::acceptedFileDrivesTheDevice()
{
    QFETCH(int, type);
    QFETCH(bool, withFile);
    QFETCH(int, next);

    const QString path = makeFile({{"tool_version", "1.14"}}, Matching);
    CheckWizard wizard;
    QVERIFY(openPage(wizard, type));
    // Kept so that the row without a file can show that Next leaves the driver script as it was.
    const QString driverBefore = wizard.visaDevice()->script();
    auto *lineEdit = page(wizard)->findChild<QLineEdit *>("lineEdit");
    if (withFile) {
        browse(wizard, path);
        QCOMPARE(lineEdit->text(), path);
        QVERIFY(!visibleMessageBox());
    }
    // Holds in the row without a file as well: the page is complete until the user asks for a file
    // and has none.
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    // Capturing starts just before the click, so the override message counted below comes from
    // Next and not from choosing the file.
    LogCapture log;
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), next);
    QCOMPARE(wizard.reportRequired(), withFile);
    QCOMPARE(wizard.visaDevice()->script(), withFile ? Matching : driverBefore);
    QCOMPARE(wizard.testFile().isEmpty(), !withFile);
    QCOMPARE(log.lines().filter("JS config file set as override for this VisaDevice: ").size(),
             withFile ? 1 : 0);
    // The next page's request runs on a worker thread and logs there; it ends
    // before the test does, so that no line of it reaches Qt Test's message
    // handler while Qt Test moves on to the next test or tears its data down.
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.visaDevice()->inProgress(), 20000);
}

// One row for each refusal that readTestFile() can report, as each has its own text.
void TestPageConfFile::refusedFileIsExplained_data()
{
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");

    QTest::newRow("other DSO") << QJsonObject() << returning("return 0;")
                               << "The configuration file does not match your DSO model.";
    QTest::newRow("script throws")
        << QJsonObject() << returning("throw 1;") << "The configuration file is not valid.";
    QTest::newRow("newer") << QJsonObject{{"tool_version", "2.0"}} << Matching
                           << "Your Tarvik tool is too old for this configuration file.";
}

// A refused file clears an accepted one; a modal box says why, and Next
// stays disabled.
void TestPageConfFile::refusedFileIsExplained()
{
    QFETCH(QJsonObject, members);
    QFETCH(QString, script);
    QFETCH(QString, reason);

    CheckWizard wizard;
    QVERIFY(openPage(wizard, 0));
    auto *lineEdit = page(wizard)->findChild<QLineEdit *>("lineEdit");
    // An accepted file comes first, as the clearing could not be seen on a line edit that was
    // empty from the start.
    browse(wizard, makeFile({}, Matching));
    QVERIFY(!lineEdit->text().isEmpty());

    // Created after the first file, so that only signals caused by the refused one are counted.
    QSignalSpy completeChanged(page(wizard), &QWizardPage::completeChanged);
    browse(wizard, makeFile(members, script));
    QMessageBox *box = nullptr;
    // The box may appear only after browse() has returned, so the condition is polled; the
    // assignment inside it keeps the box for the checks that follow.
    QTRY_VERIFY((box = visibleMessageBox()) != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Config file"));
    QCOMPARE(box->informativeText(), reason);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box->isModal());
    QVERIFY(!box->parent());
    QVERIFY(lineEdit->text().isEmpty());
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!visibleMessageBox());
    // QWizard updates its Next button on this signal, so without it the button would keep its old
    // state.
    QVERIFY(completeChanged.count() >= 1);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());

    // "No" lets the user go on, without the refused file.
    page(wizard)->findChild<QRadioButton *>("radioButtonNo")->click();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));
    QVERIFY(wizard.testFile().isEmpty());
}

// Cancelling the dialog keeps the accepted file, which is applied on Next.
void TestPageConfFile::cancelKeepsTheAcceptedFile()
{
    // The file is not applied until Next, so cancelling the second dialog must leave the first
    // choice both on display and in use.
    CheckWizard wizard;
    QVERIFY(openPage(wizard, 0));
    const QString path = makeFile({}, Matching);
    browse(wizard, path);
    browse(wizard, QString());
    QCOMPARE(page(wizard)->findChild<QLineEdit *>("lineEdit")->text(), path);
    QVERIFY(!visibleMessageBox());
    // Switching to "No" and back keeps the file as well.
    page(wizard)->findChild<QRadioButton *>("radioButtonNo")->click();
    page(wizard)->findChild<QRadioButton *>("radioButtonYes")->click();
    QCOMPARE(page(wizard)->findChild<QLineEdit *>("lineEdit")->text(), path);
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.visaDevice()->script(), Matching);
}

void TestPageConfFile::sealerRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<bool>("scriptExists");
    QTest::addColumn<QString>("message");

    QTest::newRow("members not JSON") << QByteArray("tool_version=1.14") << true << "is not JSON";
    // Valid JSON whose top level is not an object, so it passes the parser and is stopped by the
    // following check.
    QTest::newRow("members an array") << QByteArray("[]") << true << "does not hold a JSON object";
    QTest::newRow("no script") << QByteArray("{}") << false << "cannot read";
}

// The sealer writes nothing for input it cannot use, and says why.
void TestPageConfFile::sealerRefusesBadInput()
{
    QFETCH(QByteArray, members);
    QFETCH(bool, scriptExists);
    QFETCH(QString, message);

    const QString stem = m_dir.filePath(QStringLiteral("bad%1").arg(++m_files));
    QFile membersFile(stem + ".json");
    QVERIFY(membersFile.open(QIODevice::WriteOnly));
    membersFile.write(members);
    membersFile.close();
    if (scriptExists) {
        QFile scriptFile(stem + ".js");
        // Opening for writing creates the file. It stays empty, as only its existence matters to
        // these rows.
        QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    }

    QProcess sealer;
    // Started as an object instead of through execute(), because the test reads the error output
    // afterwards.
    sealer.start(QStringLiteral(TESTFILESEALER_PATH),
                 {membersFile.fileName(), stem + ".js", stem + ".tst"});
    QVERIFY(sealer.waitForFinished(ConnectBoundMs));
    QCOMPARE(sealer.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(sealer.readAllStandardError()).contains(message));
    // Checked on disk because a sealer that opened its output too early would leave an empty file
    // behind.
    QVERIFY(!QFile::exists(stem + ".tst"));
}

// Supplies main() with the application object and the event loop that widgets need. The include
// after it brings in the meta-object code, which a Q_OBJECT class declared in a source file
// requires.
QTEST_MAIN(TestPageConfFile)
#include "tst_pageconffile.moc"
