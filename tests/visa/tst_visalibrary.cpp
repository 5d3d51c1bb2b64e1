/*
 * Runs VisaLibrary against fake VISA libraries and checks loading, the fallback to a bundled
 * library, the log lines and the forwarding of calls. Besides the VISA functions, the fakes export
 * one function that sets the status to return and one that tells the last call as text. A test
 * therefore loads a library, sets a status, calls a wrapper and compares both the result and that
 * text. The wrapper table feeds two tests, one with a loaded library and one without; its rows
 * point into one static set of output variables, whose addresses form part of the expected text.
 */
#include "app/peheader.h"
#include "tests/common/logcapture.h"
#include "tests/common/madepeheader.h"
#include "tests/common/servedlibrary.h"
#include "visa/visalibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using VisaCall = std::function<ViStatus(VisaLibrary &)>;

// Output arguments and a handler whose addresses the fake library records.
struct Outputs
{
    ViSession session;
    ViFindList findList;
    ViUInt32 count;
    ViUInt16 first;
    ViUInt16 second;
    ViEventType eventType;
    ViEvent event;
    ViJobId job;
    ViChar text[256];
    ViChar moreText[256];
    ViChar evenMoreText[256];
    ViByte buffer[64];
    ViAttrState attribute;
} outputs;

// Passed to the handler wrappers for its address, which the expected arguments contain. VISA_CALL
// has to stay, because the calling convention is part of the handler type that the wrappers take.
ViStatus VISA_CALL exceptionHandler(ViSession, ViEventType, ViEvent, ViAddr)
{
    return VI_SUCCESS;
}

// Resolves symbolic links, so that a temporary directory reached through a link still compares
// equal to the path in the log. The file must exist when this is called: QFileInfo returns an
// empty string for a missing one.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Gives the address as decimal text, the form in which the fake library records pointers. A null
// pointer becomes "0", as the viWrite row expects for its last argument.
QString address(const void *pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer));
}

// Converted here and not through address(), because a function pointer does not convert implicitly
// to const void *.
const QString handlerAddress = QString::number(reinterpret_cast<quintptr>(&exceptionHandler));

// Returns the text of the last call the fake received: the function name, a space and the
// arguments, for example "viClear 5". QLibrary::resolve() loads the file if needed and finds the
// copy already in the process otherwise, so the path must be the one the tested VisaLibrary
// loaded. The resolved pointer is called without a check, so the file must export the function.
const char *lastCallOf(const QString &libraryPath)
{
    using LastCallFn = const char *(*)();
    return reinterpret_cast<LastCallFn>(QLibrary::resolve(libraryPath, "fakeVisaLastCall"))();
}

// Sets the status that the fake's functions return. The tests that compare a forwarded status call
// this first, so none of them relies on a value left behind by another. It has the same
// precondition on the path as lastCallOf().
void setStatusOf(const QString &libraryPath, ViStatus status)
{
    using SetStatusFn = void (*)(ViStatus);
    reinterpret_cast<SetStatusFn>(QLibrary::resolve(libraryPath, "fakeVisaSetStatus"))(status);
}

}  // namespace

// Lets the calls travel through a test data column and QFETCH. It must stand outside the unnamed
// namespace, as it specializes a Qt template, and before the first use of the type in addColumn().
Q_DECLARE_METATYPE(VisaCall)

class TestVisaLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of their declaration. A slot ending in _data is no test
    // of its own: it fills the rows for the slot of the same name without the ending.
    void instanceIsProcessWide();
    void missingLibraryBecomesLoadable();
    void secondLoadAnswersAtOnce();
    void missingFunctionIsReportedAndFails();
    void bundledLibraryServesOnlyWithoutVendor_data();
    void bundledLibraryServesOnlyWithoutVendor();
    void libraryForAnotherMachineIsNamed_data();
    void libraryForAnotherMachineIsNamed();
    void wrappersPassThrough_data();
    void wrappersPassThrough();
    void unresolvedWrapperFails_data();
    void unresolvedWrapperFails();
};

// Checks that repeated calls give the same non-null pointer. The other tests build their own
// VisaLibrary objects, so a library loaded there does not depend on this shared one.
void TestVisaLibrary::instanceIsProcessWide()
{
    QVERIFY(VisaLibrary::instance());
    QCOMPARE(VisaLibrary::instance(), VisaLibrary::instance());
}

