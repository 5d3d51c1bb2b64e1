/*
 * Checks the three steps from received bytes to a usable command: the scanner cuts a byte stream
 * into units, the pattern decides whether a header belongs to a table entry, and the command and
 * block readers extract the arguments. Quoted strings and length-prefixed blocks run through most
 * of the tests, because separators inside them are data and must not split anything.
 */
#include <QtTest>

#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/scpicommand.h"
#include "tools/dsosim/scpipattern.h"
#include "tools/dsosim/scpiscanner.h"

// The SCPI text layer of the simulator: splitting messages, matching headers,
// reading arguments.
class TestDsosimScpi : public QObject
{
    Q_OBJECT

private slots:
    void splitsCompleteMessages_data();
    void splitsCompleteMessages();
    void framesStreamAtLineFeeds();
    void framesBlockArrivingInPieces();
    void matchesHeaders_data();
    void matchesHeaders();
    void readsArguments();
    void parsesBlocks_data();
    void parsesBlocks();
};

namespace {

// Splits a complete message the way a caller of the scanner does. Each token other than Incomplete
// closes one unit; at the end finish() tells whether the rest forms a last command. After a
// trailing semicolon or line feed there is no such rest, so no empty command is added.
QList<QByteArray> splitCommands(const QByteArray &message)
{
    QList<QByteArray> commands;
    ScpiScanner scanner(';');
    for (;;) {
        const ScpiScanner::Token token = scanner.next(message);
        if (token == ScpiScanner::Incomplete) {
            if (scanner.finish(message))
                commands.append(scanner.unit(message));
            return commands;
        }
        commands.append(scanner.unit(message));
    }
}

}  // namespace

void TestDsosimScpi::splitsCompleteMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<QByteArray>>("commands");

    QTest::newRow("one") << QByteArray("*IDN?") << QList<QByteArray>{"*IDN?"};
    QTest::newRow("trailing line feed") << QByteArray("*IDN?\n") << QList<QByteArray>{"*IDN?"};
    QTest::newRow("white space and CR LF")
        << QByteArray("  *IDN? \r\n") << QList<QByteArray>{"*IDN?"};
    QTest::newRow("save then opc") << QByteArray(":MMEMory:SAV 'C:/x.set';*OPC")
                                   << QList<QByteArray>{":MMEMory:SAV 'C:/x.set'", "*OPC"};
    QTest::newRow("semicolon in quotes")
        << QByteArray("A 'x;y';B \"p;q\"") << QList<QByteArray>{"A 'x;y'", "B \"p;q\""};
    // Two quotes in a row stand for one quote inside the string, so the semicolon after them is
    // still text. The unit keeps both quotes; they are reduced only when the argument is read.
    QTest::newRow("doubled quote stays inside")
        << QByteArray("A 'it''s;';B") << QList<QByteArray>{"A 'it''s;'", "B"};
    // "#15" announces five bytes: a, semicolon, line feed, double quote and b. The quote among
    // them must not open a string, or the semicolon before E would be missed.
    QTest::newRow("semicolon and line feed in block")
        << QByteArray("D #15a;\n\"b;E") << QList<QByteArray>{"D #15a;\n\"b", "E"};
    // The three data bytes are a, space and line feed. Trimming white space from the end of the
    // unit must stop at the block.
    QTest::newRow("block ends with white space")
        << QByteArray("D #13a \n") << QList<QByteArray>{"D #13a \n"};
    QTest::newRow("empty block") << QByteArray("D #10;E") << QList<QByteArray>{"D #10", "E"};
    // A block starting with "#0" has no length, so no separator can end it and the semicolon
    // belongs to the data.
    QTest::newRow("indefinite block runs to the end")
        << QByteArray("D #0a;b") << QList<QByteArray>{"D #0a;b"};
    QTest::newRow("hex number is no block")
        << QByteArray("A #HFF;B") << QList<QByteArray>{"A #HFF", "B"};
    // Nine bytes are announced and three are there. At the end of the message the scanner hands
    // out what it has and leaves the complaint to the reader of the block.
    QTest::newRow("block shorter than announced")
        << QByteArray("D #19abc") << QList<QByteArray>{"D #19abc"};
    // "#2" asks for two length digits, but "x1" is no number. The text is then scanned like any
    // other, so the semicolon splits again.
    QTest::newRow("malformed block length is text")
        << QByteArray("D #2x1;E") << QList<QByteArray>{"D #2x1", "E"};
    QTest::newRow("trailing semicolon") << QByteArray(":*RST;") << QList<QByteArray>{":*RST"};
    QTest::newRow("unterminated quote") << QByteArray("A 'x;y") << QList<QByteArray>{"A 'x;y"};
}

