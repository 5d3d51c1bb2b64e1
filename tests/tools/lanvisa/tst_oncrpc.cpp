/*
 * Checks the RPC and VXI-11 encoders and decoders on bytes in memory, with no connection involved.
 * A table of sample layouts drives two tests: each sample must survive encode, decode and encode
 * again, and each shorter prefix of it must be refused. Byte arrays written by hand pin the wire
 * form itself, since a mistake made alike in encode and decode would cancel out in a round trip.
 * The reassembly tests build their streams with a local helper instead of XdrWriter, so the two
 * sides of record marking are checked apart.
 */
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/recordassembler.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/vxi11.h"

#include <QtTest>

#include <functional>

using namespace oncrpc;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One fixed layout: how to write a sample of it, and how to decode bytes and
// write the decoded value again (so a round trip compares bytes).
struct Layout
{
    const char *name;
    std::function<void(XdrWriter &)> encodeSample;
    // Returns false when decoding fails, with nothing written. Whether the reader was used up is
    // left to the caller to check.
    std::function<bool(XdrReader &, XdrWriter &)> decodeAndReencode;
};

// Seven bytes, so that opaque data needs padding: one byte for all seven, three when only five are
// used. It has static lifetime because the samples built on it stay in a static table.
const std::uint8_t payload[] = {1, 2, 3, 4, 5, 6, 7};

// For types whose decode() takes no size limit. The sample is captured by value, so the layout
// outlives the local variables it is made from.
template <typename T>
Layout plain(const char *name, T sample)
{
    return {name, [sample](XdrWriter &w) { sample.encode(w); },
            [](XdrReader &r, XdrWriter &w) {
                T value;
                if (!value.decode(r)) {
                    return false;
                }
                value.encode(w);
                return true;
            }};
}

// For types whose decode() takes the largest data length it may accept. The table passes exactly
// the sample's length, so the round trip also shows that a length equal to the limit gets through.
template <typename T>
Layout bounded(const char *name, T sample, std::uint32_t maxData)
{
    return {name, [sample](XdrWriter &w) { sample.encode(w); },
            [maxData](XdrReader &r, XdrWriter &w) {
                T value;
                if (!value.decode(r, maxData)) {
                    return false;
                }
                value.encode(w);
                return true;
            }};
}

// Built once, on the first call, and constant afterwards, so an index into it names the same
// layout in each test that uses it.
const std::vector<Layout> &layouts()
{
    static const std::vector<Layout> table = [] {
        CallHeader call;
        // Four different bytes with the top bit set, so a lost byte or a signed conversion on one
        // side only would show.
        call.xid = 0x9D6494EE;
        call.program = pmap::Program;
        call.version = pmap::Version;
        call.procedure = pmap::ProcGetPort;
        pmap::Mapping mapping;
        mapping.program = vxi11::CoreProgram;
        mapping.version = vxi11::CoreVersion;
        pmap::GetPortResult port;
        port.port = 1024;
        vxi11::CreateLinkParms createParms;
        createParms.clientId = 42;
        createParms.lockDevice = true;
        createParms.lockTimeout = 1000;
        // Five characters, so the string is followed by three bytes of padding.
        createParms.device = "inst0";
        vxi11::CreateLinkResp createResp;
        createResp.lid = 7;
        createResp.abortPort = 40000;
        createResp.maxRecvSize = 1 << 20;
        vxi11::DeviceWriteParms writeParms;
        writeParms.lid = 7;
        writeParms.ioTimeout = 2000;
        writeParms.flags = vxi11::FlagEnd;
        writeParms.data = {payload, sizeof payload};
        vxi11::DeviceWriteResp writeResp;
        writeResp.size = 7;
        vxi11::DeviceReadParms readParms;
        readParms.lid = 7;
        readParms.requestSize = 51200;
        readParms.ioTimeout = 2000;
        readParms.flags = vxi11::FlagTermCharSet;
        readParms.termChar = '\n';
        vxi11::DeviceReadResp readResp;
        readResp.reason = vxi11::ReasonEnd;
        readResp.data = {payload, 5};
        vxi11::DeviceLink link;
        link.lid = 7;
        vxi11::DeviceError error;
        error.error = vxi11::IoTimeout;
        vxi11::DeviceGenericParms generic;
        generic.lid = 7;
        generic.flags = vxi11::FlagWaitLock;
        generic.lockTimeout = 10;
        generic.ioTimeout = 20;
        vxi11::DeviceReadStbResp stb;
        stb.stb = 0x40;
        vxi11::DeviceLockParms lock;
        lock.lid = 7;
        lock.flags = vxi11::FlagWaitLock;
        lock.lockTimeout = 500;
        // The names become the labels of the test rows, so keep them distinct. The limits 7 and 5
        // must follow the data lengths set above: a smaller limit makes the decode fail.
        return std::vector<Layout>{
            plain("call header", call),
            plain("accepted reply", ReplyHeader::acceptedWith(5)),
            plain("garbage args reply", ReplyHeader::acceptedWith(5, AcceptStat::GarbageArgs)),
            plain("prog mismatch reply", ReplyHeader::progMismatch(5, 2, 2)),
            plain("rpc mismatch reply", ReplyHeader::rpcMismatch(5)),
            plain("getport mapping", mapping),
            plain("getport result", port),
            plain("create_link parms", createParms),
            plain("create_link resp", createResp),
            bounded("device_write parms", writeParms, 7),
            plain("device_write resp", writeResp),
            plain("device_read parms", readParms),
            bounded("device_read resp", readResp, 5),
            plain("device link", link),
            plain("device error", error),
            plain("generic parms", generic),
            plain("readstb resp", stb),
            plain("lock parms", lock),
        };
    }();
    return table;
}