// A failed load must not be final: the same object fails twice, then succeeds once the file
// appears under its path.
void TestVisaLibrary::missingLibraryBecomesLoadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Keeps the file name of the fake, with the platform's prefix and suffix, in a directory that
    // is still empty.
    const QString path = dir.filePath(QFileInfo(FAKEVISA_FULL).fileName());
    VisaLibrary library(path);

    // The second pass shows that a failure is tried and reported again. The capture lives inside
    // the loop, so each pass counts its own lines.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        QVERIFY(!library.load());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().contains(QFileInfo(path).baseName()),
                 qPrintable(log.lines().first()));
        // Stands after the line count, because a wrapper without its function logs a line of its
        // own.
        QCOMPARE(library.viClear(1), VI_ERROR_NSUP_OPER);
    }

    QVERIFY(QFile::copy(FAKEVISA_FULL, path));
    LogCapture log;
    QVERIFY(library.load());
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(servedLibraryFile(log.lines(), path), canonical(path));
    // The copy is another file than FAKEVISA_FULL and has its own recorded state, so status and
    // last call go through the path of the copy.
    setStatusOf(path, VI_SUCCESS);
    QCOMPARE(library.viClear(5), VI_SUCCESS);
    QCOMPARE(lastCallOf(path), "viClear 5");
}

// The incomplete fake makes the first load log two lines, the served file and the missing
// function. A second load that did the work again would thus show up in the log.
void TestVisaLibrary::secondLoadAnswersAtOnce()
{
    VisaLibrary library(FAKEVISA_WITHOUT_VIREADSTB);
    {
        // The inner scope ends this capture before the second load, whose own capture must stay
        // empty.
        LogCapture log;
        QVERIFY(library.load());
        QCOMPARE(servedLibraryFile(log.lines(), FAKEVISA_WITHOUT_VIREADSTB),
                 canonical(FAKEVISA_WITHOUT_VIREADSTB));
        QCOMPARE(log.lines().mid(1), QStringList{"Unable to resolve function viReadSTB"});
    }
    LogCapture log;
    QVERIFY(library.load());
    QCOMPARE(log.lines(), QStringList());
}

// One missing function does not fail the load: its wrapper returns an error while the others go on
// forwarding.
void TestVisaLibrary::missingFunctionIsReportedAndFails()
{
    VisaLibrary library(FAKEVISA_WITHOUT_VIREADSTB);
    QVERIFY(library.load());
    // With the fake set to answer success, the error from viReadSTB below has to come from the
    // wrapper itself.
    setStatusOf(FAKEVISA_WITHOUT_VIREADSTB, VI_SUCCESS);

    // Starts after the load, which has already reported the missing function in different words.
    LogCapture log;
    ViUInt16 statusByte = 0;
    QCOMPARE(library.viReadSTB(3, &statusByte), VI_ERROR_NSUP_OPER);
    QCOMPARE(log.lines(), QStringList{"Function viReadSTB not resolved in library"});
    QCOMPARE(library.viClear(3), VI_SUCCESS);
    QCOMPARE(lastCallOf(FAKEVISA_WITHOUT_VIREADSTB), "viClear 3");
}

// Covers the four combinations of the two files being present or absent.
void TestVisaLibrary::bundledLibraryServesOnlyWithoutVendor_data()
{
    QTest::addColumn<bool>("vendorInstalled");
    QTest::addColumn<bool>("bundledInstalled");

    QTest::newRow("vendor wins over bundled") << true << true;
    QTest::newRow("vendor without bundled") << true << false;
    QTest::newRow("bundled without vendor") << false << true;
    QTest::newRow("neither") << false << false;
}

