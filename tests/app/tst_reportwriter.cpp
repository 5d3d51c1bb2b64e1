/*
 * Checks that ReportWriter::write produces the same bytes as qtReport for the same ReportContent,
 * and that it returns false when the device refuses a write. The comparison rows run from empty
 * content to megabyte blocks and text that is awkward to encode, with noise supplying repeatable
 * binary data. RoomyBuffer plays the failing device and takes bytes until its room is used up.
 */
#include "app/reportwriter.h"
#include "tests/app/qtreport.h"

#include <QBuffer>
#include <QtTest>

class TestReportWriter : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQtWriter_data();
    void sameBytesAsQtWriter();
    void refusedWriteFails_data();
    void refusedWriteFails();

private:
};

// Lets QTest keep a ReportContent in a data column, which stores its values by metatype.
Q_DECLARE_METATYPE(ReportContent)

namespace {

// Builds text from raw UTF-16 units, which also allows lone surrogates; QString::fromUtf8 would
// replace those.
QString units(std::initializer_list<ushort> codes)
{
    QString text;
    for (ushort code : codes)
        text.append(QChar(code));
    return text;
}

// A device with room for a given number of bytes, like a full disk.
class RoomyBuffer : public QBuffer
{
public:
    explicit RoomyBuffer(qint64 room) : m_room(room) {}

protected:
    // A write is taken whole or refused whole: with 4 bytes of room, a 4-byte write leaves 0 and
    // the next byte gets -1.
    qint64 writeData(const char *data, qint64 size) override
    {
        if (size > m_room)
            return -1;
        m_room -= size;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_room;
};

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on each run; the
        // top byte is used because the low bits of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

}  // namespace

void TestReportWriter::sameBytesAsQtWriter_data()
{
    QTest::addColumn<ReportContent>("content");

    QString controls;
    for (ushort u = 0; u < 0x20; ++u)
        controls.append(QChar(u));
    controls.append(QChar(0x7f));
    // Two UTF-16 units for one character. After the single x in longLine the pairs start at odd
    // indexes, so a cut at an even index within them splits a pair.
    const QString emoji = units({0xd83d, 0xde00});
    // Long enough to be escaped in several pieces, with pairs across every cut.
    const QString longLine = "x" + emoji.repeated(40000) + controls.repeated(1000) + "\"\\";

    QTest::newRow("nothing collected") << ReportContent{};
    QTest::newRow("one empty line") << ReportContent{{QString()}, {}, {}};
    QTest::newRow("empty blocks") << ReportContent{
        {"DEBUG: :0 - \"Write\""}, {"DATA_WRITTEN_1", QString()}, {QByteArray(), ""}};
    QTest::newRow("quotes, backslashes, slashes") << ReportContent{
        {"a \"quoted\" \\path\\ and / slash", "\\\"", "\"\""}, {"DATA_\"RECEIVED\"_\\2"}, {"\"\\"}};
    QTest::newRow("control characters")
        << ReportContent{{controls, "line\nbreak", "crlf\r\n"}, {controls}, {controls.toLatin1()}};
    QTest::newRow("non-ASCII and non-BMP")
        << ReportContent{{QString::fromUtf8("é € ☃ \xef\xbf\xbe \xef\xbf\xbf \xef\xb7\x90"),
                          emoji + units({0xdbff, 0xdfff}) + units({0xd83f, 0xdffe})},
                         {QString::fromUtf8("DATA_µ_") + emoji},
                         {"\xff\xfe\x80"}};
    QTest::newRow("lone surrogates") << ReportContent{
        {units({0xd800}), units({0xdc00}), units({'a', 0xd83d, 'b'}), units({0xde00, 0xd83d}),
         units({0xd83d, 0xd83d, 0xde00}), QString::fromUtf8("end ") + units({0xdbff})},
        {units({0xdfff})},
        {"x"}};
    // Lengths 1, 2, 3 and 4 leave remainders 1, 2, 0 and 1; the explicit sizes keep the embedded
    // zero bytes.
    QTest::newRow("every length modulo 3") << ReportContent{
        {"four blocks"},
        {"DATA_RECEIVED_1", "DATA_RECEIVED_2", "DATA_RECEIVED_3", "DATA_RECEIVED_4"},
        {QByteArray(1, '\0'), QByteArray(2, '\xff'), QByteArray("\0\1\2", 3),
         QByteArray("\xfb\xff\xbf\0", 4)}};
    QTest::newRow("big blocks and a long line")
        << ReportContent{{"before", longLine, "after"},
                         {"DATA_RECEIVED_1", "DATA_RECEIVED_2", "DATA_WRITTEN_3"},
                         {noise(1000000, 1), QByteArray(3000001, '\0'), noise(147457, 2)}};

    ReportContent many;
    for (int i = 0; i < 5000; ++i) {
        many.lines.append(QStringLiteral("DEBUG: :0 - block %1").arg(i));
        many.markers.append(QStringLiteral("DATA_RECEIVED_%1").arg(i));
        many.blobs.append(noise(i % 11, quint32(i)));
    }
    QTest::newRow("many small blocks") << many;
}

void TestReportWriter::sameBytesAsQtWriter()
{
    QFETCH(ReportContent, content);

    QBuffer written;
    QVERIFY(written.open(QIODevice::WriteOnly));
    QVERIFY(ReportWriter::write(content, &written));

    const QByteArray expected = qtReport(content);
    // The text first, so a difference in it shows as text.
    QCOMPARE(qUncompress(written.data()), qUncompress(expected));
    // The compressed streams must match too, not just what they unpack to.
    QCOMPARE(written.data(), expected);
}

void TestReportWriter::refusedWriteFails_data()
{
    QTest::addColumn<qint64>("room");

    QTest::newRow("no room") << qint64(0);
    QTest::newRow("room for the length") << qint64(4);
    // A million bytes of noise hardly compress, so the report cannot fit in this room either.
    QTest::newRow("room for the first pieces") << qint64(200000);
}

void TestReportWriter::refusedWriteFails()
{
    QFETCH(qint64, room);

    RoomyBuffer device(room);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!ReportWriter::write(ReportContent{{"line"}, {"DATA_RECEIVED_1"}, {noise(1000000, 3)}},
                                 &device));
}

QTEST_GUILESS_MAIN(TestReportWriter)
#include "tst_reportwriter.moc"