Bytes encoded(const Layout &layout)
{
    XdrWriter w;
    layout.encodeSample(w);
    return w.data();
}

// Cuts the payload into fragments, each behind a four-byte big-endian header: the top bit marks
// the last fragment, the other 31 bits hold its length. 100 bytes at 40 a fragment give 40, 40 and
// 20, with headers 0x00000028, 0x00000028 and 0x80000014. fragmentSize must be above 0, or the
// loop never advances on a payload that has bytes.
Bytes record(const Bytes &payload, std::size_t fragmentSize)
{
    Bytes out;
    // The test for pos == 0 lets an empty payload through once, which gives the lone header
    // 0x80000000.
    for (std::size_t pos = 0; pos < payload.size() || pos == 0; pos += fragmentSize) {
        const std::size_t n = std::min(fragmentSize, payload.size() - pos);
        // Also true when the payload ends exactly at a fragment's end, so 80 bytes at 40 give two
        // fragments and no empty third.
        const bool last = pos + n >= payload.size();
        const std::uint32_t header = (last ? 0x80000000u : 0) | std::uint32_t(n);
        out.push_back(header >> 24);
        out.push_back(header >> 16);
        out.push_back(header >> 8);
        out.push_back(header);
        out.insert(out.end(), payload.begin() + pos, payload.begin() + pos + n);
        if (last) {
            break;
        }
    }
    return out;
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without it.
class TestOncRpc : public QObject
{
    Q_OBJECT

private slots:
    void layoutRoundTrip_data();
    void layoutRoundTrip();
    void layoutRejectsTruncation_data() { layoutRoundTrip_data(); }
    void layoutRejectsTruncation();
    void opaqueBounds_data();
    void opaqueBounds();
    void stringPaddingAndBool();
    void replyRejectsUnknownStates();
    void recordReassembly_data();
    void recordReassembly();
    void recordLimits();
    void writerRecordMarking();
};

// A row carries just an index, so Layout needs no registration with Qt's meta type system.
void TestOncRpc::layoutRoundTrip_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < layouts().size(); ++i) {
        QTest::newRow(layouts()[i].name) << int(i);
    }
}

// Compares bytes, not fields, so the types need no equality operator. A field that both encode and
// decode leave out goes unnoticed here.
void TestOncRpc::layoutRoundTrip()
{
    QFETCH(int, index);
    const Layout &layout = layouts()[index];
    const Bytes bytes = encoded(layout);
    QCOMPARE(bytes.size() % 4, std::size_t(0));
    XdrReader reader(bytes.data(), bytes.size());
    XdrWriter again;
    QVERIFY(layout.decodeAndReencode(reader, again));
    // Decoding must use up the padding too, not stop after the last value it needs.
    QVERIFY(reader.atEnd());
    QVERIFY(again.data() == bytes);
}

// Tries each cut from 0 to one byte short of the whole. The vector still holds the bytes past the
// cut, so only the length given to the reader tells it where to stop.
void TestOncRpc::layoutRejectsTruncation()
{
    QFETCH(int, index);
    const Layout &layout = layouts()[index];
    const Bytes bytes = encoded(layout);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        XdrReader reader(bytes.data(), cut);
        XdrWriter ignored;
        QVERIFY2(!layout.decodeAndReencode(reader, ignored), qPrintable(QString::number(cut)));
        QVERIFY(!reader.ok());
    }
}