// The vendor's library is the complete fake, the bundled one the fake without
// viReadSTB, so the log tells which one was resolved.
void TestVisaLibrary::bundledLibraryServesOnlyWithoutVendor()
{
    QFETCH(bool, vendorInstalled);
    QFETCH(bool, bundledInstalled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString vendor = dir.filePath("libvendorvisa.so");
    const QString bundled = dir.filePath("lib/tarvik/libvisa.so");
    // QFile::copy() does not create directories, so the one for the bundled library has to exist
    // first.
    QVERIFY(QDir(dir.path()).mkpath("lib/tarvik"));
    if (vendorInstalled)
        QVERIFY(QFile::copy(FAKEVISA_FULL, vendor));
    if (bundledInstalled)
        QVERIFY(QFile::copy(FAKEVISA_WITHOUT_VIREADSTB, bundled));
    VisaLibrary library(vendor, bundled);

    LogCapture log;
    // Loading succeeds if at least one of the two files is there.
    QCOMPARE(library.load(), vendorInstalled || bundledInstalled);
    if (vendorInstalled) {
        QCOMPARE(library.loadedFileName(), vendor);
        QVERIFY(!library.fallbackServes());
        // One line also means that the bundled library was not resolved: lacking viReadSTB, it
        // would have added a line about that function.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(servedLibraryFile(log.lines(), vendor), canonical(vendor));
        return;
    }
    // Each failed attempt names its file; a bundled library that serves says so.
    QVERIFY2(log.lines().value(0).contains("libvendorvisa"), qPrintable(log.lines().join('\n')));
    if (!bundledInstalled) {
        // Two failed attempts give two lines; the notice about using the bundled library does not
        // appear when that one fails as well.
        QCOMPARE(log.lines().size(), 2);
        // The system's own path, with its backslashes escaped as the log quotes them.
        const QString named =
            QDir::toNativeSeparators(bundled).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        QVERIFY2(log.lines().at(1).contains(named), qPrintable(log.lines().at(1)));
        QVERIFY(library.loadedFileName().isEmpty());
        return;
    }
    QCOMPARE(library.loadedFileName(), bundled);
    QVERIFY(library.fallbackServes());
    // The four lines in order: the vendor library's error, the switch to the bundled one, the file
    // that serves, and the function it lacks.
    QCOMPARE(log.lines().size(), 4);
    QCOMPARE(log.lines().at(1),
             QString("Library \"%1\" is not available, using \"%2\"").arg(vendor, bundled));
    QCOMPARE(servedLibraryFile(log.lines().mid(2, 1), bundled), canonical(bundled));
    QCOMPARE(log.lines().at(3), "Unable to resolve function viReadSTB");
}

void TestVisaLibrary::libraryForAnotherMachineIsNamed_data()
{
    QTest::addColumn<int>("machine");

    // Held as int, which the meta-type system knows already, and narrowed to quint16 where the
    // header is made.
    QTest::newRow("x86") << int(PeHeader::MachineX86);
    QTest::newRow("x64") << int(PeHeader::MachineX64);
    QTest::newRow("ARM64") << int(PeHeader::MachineArm64);
}

// A library file built for another machine than this program is named with
// both machines after the loader's own error; one for this program's machine
// that still does not load gets the loader's error alone.
void TestVisaLibrary::libraryForAnotherMachineIsNamed()
{
    QFETCH(int, machine);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("visa32.dll");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(madePeHeader(quint16(machine))) > 0);
    // Closing writes out the buffered bytes, so the loader and the header check find the complete
    // file.
    file.close();
    VisaLibrary library(path);

    LogCapture log;
    QVERIFY(!library.load());
    // value(0) yields an empty string when nothing was logged, so the check fails with a message
    // where first() would assert.
    QVERIFY2(log.lines().value(0).contains("visa32"), qPrintable(log.lines().join('\n')));
    // Which row ends here depends on the build. In an x64 program it is the x64 row, while x86 and
    // ARM64 go on to the second line.
    if (machine == PeHeader::ProgramMachine) {
        QCOMPARE(log.lines().size(), 1);
        return;
    }
    QCOMPARE(log.lines().size(), 2);
    // The multi-argument arg() replaces all places in one pass, so a percent sign in the path is
    // not taken for a place marker. Both %3 receive the program's machine.
    QCOMPARE(log.lines().at(1),
             QString("%1 is a %2 library, but this program is %3: it needs a %3 VISA library")
                 .arg(QDir::toNativeSeparators(path), PeHeader::machineName(quint16(machine)),
                      PeHeader::machineName(PeHeader::ProgramMachine)));
}