void TestDsosimScpi::splitsCompleteMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(QList<QByteArray>, commands);
    QCOMPARE(splitCommands(message), commands);
}

void TestDsosimScpi::framesStreamAtLineFeeds()
{
    // A line feed inside a string or block does not end the message.
    QByteArray stream("A 'x\ny'\nB #13\n\n\n\nC");
    ScpiScanner scanner(';');
    QCOMPARE(scanner.next(stream), ScpiScanner::Terminator);
    QCOMPARE(scanner.unit(stream), QByteArray("A 'x\ny'"));
    // The position lies behind the terminator. Once the caller cuts these bytes off the stream,
    // discard() must be told the same count, or the scanner would go on at the wrong offset.
    const int first = scanner.position();
    stream.remove(0, first);
    scanner.discard(first);
    QCOMPARE(scanner.next(stream), ScpiScanner::Terminator);
    // Three of the four line feeds are the data of the block and only the fourth ends the message.
    // The bytes are not removed this time, so the next call continues behind them and finds just
    // "C", which has no end yet.
    QCOMPARE(scanner.unit(stream), QByteArray("B #13\n\n\n"));
    QCOMPARE(scanner.next(stream), ScpiScanner::Incomplete);
}

void TestDsosimScpi::framesBlockArrivingInPieces()
{
    // The block holds 12 bytes, from "ab" to the line feed after "gh", with two more line feeds
    // and a semicolon among them. Only the very last line feed is outside and ends the message.
    const QByteArray whole = "SET #212ab\ncd;ef\ngh\n\n";
    QByteArray stream;
    ScpiScanner scanner(';');
    for (int i = 0; i < whole.size() - 1; ++i) {
        stream.append(whole.at(i));
        // The scanner keeps its state between calls, so a header or block cut at any byte must be
        // continued and never reported early.
        ScpiScanner::Token token = scanner.next(stream);
        QCOMPARE(token, ScpiScanner::Incomplete);
    }
    stream.append(whole.back());
    QCOMPARE(scanner.next(stream), ScpiScanner::Terminator);
    QCOMPARE(scanner.unit(stream), QByteArray("SET #212ab\ncd;ef\ngh\n"));
}

void TestDsosimScpi::matchesHeaders_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QVector<int>>("suffixes");

    QTest::newRow("common") << QByteArray("*IDN?") << QByteArray("*idn?") << true << QVector<int>{};
    QTest::newRow("query needed") << QByteArray("*IDN?") << QByteArray("*IDN") << false
                                  << QVector<int>{};
    QTest::newRow("no query wanted")
        << QByteArray("*OPC") << QByteArray("*OPC?") << false << QVector<int>{};
    QTest::newRow("long form") << QByteArray("MMEMory:DATA?") << QByteArray("mmemory:data?") << true
                               << QVector<int>{};
    QTest::newRow("short form") << QByteArray("MMEMory:DATA?") << QByteArray("MMEM:DATA?") << true
                                << QVector<int>{};
    QTest::newRow("leading colon")
        << QByteArray("MMEMory:DATA?") << QByteArray(":MMEM:DATA?") << true << QVector<int>{};
    // Only the capital letters or the whole word match. "MMEMO" lies between "MMEM" and "MMEMORY"
    // and is neither.
    QTest::newRow("neither form") << QByteArray("MMEMory:DATA?") << QByteArray("MMEMO:DATA?")
                                  << false << QVector<int>{};
    QTest::newRow("optional node given")
        << QByteArray("HCOPy[:IMMediate]") << QByteArray("HCOP:IMM") << true << QVector<int>{};
    QTest::newRow("optional node left out")
        << QByteArray("HCOPy[:IMMediate]") << QByteArray("HCOPY") << true << QVector<int>{};
    QTest::newRow("suffix given") << QByteArray("MEASurement#:RESult[:ACTual]?")
                                  << QByteArray("MEASUREMENT2:RESULT:ACTUAL?") << true
                                  << QVector<int>{2};
    // A number left out counts as 1, so handlers find a value for each # in the pattern.
    QTest::newRow("suffix left out") << QByteArray("MEASurement#:RESult[:ACTual]?")
                                     << QByteArray("meas:res?") << true << QVector<int>{1};
    QTest::newRow("two suffixes") << QByteArray("CHANnel#:MEASurement#?")
                                  << QByteArray("CHAN3:MEAS12?") << true << QVector<int>{3, 12};
    // Digits are accepted only where the pattern has a #; elsewhere they make the header a
    // different one.
    QTest::newRow("digits without suffix node")
        << QByteArray("TEST:BLOCk?") << QByteArray("TEST1:BLOCK?") << false << QVector<int>{};
    QTest::newRow("extra node") << QByteArray("TEST:BLOCk?") << QByteArray("TEST:BLOCK:X?") << false
                                << QVector<int>{};
    QTest::newRow("vendor header")
        << QByteArray("HARDCOPY_SETUP") << QByteArray("hardcopy_setup") << true << QVector<int>{};
    QTest::newRow("go to local") << QByteArray("&GTL") << QByteArray("&GTL") << true
                                 << QVector<int>{};
}

