/*
 * Checks how a hardware table is filled by a collector or given up at its deadline, how the
 * machine ID is made from a table, and what the process-wide table holds on the running system.
 * The collection tests build their own table around the fake collector and steer its worker thread
 * through a shared control block: one semaphore lets the worker go on, the other tells that it is
 * done. The ID composition tests use hand-made maps, while the remaining tests read the
 * process-wide instance and depend on it being collected before they start.
 */
#include "hwinfotesting.h"

#include "tests/common/logcapture.h"
#include "update/hwinfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The hardware information and the machine ID made from it.
class TestHwInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void collectionEndsByCollectorOrDeadline_data();
    void collectionEndsByCollectorOrDeadline();
    void workerOutlivesItsTable();
    void machineIdOfEmptyValues();
    void machineIdComposition();
    void machineIdIsStable();
    void everyTableKeyIsPresent();
    void memoryFromTheKernel();
};

void TestHwInfo::initTestCase()
{
    // Qt Test runs no test function when this one fails, so the later tests never read a table
    // that is still being filled.
    QVERIFY(waitUntilHardwareCollected());
}

void TestHwInfo::collectionEndsByCollectorOrDeadline_data()
{
    QTest::addColumn<int>("classesAnswered");
    // The number is also the index of the first class without an answer: with 3, classes 0 to 2
    // get values and those from index 3 on stay empty. With the full count the worker never
    // reaches the gate, so the collection ends without the deadline.
    QTest::addRow("every class") << HwInfo::queries().size();
    QTest::addRow("three classes, then no answer") << 3;
    QTest::addRow("no answer at all") << 0;
}

// The table is there at once, empty, and fills as the collector answers; a
// collector that stops answering is given up at the deadline, which one line
// tells, and what it answers later stays out of the table.
void TestHwInfo::collectionEndsByCollectorOrDeadline()
{
    QFETCH(int, classesAnswered);
    const int deadlineMs = 300;
    const auto control = std::make_shared<FakeHwCollector::Control>();
    LogCapture log;
    // The gate has no permits yet, so the worker blocks in the first collect() call past the given
    // count and stays there until the test opens the gate below.
    HwInfo info(std::make_unique<FakeHwCollector>(classesAnswered, control), deadlineMs);
    QVERIFY(!info.isCollected());
    QCOMPARE(info.systemInfo().size(), HwInfo::queries().size());

    QSignalSpy collected(&info, &HwInfo::collectedChanged);
    QVERIFY(collected.wait(30000));
    QVERIFY(info.isCollected());
    const QVariantMap table = info.systemInfo();
    QStringList missing;
    for (int i = 0; i < HwInfo::queries().size(); ++i) {
        const HwInfo::Query &query = HwInfo::queries().at(i);
        if (i >= classesAnswered)
            missing.append(query.className);
        const QVariantMap properties = table.value(query.className).toMap();
        QCOMPARE(properties.size(), query.properties.size());
        // A class without an answer keeps all its property keys, each with an empty text, so the
        // number of properties is the same in both cases.
        for (const QString &property : query.properties)
            QCOMPARE(properties.value(property).toString(),
                     i < classesAnswered ? FakeHwCollector::valueOf(query.className, property)
                                         : QString());
    }
    const QString deadlineLine =
        QStringLiteral("Hardware information: no answer within %1 ms, left empty: \"%2\"")
            .arg(deadlineMs)
            .arg(missing.join(QStringLiteral(", ")));
    // Compares the complete list of matching lines, so a second deadline line fails the test as
    // well as a missing one. When every class was answered, no such line may appear.
    QCOMPARE(log.lines().filter(QStringLiteral("Hardware information")),
             missing.isEmpty() ? QStringList() : QStringList{deadlineLine});

    // The order matters here. The collector is destroyed after its last answer, so once that is
    // signalled, whatever the worker posted to the table is already queued. Delivering it by hand
    // gives a late answer its chance to change the table; without that step the comparison would
    // prove nothing.
    control->open();
    QVERIFY(control->destroyed.tryAcquire(1, 30000));
    QCoreApplication::sendPostedEvents(&info);
    QCOMPARE(info.systemInfo(), table);
    QCOMPARE(collected.size(), 1);
}