// "present" counts the bytes after the length word, padding included: 5 announced bytes need 8
// present.
void TestOncRpc::opaqueBounds_data()
{
    QTest::addColumn<quint32>("announced");
    QTest::addColumn<int>("present");
    QTest::addColumn<quint32>("bound");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("fits") << 5u << 8 << 5u << true;
    QTest::newRow("empty") << 0u << 0 << 0u << true;
    QTest::newRow("above bound") << 6u << 8 << 5u << false;
    QTest::newRow("padding missing") << 5u << 5 << 5u << false;
    QTest::newRow("longer than buffer") << 100u << 8 << 1000u << false;
    QTest::newRow("huge length") << 0xFFFFFFFFu << 8 << 0xFFFFFFFFu << false;
    // Adding three bytes of padding to 0xFFFFFFFD gives 0 in 32 bits, which would seem to fit any
    // buffer. The bound is at its maximum, so the check against the buffer has to refuse this
    // length.
    QTest::newRow("wraps when padded") << 0xFFFFFFFDu << 8 << 0xFFFFFFFFu << false;
}

void TestOncRpc::opaqueBounds()
{
    QFETCH(quint32, announced);
    QFETCH(int, present);
    QFETCH(quint32, bound);
    QFETCH(bool, accepted);
    XdrWriter w;
    w.putUint32(announced);
    Bytes bytes = w.data();
    // The filler also serves as padding, so the "fits" row shows that padding bytes other than
    // zero are accepted.
    bytes.insert(bytes.end(), std::size_t(present), 0xAA);
    XdrReader reader(bytes.data(), bytes.size());
    ByteView view;
    QCOMPARE(reader.getOpaque(view, bound), accepted);
    if (accepted) {
        // The view leaves the padding out, while the reader has moved past it: size 5, with all 8
        // bytes used.
        QCOMPARE(view.size, std::size_t(announced));
        QVERIFY(reader.atEnd());
    } else {
        // A failed reader stays failed.
        std::uint32_t word = 0;
        // In the "above bound" row 8 bytes follow the length word, enough for this read, so it
        // must fail because of the earlier error and not for lack of data.
        QVERIFY(!reader.getUint32(word));
    }
}

void TestOncRpc::stringPaddingAndBool()
{
    XdrWriter w;
    w.putString("inst0");
    w.putBool(true);
    // Length 5, the text, three zero bytes up to a multiple of four, then the bool as a whole
    // word.
    const Bytes expected = {0, 0, 0, 5, 'i', 'n', 's', 't', '0', 0, 0, 0, 0, 0, 0, 1};
    QVERIFY(w.data() == expected);

    XdrReader reader(w.data().data(), w.size());
    std::string text;
    bool flag = false;
    QVERIFY(reader.getString(text, 5));
    QCOMPARE(QString::fromStdString(text), QStringLiteral("inst0"));
    QVERIFY(reader.getBool(flag));
    QVERIFY(flag);

    // A bool may only be 0 or 1 on the wire; other words are refused, not taken as true.
    const Bytes notBool = {0, 0, 0, 2};
    XdrReader bad(notBool.data(), notBool.size());
    QVERIFY(!bad.getBool(flag));

    XdrReader tooLong(w.data().data(), w.size());
    QVERIFY(!tooLong.getString(text, 4));
}

void TestOncRpc::replyRejectsUnknownStates()
{
    // Each array starts with the transaction id and the message type and is valid up to its last
    // word, which holds the wrong value. The last one announces a verifier of 0x194, or 404,
    // bytes.
    const std::vector<Bytes> bad = {
        {0, 0, 0, 1, 0, 0, 0, 0},                          // a CALL, not a reply
        {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2},              // reply_stat 2
        {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9},  // reject_stat 9
        {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6},  // accept 6
        {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x94},           // verifier > 400
    };
    for (const Bytes &bytes : bad) {
        XdrReader reader(bytes.data(), bytes.size());
        ReplyHeader header;
        QVERIFY(!header.decode(reader));
    }
    // A refusal that is well formed still decodes: decode() returns true, and succeeded() tells
    // that the call was not carried out.
    XdrWriter w;
    ReplyHeader::progMismatch(9, 2, 2).encode(w);
    XdrReader reader(w.data().data(), w.size());
    ReplyHeader header;
    QVERIFY(header.decode(reader));
    QVERIFY(!header.succeeded());
    QCOMPARE(header.acceptStat, AcceptStat::ProgMismatch);
    QCOMPARE(header.low, 2u);
    QCOMPARE(header.high, 2u);
}