void TestDsosimScpi::matchesHeaders()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, header);
    QFETCH(bool, matches);
    QFETCH(QVector<int>, suffixes);

    QVector<int> found;
    QCOMPARE(ScpiPattern(pattern).matches(header, &found), matches);
    // The numbers are compared only after a match; the rows without one leave the list open.
    if (matches)
        QCOMPARE(found, suffixes);
}

void TestDsosimScpi::readsArguments()
{
    // Five arguments that a plain split at commas would break: the string holds a comma and a
    // doubled quote, and "#213" covers 13 bytes with a comma, a semicolon, both kinds of quotes, a
    // line feed and a final space.
    const ScpiCommand command(
        "MMEM:DATA 'C:\\halv\\it''s,x.dfl', #213a,b;'c\"d\nefg , 42 ,\"q\",  plain");
    QCOMPARE(command.header(), QByteArray("MMEM:DATA"));
    QVERIFY(!command.isQuery());
    QCOMPARE(command.argumentCount(), 5);

    QByteArray text;
    QVERIFY(command.stringArgument(0, &text));
    QCOMPARE(text, QByteArray("C:\\halv\\it's,x.dfl"));
    QByteArray block;
    QVERIFY(command.blockArgument(1, &block));
    QCOMPARE(block, QByteArray("a,b;'c\"d\nefg "));
    qint64 number = 0;
    QVERIFY(command.integerArgument(2, 0, 100, &number));
    QCOMPARE(number, 42);
    // The same 42 is refused once the upper limit is 41, so a number outside the range counts as a
    // failed read.
    QVERIFY(!command.integerArgument(2, 0, 41, &number));
    QVERIFY(command.stringArgument(3, &text));
    QCOMPARE(text, QByteArray("q"));
    // Text without quotes is accepted as a string and loses the spaces in front of it, but it is
    // not accepted as a block.
    QVERIFY(command.stringArgument(4, &text));
    QCOMPARE(text, QByteArray("plain"));
    QVERIFY(!command.blockArgument(4, &block));

    const ScpiCommand bare("*IDN?");
    QVERIFY(bare.isQuery());
    QCOMPARE(bare.argumentCount(), 0);
}

void TestDsosimScpi::parsesBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("one digit") << QByteArray("#15hello") << true << QByteArray("hello");
    QTest::newRow("bytes after the data") << QByteArray("#13abc\n") << true << QByteArray("abc");
    QTest::newRow("empty") << QByteArray("#10") << true << QByteArray();
    // The reader is stricter than the scanner: blocks that are cut short or have no length pass
    // through the scanner as units and are refused here.
    QTest::newRow("short data") << QByteArray("#15abc") << false << QByteArray();
    QTest::newRow("short length") << QByteArray("#3") << false << QByteArray();
    QTest::newRow("indefinite") << QByteArray("#0abc") << false << QByteArray();
    QTest::newRow("no hash") << QByteArray("15hello") << false << QByteArray();
    QTest::newRow("not digits") << QByteArray("#2x5hello") << false << QByteArray();
}

void TestDsosimScpi::parsesBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, valid);
    QFETCH(QByteArray, data);

    QByteArray parsed;
    QCOMPARE(ScpiBlock::parse(block, &parsed), valid);
    if (valid) {
        QCOMPARE(parsed, data);
        // Building the block again from its data must give the input back, apart from a line feed
        // behind it: "#13abc" comes from "#13abc\n". A valid row therefore needs the same length
        // digits that header() writes.
        QCOMPARE(ScpiBlock::header(data.size()) + data,
                 block.left(block.size() - (block.endsWith('\n') ? 1 : 0)));
    }
}

QTEST_GUILESS_MAIN(TestDsosimScpi)
#include "tst_dsosimscpi.moc"
