#include "update/hwinfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The hardware information and the machine ID made from it.
class TestHwInfo : public QObject
{
    Q_OBJECT

private slots:
    void machineIdOfEmptyValues();
    void machineIdComposition();
    void machineIdIsStable();
    void everyTableKeyIsPresent();
    void memoryFromTheKernel();
};

void TestHwInfo::machineIdOfEmptyValues()
{
    QCOMPARE(HwInfo::composeMachineId(QVariantMap(), 0),
             QStringLiteral("067d7eddf962fa9ae267973e8d279a9fac3889a6"));
}

void TestHwInfo::machineIdComposition()
{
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
    const QByteArray text("a-b-c-d-e-f-g-h-4294967295-j");
    QCOMPARE(HwInfo::composeMachineId(info, 4294967295u),
             QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex()));
}

void TestHwInfo::machineIdIsStable()
{
    const QString id = HwInfo::instance()->machineId();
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
            QCOMPARE(properties.value(property).userType(), int(QMetaType::QString));
            ++pairs;
        }
    }
    QCOMPARE(info.size(), 8);
    QCOMPARE(pairs, 41);
}

void TestHwInfo::memoryFromTheKernel()
{
#ifdef Q_OS_LINUX
    QFile memInfo(QStringLiteral("/proc/meminfo"));
    QVERIFY(memInfo.open(QIODevice::ReadOnly));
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