// One row per wrapper: the call and the arguments the library must receive.
static void wrapperTable()
{
    QTest::addColumn<VisaCall>("call");
    QTest::addColumn<QString>("arguments");

    // The calls run after this function has returned. Their captured references stay valid because
    // outputs has static storage.
    Outputs &o = outputs;
    // The row name must be the exact VISA function name, since both tests build their expected
    // text from the current data tag. The numbers from 11 to 34 passed as first argument differ
    // from row to row, so a mixed-up call cannot match by chance.
    const auto row = [](const char *name, VisaCall call, const QString &arguments) {
        QTest::newRow(name) << call << arguments;
    };
    row(
        "viOpenDefaultRM", [&o](VisaLibrary &v) { return v.viOpenDefaultRM(&o.session); },
        address(&o.session));
    row(
        "viFindRsrc",
        [&o](VisaLibrary &v) { return v.viFindRsrc(11, "?*", &o.findList, &o.count, o.text); },
        QString("11 ?* %1 %2 %3").arg(address(&o.findList), address(&o.count), address(o.text)));
    row(
        "viFindNext", [&o](VisaLibrary &v) { return v.viFindNext(12, o.text); },
        "12 " + address(o.text));
    row(
        "viParseRsrc",
        [&o](VisaLibrary &v) { return v.viParseRsrc(13, "GPIB0::7::INSTR", &o.first, &o.second); },
        QString("13 GPIB0::7::INSTR %1 %2").arg(address(&o.first), address(&o.second)));
    row(
        "viParseRsrcEx",
        [&o](VisaLibrary &v) {
            return v.viParseRsrcEx(14, "ASRL1::INSTR", &o.first, &o.second, o.text, o.moreText,
                                   o.evenMoreText);
        },
        QString("14 ASRL1::INSTR %1 %2 %3 %4 %5")
            .arg(address(&o.first), address(&o.second), address(o.text), address(o.moreText),
                 address(o.evenMoreText)));
    row(
        "viOpen",
        [&o](VisaLibrary &v) {
            return v.viOpen(15, "TCPIP::127.0.0.1::INSTR", VI_NULL, 2000, &o.session);
        },
        "15 TCPIP::127.0.0.1::INSTR 0 2000 " + address(&o.session));
    row(
        "viClose", [](VisaLibrary &v) { return v.viClose(16); }, "16");
    // The first arg() fills %1 with the event type; the second call then fills the remaining %2
    // and %3 with the two addresses.
    row(
        "viInstallHandler",
        [&o](VisaLibrary &v) {
            return v.viInstallHandler(17, VI_EVENT_EXCEPTION, exceptionHandler, &o.count);
        },
        QString("17 %1 %2 %3").arg(VI_EVENT_EXCEPTION).arg(handlerAddress, address(&o.count)));
    row(
        "viUninstallHandler",
        [&o](VisaLibrary &v) {
            return v.viUninstallHandler(18, VI_EVENT_EXCEPTION, exceptionHandler, &o.count);
        },
        QString("18 %1 %2 %3").arg(VI_EVENT_EXCEPTION).arg(handlerAddress, address(&o.count)));
    row(
        "viEnableEvent",
        [](VisaLibrary &v) { return v.viEnableEvent(19, VI_EVENT_EXCEPTION, VI_HNDLR, 9); },
        QString("19 %1 2 9").arg(VI_EVENT_EXCEPTION));
    // The value needs more than 32 bits. Where ViAttrState has 64 bits the text ends in
    // 4886718345, and a wrapper that narrowed it would give 591751049. The same cast on the
    // expected side keeps the row valid where the type is smaller.
    row(
        "viSetAttribute",
        [](VisaLibrary &v) {
            return v.viSetAttribute(20, VI_ATTR_TMO_VALUE, ViAttrState(0x123456789ull));
        },
        QString("20 %1 %2").arg(VI_ATTR_TMO_VALUE).arg(ViAttrState(0x123456789ull)));
    row(
        "viGetAttribute",
        [&o](VisaLibrary &v) { return v.viGetAttribute(21, VI_ATTR_RSRC_NAME, o.text); },
        QString("21 %1 %2").arg(VI_ATTR_RSRC_NAME).arg(address(o.text)));
    row(
        "viStatusDesc", [&o](VisaLibrary &v) { return v.viStatusDesc(22, VI_ERROR_TMO, o.text); },
        QString("22 %1 %2").arg(VI_ERROR_TMO).arg(address(o.text)));
    row(
        "viTerminate", [](VisaLibrary &v) { return v.viTerminate(23, 1, 77); }, "23 1 77");
    row(
        "viLock", [&o](VisaLibrary &v) { return v.viLock(24, VI_SHARED_LOCK, 500, "key", o.text); },
        "24 2 500 key " + address(o.text));
    row(
        "viUnlock", [](VisaLibrary &v) { return v.viUnlock(25); }, "25");
    row(
        "viDisableEvent",
        [](VisaLibrary &v) { return v.viDisableEvent(26, VI_EVENT_EXCEPTION, VI_QUEUE); },
        QString("26 %1 1").arg(VI_EVENT_EXCEPTION));
    row(
        "viDiscardEvents",
        [](VisaLibrary &v) { return v.viDiscardEvents(27, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH); },
        QString("27 %1 %2").arg(VI_ALL_ENABLED_EVENTS).arg(VI_ALL_MECH));
    row(
        "viWaitOnEvent",
        [&o](VisaLibrary &v) {
            return v.viWaitOnEvent(28, VI_EVENT_EXCEPTION, 300, &o.eventType, &o.event);
        },
        QString("28 %1 300 %2 %3")
            .arg(VI_EVENT_EXCEPTION)
            .arg(address(&o.eventType), address(&o.event)));
    row(
        "viRead", [&o](VisaLibrary &v) { return v.viRead(29, o.buffer, 64, &o.count); },
        QString("29 %1 64 %2").arg(address(o.buffer), address(&o.count)));
    row(
        "viReadAsync", [&o](VisaLibrary &v) { return v.viReadAsync(30, o.buffer, 63, &o.job); },
        QString("30 %1 63 %2").arg(address(o.buffer), address(&o.job)));
    // The null return count checks that a wrapper hands on a null pointer, recorded as 0.
    row(
        "viWrite", [&o](VisaLibrary &v) { return v.viWrite(31, o.buffer, 6, nullptr); },
        QString("31 %1 6 0").arg(address(o.buffer)));
    row(
        "viWriteAsync", [&o](VisaLibrary &v) { return v.viWriteAsync(32, o.buffer, 5, &o.job); },
        QString("32 %1 5 %2").arg(address(o.buffer), address(&o.job)));
    row(
        "viReadSTB", [&o](VisaLibrary &v) { return v.viReadSTB(33, &o.first); },
        "33 " + address(&o.first));
    row(
        "viClear", [](VisaLibrary &v) { return v.viClear(34); }, "34");
}