// "chunk" is the most bytes offered to one feed(). Chunks of 1 and 3 split the four-byte header;
// with chunks of 7, bytes 42 to 48 hold the end of one fragment, the next header and the first
// byte after it.
void TestOncRpc::recordReassembly_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<int>("fragmentSize");
    QTest::addColumn<int>("chunk");
    QTest::newRow("one fragment, whole") << 100 << 1000 << 4096;
    QTest::newRow("one fragment, byte by byte") << 100 << 1000 << 1;
    QTest::newRow("three fragments, odd chunks") << 100 << 40 << 7;
    QTest::newRow("empty record") << 0 << 10 << 3;
}

void TestOncRpc::recordReassembly()
{
    QFETCH(int, payloadSize);
    QFETCH(int, fragmentSize);
    QFETCH(int, chunk);
    Bytes payload(std::size_t(payloadSize), 0);
    for (int i = 0; i < payloadSize; ++i) {
        // Multiplying by the odd number 7 gives 100 different byte values, so lost, repeated or
        // swapped bytes show up.
        payload[std::size_t(i)] = std::uint8_t(i * 7);
    }
    // Two records back to back: the first must stop at its end.
    Bytes stream = record(payload, std::size_t(fragmentSize));
    const Bytes second = record({9, 9, 9, 9}, 100);
    stream.insert(stream.end(), second.begin(), second.end());

    RecordAssembler assembler(1000);
    std::size_t pos = 0;
    while (!assembler.hasRecord() && pos < stream.size()) {
        const std::size_t n = std::min(std::size_t(chunk), stream.size() - pos);
        // feed() may take less than it is offered, because it stops at the record's end. Moving on
        // by its result keeps the second record's bytes for later.
        pos += assembler.feed(stream.data() + pos, n);
    }
    QVERIFY(assembler.hasRecord());
    QVERIFY(!assembler.failed());
    const ByteView rec = assembler.record();
    QVERIFY(Bytes(rec.data, rec.data + rec.size) == payload);

    // Clears the finished record so that the next one can start; the check of hasRecord() below
    // then speaks for the second record alone.
    assembler.reset();
    pos += assembler.feed(stream.data() + pos, stream.size() - pos);
    QCOMPARE(pos, stream.size());
    QVERIFY(assembler.hasRecord());
    QCOMPARE(assembler.record().size, std::size_t(4));
}

void TestOncRpc::recordLimits()
{
    // One fragment above the bound fails at its header, before any allocation.
    RecordAssembler single(64);
    const Bytes big = record(Bytes(65, 1), 1000);
    // Feeds just the header, which announces 65 bytes against a limit of 64.
    single.feed(big.data(), 4);
    QVERIFY(single.failed());
    QVERIFY(single.window().size == 0);

    // Fragments that each fit but add up above the bound fail too.
    RecordAssembler summed(64);
    // Fragments of 40, 40 and 20 bytes: the second header brings the sum to 80, above 64.
    const Bytes many = record(Bytes(100, 1), 40);
    summed.feed(many.data(), many.size());
    QVERIFY(summed.failed());
    QVERIFY(!summed.hasRecord());

    // A header announcing 2 GB fails at once.
    RecordAssembler huge(1 << 20);
    const Bytes header = {0xFF, 0xFF, 0xFF, 0xFF};
    huge.feed(header.data(), header.size());
    QVERIFY(huge.failed());

    // window()/commit() receive straight into the record.
    RecordAssembler direct(64);
    const Bytes small = record({1, 2, 3}, 100);
    std::size_t pos = 0;
    while (!direct.hasRecord()) {
        // Asked for again after each commit, since the place to write moves on. The header arrives
        // this way too, so three bytes of payload take seven rounds.
        const RecordAssembler::Window w = direct.window();
        QVERIFY(w.size > 0);
        w.data[0] = small[pos++];
        direct.commit(1);
    }
    QCOMPARE(pos, small.size());
}

void TestOncRpc::writerRecordMarking()
{
    XdrWriter w;
    w.beginRecord();
    w.putUint32(0x01020304);
    // The argument counts bytes that follow the record without being put into the writer. The
    // header therefore says 4 + 8 = 12, though only four bytes stand behind it here.
    w.endRecord(8);
    const Bytes expected = {0x80, 0, 0, 12, 1, 2, 3, 4};
    QVERIFY(w.data() == expected);
}

QTEST_APPLESS_MAIN(TestOncRpc)
#include "tst_oncrpc.moc"