// A table deleted while its worker waits: the worker's later answers go
// nowhere.
void TestHwInfo::workerOutlivesItsTable()
{
    const auto control = std::make_shared<FakeHwCollector::Control>();
    {
        // One class is answered and the next call waits at the gate, which opens only after this
        // block. The destructor of the table therefore must not wait for the worker, or the test
        // would hang here.
        HwInfo info(std::make_unique<FakeHwCollector>(1, control));
        QVERIFY(!info.isCollected());
    }
    control->open();
    // Shows that the worker still runs to its end and frees the collector after the table is gone.
    QVERIFY(control->destroyed.tryAcquire(1, 30000));
    QCoreApplication::sendPostedEvents();
}

void TestHwInfo::machineIdOfEmptyValues()
{
    // A fixed digest rather than a computed one, so any change in how missing values or the number
    // enter the hashed text shows up.
    QCOMPARE(HwInfo::composeMachineId(QVariantMap(), 0),
             QStringLiteral("067d7eddf962fa9ae267973e8d279a9fac3889a6"));
}

void TestHwInfo::machineIdComposition()
{
    // Each value is a different letter, so the expected text shows which property goes where. The
    // ninth place is taken by the number passed separately, and the BIOS version must not appear
    // at all.
    const QVariantMap info = {
        {QStringLiteral("Win32_BIOS"),
         QVariantMap{{QStringLiteral("Manufacturer"), QStringLiteral("a")},
                     {QStringLiteral("SerialNumber"), QStringLiteral("b")},
                     {QStringLiteral("Version"), QStringLiteral("not used")}}},
        {QStringLiteral("Win32_Baseboard"),
         QVariantMap{{QStringLiteral("Manufacturer"), QStringLiteral("c")},
                     {QStringLiteral("SerialNumber"), QStringLiteral("d")},
                     {QStringLiteral("Product"), QStringLiteral("e")}}},
        {QStringLiteral("Win32_Processor"),
         QVariantMap{{QStringLiteral("Caption"), QStringLiteral("f")},
                     {QStringLiteral("Name"), QStringLiteral("g")},
                     {QStringLiteral("MaxClockSpeed"), QStringLiteral("h")}}},
        {QStringLiteral("Win32_OperatingSystem"),
         QVariantMap{{QStringLiteral("SerialNumber"), QStringLiteral("j")}}},
    };
    // The largest unsigned 32-bit number: treated as a signed int it would be written as -1 and
    // give another digest.
    const QByteArray text("a-b-c-d-e-f-g-h-4294967295-j");
    QCOMPARE(HwInfo::composeMachineId(info, 4294967295u),
             QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex()));
}

void TestHwInfo::machineIdIsStable()
{
    const QString id = HwInfo::instance()->machineId();
    // A SHA-1 digest has 20 bytes, which makes 40 hex digits, here in lower case.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(id).hasMatch());
    QCOMPARE(HwInfo::instance()->machineId(), id);
    QCOMPARE(HwInfo::composeMachineId(HwInfo::instance()->systemInfo(), 0).size(), 40);
}

void TestHwInfo::everyTableKeyIsPresent()
{
    const QVariantMap info = HwInfo::instance()->systemInfo();
    int pairs = 0;
    for (const HwInfo::Query &query : HwInfo::queries()) {
        QVERIFY2(info.contains(query.className), qPrintable(query.className));
        const QVariantMap properties = info.value(query.className).toMap();
        QCOMPARE(properties.size(), query.properties.size());
        for (const QString &property : query.properties) {
            QVERIFY2(properties.contains(property), qPrintable(property));
            // Numbers such as the memory size must be stored as text too, so a filled value has
            // the same type as one left empty.
            QCOMPARE(properties.value(property).userType(), int(QMetaType::QString));
            ++pairs;
        }
    }
    // Fixed totals: a class or property added to the queries or taken from them has to be counted
    // here as well.
    QCOMPARE(info.size(), 8);
    QCOMPARE(pairs, 41);
}

void TestHwInfo::memoryFromTheKernel()
{
#ifdef Q_OS_LINUX
    QFile memInfo(QStringLiteral("/proc/meminfo"));
    QVERIFY(memInfo.open(QIODevice::ReadOnly));
    // Takes the digits as text, so "MemTotal:  16316412 kB" gives "16316412". The table must hold
    // the same digits, without conversion to another unit.
    const QString total = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
                              .match(QString::fromLatin1(memInfo.readAll()))
                              .captured(1);
    QCOMPARE(HwInfo::instance()
                 ->systemInfo()
                 .value(QStringLiteral("Win32_OperatingSystem"))
                 .toMap()
                 .value(QStringLiteral("TotalVisibleMemorySize"))
                 .toString(),
             total);
#else
    QSKIP("The kernel's memory table exists on Linux only");
#endif
}

QTEST_MAIN(TestHwInfo)
#include "tst_hwinfo.moc"