void TestVisaLibrary::wrappersPassThrough_data()
{
    wrapperTable();
}

// Checks for each row that status and arguments pass unchanged and that a forwarded call logs
// nothing.
void TestVisaLibrary::wrappersPassThrough()
{
    QFETCH(VisaCall, call);
    QFETCH(QString, arguments);

    VisaLibrary library(FAKEVISA_FULL);
    QVERIFY(library.load());
    // A success with a warning, a plain success and an error all come back as they are.
    for (const ViStatus status : {VI_SUCCESS_MAX_CNT, VI_SUCCESS, VI_ERROR_TMO}) {
        // Set before every call, so the three statuses are told apart. For the viClear row the
        // recorded text is "viClear 34" each time.
        setStatusOf(FAKEVISA_FULL, status);
        LogCapture log;
        QCOMPARE(call(library), status);
        QCOMPARE(QString(lastCallOf(FAKEVISA_FULL)),
                 QString("%1 %2").arg(QTest::currentDataTag(), arguments));
        QCOMPARE(log.lines(), QStringList());
    }
}

void TestVisaLibrary::unresolvedWrapperFails_data()
{
    wrapperTable();
}

// Calls each wrapper on an object whose library does not exist and whose load() was not called.
// The exact log comparison also rules out a further line from a load attempt.
void TestVisaLibrary::unresolvedWrapperFails()
{
    QFETCH(VisaCall, call);

    VisaLibrary library(QDir::temp().filePath("tarvik-no-such-visa-library"));
    LogCapture log;
    const ViStatus status = call(library);
    QCOMPARE(status, VI_ERROR_NSUP_OPER);
    // VISA errors are negative, so callers that merely test for a status below VI_SUCCESS notice
    // this failure too.
    QVERIFY(status < VI_SUCCESS);
    QCOMPARE(
        log.lines(),
        QStringList{QString("Function %1 not resolved in library").arg(QTest::currentDataTag())});
}

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestVisaLibrary)
#include "tst_visalibrary.moc"
