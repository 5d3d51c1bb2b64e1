/*
 * Feeds PeHeader::readMachine made-up files from memory and checks both the machine types it must
 * recognise and the files it must refuse. Each data row gives the bytes, the expected verdict and,
 * for a PE file, the machine number and its name. Apart from the ELF and the empty file, the
 * refused ones are edited or shortened copies of the valid x86 header.
 */
#include "app/peheader.h"
#include "tests/common/madepeheader.h"

#include <QBuffer>
#include <QtTest>

class TestPeHeader : public QObject
{
    Q_OBJECT

private slots:
    void readsMachine_data();
    void readsMachine();
};

void TestPeHeader::readsMachine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("isPe");
    QTest::addColumn<int>("machine");
    QTest::addColumn<QString>("name");

    const QByteArray x86 = madePeHeader(PeHeader::MachineX86);
    QTest::newRow("x86") << x86 << true << int(PeHeader::MachineX86) << "32-bit (x86)";
    QTest::newRow("x64") << madePeHeader(PeHeader::MachineX64) << true << int(PeHeader::MachineX64)
                         << "64-bit (x64)";
    QTest::newRow("ARM64") << madePeHeader(PeHeader::MachineArm64) << true
                           << int(PeHeader::MachineArm64) << "64-bit (ARM64)";
    QTest::newRow("unknown machine") << madePeHeader(0x01f0) << true << 0x01f0 << "machine 0x01f0";
    // Only the headers count: what follows may be anything.
    QTest::newRow("x86 with more after")
        << x86 + QByteArray(4096, 'x') << true << int(PeHeader::MachineX86) << "32-bit (x86)";

    // The literal is split because E is a hex digit and would otherwise join the \x7f escape; the
    // length 7 fixes the byte count.
    QByteArray elf = QByteArray(
        "\x7f"
        "ELF\x02\x01\x01",
        7);
    elf.append(200, '\0');
    QTest::newRow("ELF library") << elf << false << 0 << QString();
    QByteArray dosProgram = x86;
    dosProgram.replace(0x80, 2, "NE");
    QTest::newRow("MZ without PE signature") << dosProgram << false << 0 << QString();
    QTest::newRow("empty") << QByteArray() << false << 0 << QString();
    QTest::newRow("cut inside the DOS header") << x86.left(40) << false << 0 << QString();
    // The signature fills 0x80 to 0x83 and the machine number 0x84 and 0x85, so 0x85 bytes keep
    // just its first half.
    QTest::newRow("cut inside the machine field") << x86.left(0x85) << false << 0 << QString();
    QByteArray pastTheEnd = x86;
    pastTheEnd.replace(0x3c, 4, littleEndian<quint32>(0x10000));
    QTest::newRow("PE offset past the end") << pastTheEnd << false << 0 << QString();
    QByteArray farAway = x86;
    // As a signed 32-bit number this offset is -16, which must not be taken as a position.
    farAway.replace(0x3c, 4, littleEndian<quint32>(0xfffffff0u));
    QTest::newRow("PE offset at 4 GiB") << farAway << false << 0 << QString();
}

void TestPeHeader::readsMachine()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, isPe);
    QFETCH(int, machine);
    QFETCH(QString, name);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    quint16 read = 0;
    QCOMPARE(PeHeader::readMachine(buffer, &read), isPe);
    if (!isPe)
        return;
    QCOMPARE(int(read), machine);
    QCOMPARE(PeHeader::machineName(read), name);
}

QTEST_GUILESS_MAIN(TestPeHeader)
#include "tst_peheader.moc"
