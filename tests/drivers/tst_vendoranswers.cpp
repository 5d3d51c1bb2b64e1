/*
 * Passes fixed byte strings to the drivers' answer parsers and compares the results, so no DSO or
 * connection is involved. Most tests come in pairs, where the function ending in _data fills a
 * table and its partner runs once per row. The parsers report success apart from the value, and
 * the rows pin down both, including what is left in the output when parsing fails. The two
 * callback wrappers in VendorContract are called directly with a made-up request result, and
 * captured log lines are checked along with what they pass on.
 */
#include "tests/common/logcapture.h"
#include "tests/common/testpicture.h"

#include "drivers/agilent.h"
#include "drivers/lecroy.h"
#include "drivers/rohdeschwarz.h"
#include "drivers/tektronix.h"
#include "drivers/vendorcontract.h"

#include <QImage>
#include <QLocale>
#include <QTest>

// How the vendor drivers turn their DSOs' answers into results: measurement
// answers, block headers, screen dumps. The requests themselves run against
// simulated DSOs in tst_vendordrivers.
class TestVendorAnswers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the table of a test by the suffix _data, so a test and its table have to be
    // renamed together.
    void tektronixMeasurement_data();
    void tektronixMeasurement();
    void conversionLeavesDefaultLocale();
    void blockHeaderRemoval_data();
    void blockHeaderRemoval();
    void setupForwarding_data();
    void setupForwarding();
    void screenDumpHandling_data();
    void screenDumpHandling();
    void agilentMeasurement_data();
    void agilentMeasurement();
    void agilentScreenshot_data();
    void agilentScreenshot();
    void rohdeSchwarzMeasurement_data();
    void rohdeSchwarzMeasurement();
    void lecroySetup_data();
    void lecroySetup();
    void lecroySetupCommand_data();
    void lecroySetupCommand();
    void lecroyMeasurement_data();
    void lecroyMeasurement();
};

namespace {

// Compared with whole log lines, so a longer message containing these words would not match.
const QString WrongAnswer = QStringLiteral("Wrong answer");

}  // namespace

void TestVendorAnswers::tektronixMeasurement_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");

    // The number is taken from behind the space: 1.25E-3 gives 0.00125, and the line feed does no
    // harm.
    QTest::newRow("header form") << QByteArray("MEASUREMENT:MEAS1:VALUE 1.25E-3\n") << true
                                 << 0.00125;
    QTest::newRow("bare number") << QByteArray("1.25E-3\n") << true << 0.00125;
    // What the DSO answers when it has no valid reading is still a number.
    QTest::newRow("no reading") << QByteArray("9.91E37\n") << true << 9.91E37;
    QTest::newRow("header form of no reading")
        << QByteArray("MEASUREMENT:MEAS2:VALUE 9.91E37") << true << 9.91E37;
    // On failure the output is set to 0.0 and not left as it was; the test starts it at -1.0 to
    // see the difference.
    QTest::newRow("NONE") << QByteArray("NONE\n") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    // A header followed by something that is no number is no reading of 0.
    QTest::newRow("header form without number")
        << QByteArray("MEASUREMENT:MEAS1:VALUE NONE\n") << false << 0.0;
    // Ends in a valid number, but three words are neither a bare number nor a header with its
    // value.
    QTest::newRow("three parts") << QByteArray("MEAS1 VALUE 1.5") << false << 0.0;
    // The length 7 is needed because a QByteArray made from a plain literal would end at the NUL.
    // The literal is split because \0 followed directly by 7 would be read as the single octal
    // escape \07.
    QTest::newRow("text after NUL is ignored") << QByteArray(
                                                      "2.5E0\0"
                                                      "7",
                                                      7)
                                               << true << 2.5;
}

void TestVendorAnswers::tektronixMeasurement()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(double, value);

    LogCapture log;
    double measured = -1.0;
    QCOMPARE(Tektronix::measurementFromAnswer(answer, &measured), success);
    QCOMPARE(measured, value);
    // The message has to appear for each failed answer and must not appear for a good one.
    QCOMPARE(log.lines().contains(WrongAnswer), !success);
}

void TestVendorAnswers::conversionLeavesDefaultLocale()
{
    // The GUI thread reads the default; here one in which "1.25E-3" is no number.
    const QLocale original;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    bool ok = false;
    const double value = VendorContract::toNumber(QStringLiteral("1.25E-3"), &ok);
    // A default-constructed QLocale takes the current default, so this records what toNumber left
    // behind. It has to happen before the next line restores the original.
    const QLocale after;
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the German locale to the tests that follow.
    QLocale::setDefault(original);

    QVERIFY(ok);
    QCOMPARE(value, 0.00125);
    QCOMPARE(after, german);
}

// The second byte says how many length digits follow, and two bytes plus that many digits are
// removed. The announced length itself does not trim the data: #9000000005 loses 2 + 9 = 11 bytes,
// and the line feed behind the five bytes of SETUP stays.
void TestVendorAnswers::blockHeaderRemoval_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("#9") << QByteArray("#9000000005SETUP\n") << QByteArray("SETUP\n");
    QTest::newRow("#8") << QByteArray("#800000003abc") << QByteArray("abc");
    QTest::newRow("#4") << QByteArray("#41234") + QByteArray(1234, 'x') << QByteArray(1234, 'x');
    // The first byte is not checked.
    QTest::newRow("no hash") << QByteArray("X3003abc") << QByteArray("abc");
    // A non-digit counts as 0: two bytes go.
    QTest::newRow("non-digit count") << QByteArray("#Xabcd") << QByteArray("abcd");
    // Comes back unchanged, although by the digit count its three bytes would be a complete header
    // with no data.
    QTest::newRow("shorter than 4 bytes") << QByteArray("#1a") << QByteArray("#1a");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestVendorAnswers::blockHeaderRemoval()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, kept);

    QCOMPARE(VendorContract::removeBlockHeader(answer), kept);
}

// An answer passes if it is no block or if its block is complete. A complete block needs the bytes
// before the hash, the hash, the digit count, the length digits and the announced data; bytes
// beyond that, such as a line end, are allowed.
void TestVendorAnswers::setupForwarding_data()
{
    QTest::addColumn<bool>("requestSucceeded");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("text") << true << QByteArray(":HEADER 1;:ACQUIRE:MODE SAMPLE\n") << true
                          << QStringList();
    QTest::newRow("block") << true << QByteArray("#15abcde\n") << true << QStringList();
    // #15 takes 3 bytes and announces 5, so 8 are needed. This row has exactly 8, the one before
    // has 9 with its line end, and the next has 7 and fails, even though its line feed is counted.
    QTest::newRow("block without line end")
        << true << QByteArray("#15abcde") << true << QStringList();
    // The DSO announced more than it sent: a setup cut short is no setup.
    QTest::newRow("block ended early")
        << true << QByteArray("#15abc\n") << false
        << QStringList{QStringLiteral("Block answer shorter than its header: 7 of 8 bytes")};
    // The block behind the answer's header: the learn string of an Agilent
    // InfiniiVision is the command that restores it, a LeCroy panel setup
    // carries its command's name.
    QTest::newRow("learn string") << true << QByteArray(":SYST:SET #800000005abcde\n") << true
                                  << QStringList();
    // The count covers the whole answer: 10 bytes of command, 10 of block header and 5 announced
    // make 25, while 10 + 10 + 3 and the line feed make 24.
    QTest::newRow("learn string ended early")
        << true << QByteArray(":SYST:SET #800000005abc\n") << false
        << QStringList{QStringLiteral("Block answer shorter than its header: 24 of 25 bytes")};
    // 5 bytes up to the hash, 3 of block header and 5 announced make 13, of which 11 came.
    QTest::newRow("panel setup ended early")
        << true << QByteArray("PNSU #15abc") << false
        << QStringList{QStringLiteral("Block answer shorter than its header: 11 of 13 bytes")};
    QTest::newRow("common command ended early")
        << true << QByteArray("*LRN #15abc") << false
        << QStringList{QStringLiteral("Block answer shorter than its header: 11 of 13 bytes")};
    // Text that holds a hash elsewhere is no block.
    QTest::newRow("hash after a setting")
        << true << QByteArray(":DISP:LAB 1,#15abc\n") << true << QStringList();
    // Only a single word may stand between the start and the hash. With two words the answer is
    // taken as text, so the missing data bytes do not matter.
    QTest::newRow("hash after two words")
        << true << QByteArray("SET UP #15abc\n") << true << QStringList();
    // A request that failed is passed on as a failure without a log line of its own.
    QTest::newRow("failed request") << false << QByteArray() << false << QStringList();
}

void TestVendorAnswers::setupForwarding()
{
    QFETCH(bool, requestSucceeded);
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(QStringList, logged);

    LogCapture log;
    int calls = 0;
    // Starts as the opposite of the expected result, so a callback that is never called can't
    // pass.
    bool forwarded = !success;
    QByteArray setup("unset");
    // forwardingSetup wraps the receiver in a callable that takes a request's result, and that
    // callable is run here at once.
    VendorContract::forwardingSetup([&](bool ok, const QByteArray &data) {
        ++calls;
        forwarded = ok;
        setup = data;
    })(requestSucceeded, answer);
    QCOMPARE(calls, 1);
    QCOMPARE(forwarded, success);
    // On success the bytes arrive unchanged, block header included; on failure the receiver gets
    // an empty array and none of the partial data.
    QCOMPARE(setup, success ? answer : QByteArray());
    QCOMPARE(log.lines(), logged);
}

void TestVendorAnswers::screenDumpHandling_data()
{
    QTest::addColumn<bool>("requestSucceeded");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("logged");

    const QByteArray image = pngPicture(QSize(32, 24));
    // The size is taken from the picture made above, as the length of a PNG depends on its
    // compression. Log lines are compared exactly, so the two spaces after the colon count.
    QTest::newRow("image") << true << image << true << QSize(32, 24)
                           << QStringList{
                                  QStringLiteral("received picture data:  %1").arg(image.size())};
    // The screenshot page judges a null image; the request itself succeeded.
    QTest::newRow("empty answer") << true << QByteArray() << true << QSize(0, 0)
                                  << QStringList{QStringLiteral("received picture data:  0"),
                                                 QStringLiteral("image is null")};
    // The six bytes are logged as received, then decoding fails. Success stays true, so a receiver
    // has to check the image for null as well.
    QTest::newRow("no image") << true << QByteArray("ERROR\n") << true << QSize(0, 0)
                              << QStringList{QStringLiteral("received picture data:  6"),
                                             QStringLiteral("image is null")};
    // Nothing is logged, which tells a failed request from an answer that was empty.
    QTest::newRow("failed request")
        << false << QByteArray() << false << QSize(0, 0) << QStringList();
}

void TestVendorAnswers::screenDumpHandling()
{
    QFETCH(bool, requestSucceeded);
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(QSize, size);
    QFETCH(QStringList, logged);

    LogCapture log;
    int calls = 0;
    bool reported = !success;
    QImage image;
    VendorContract::decodingScreenDump([&](bool ok, QImage received) {
        ++calls;
        reported = ok;
        image = received;
    })(requestSucceeded, answer);

    QCOMPARE(calls, 1);
    QCOMPARE(reported, success);
    QCOMPARE(image.size(), size);
    // A null QImage has the size 0 x 0, which is why the rows use that size for no picture.
    QCOMPARE(image.isNull(), size.isEmpty());
    QCOMPARE(log.lines(), logged);
}

void TestVendorAnswers::agilentMeasurement_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");

    // Each name is followed by its own readings, and the first of them is the result: 0.15 for
    // channel 1, not 0.14 or 0.16. Channel 2 is reached only by stepping over those extra
    // readings, and its value parses with the line feed attached.
    const QByteArray list("Vpp(1),1.5E-01,1.4E-01,1.6E-01,Freq(2),1.0E+03\n");
    QTest::newRow("channel 1") << list << 1 << true << 0.15;
    QTest::newRow("channel 2") << list << 2 << true << 1000.0;
    // No third name: the last number read comes with the failure.
    QTest::newRow("channel 3") << list << 3 << false << 1000.0;
    // The part after the first name is a name, not a reading of 0.
    QTest::newRow("two names") << QByteArray("Vpp(1),Freq(2),1.0E+03") << 1 << false << 0.0;
    // The wanted name is there but nothing follows it, so the search must end in a failure and not
    // read past the list.
    QTest::newRow("list ends with the name")
        << QByteArray("Vpp(1),1.5E-01,Freq(2)") << 2 << false << 0.0;
    // Gives the same value as the failures around it; only the returned bool tells a true 0 from
    // no reading.
    QTest::newRow("a reading of 0") << QByteArray("Vpp(1),0,Freq(2),1.0E+03") << 1 << true << 0.0;
    QTest::newRow("empty") << QByteArray() << 1 << false << 0.0;
}

void TestVendorAnswers::agilentMeasurement()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, channel);
    QFETCH(bool, success);
    QFETCH(double, value);

    // No row expects -1.0, so the function has to write the output on failure too.
    double measured = -1.0;
    QCOMPARE(Agilent::measurementFromList(answer, channel, &measured), success);
    QCOMPARE(measured, value);
}

void TestVendorAnswers::agilentScreenshot_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("image");

    const QByteArray image = pngPicture(QSize(8, 6));
    // Padded to the eight digits that #8 promises: a picture of 120 bytes would give 00000120.
    const QByteArray length = QByteArray::number(image.size()).rightJustified(8, '0');
    // Only the header goes. The line feed behind the picture stays in the result.
    QTest::newRow("#8 block") << "#8" + length + image + "\n" << image + "\n";
    // A picture without a block header has to come back whole. By the rule in blockHeaderRemoval
    // two bytes would go, since the second byte of a PNG file is the letter P and no digit.
    QTest::newRow("PNG signature") << image << image;
}

void TestVendorAnswers::agilentScreenshot()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, image);

    QCOMPARE(Agilent::screenshotFromAnswer(answer), image);
    // Decoding the result shows that the trailing line feed does not keep the picture from
    // loading.
    QCOMPARE(QImage::fromData(Agilent::screenshotFromAnswer(answer)).size(), QSize(8, 6));
}

void TestVendorAnswers::rohdeSchwarzMeasurement_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");

    QTest::newRow("number") << QByteArray("1.25E-03\n") << true << 0.00125;
    QTest::newRow("negative") << QByteArray("-2.5E+00") << true << -2.5;
    // A measured 0 succeeds, while the rows below give the same 0.0 with a failure.
    QTest::newRow("zero") << QByteArray("0\n") << true << 0.0;
    // No number is no reading of 0.
    QTest::newRow("no number") << QByteArray("---\n") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
}

void TestVendorAnswers::rohdeSchwarzMeasurement()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(double, value);

    double measured = -1.0;
    QCOMPARE(RohdeSchwarz::measurementFromAnswer(answer, &measured), success);
    QCOMPARE(measured, value);
}

void TestVendorAnswers::lecroySetup_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QByteArray>("setup");

    // The PNSU line, lines starting with an apostrophe and empty lines are dropped, and each line
    // kept ends in a single line feed whatever its ending was.
    QTest::newRow("comment and empty lines")
        << QByteArray("PNSU\r\n' XStreamDSO ConfigurationVBScript\r\n\r\nA\r\nB\r\n") << true
        << QByteArray("A\nB\n");
    // The block header shares the first line with PNSU and goes with it.
    QTest::newRow("header with a block")
        << QByteArray("PNSU #9000000031\r\n'c\r\napp.Acquisition.C1.VerScale = 0.2\r\n\n") << true
        << QByteArray("app.Acquisition.C1.VerScale = 0.2\n");
    // C has no line end in the answer but gets one in the setup.
    QTest::newRow("line feeds only")
        << QByteArray("PNSU\nA\n\n'B\nC") << true << QByteArray("A\nC\n");
    // Labels in the DSO's code page (Windows-1252 on the X-Stream DSOs) or in
    // UTF-8 keep their bytes.
    QTest::newRow("Windows-1252 label")
        << QByteArray("PNSU\r\napp.Acquisition.C1.LabelsText = \"10 \xB5V \xE9t\xE9\"\r\n") << true
        << QByteArray("app.Acquisition.C1.LabelsText = \"10 \xB5V \xE9t\xE9\"\n");
    // The two bytes of the UTF-8 character must stay two. When changing such literals, note that a
    // hex escape runs on through any hex digits that follow it; here the V ends it.
    QTest::newRow("UTF-8 label")
        << QByteArray("PNSU\r\napp.Acquisition.C1.LabelsText = \"10 \xC2\xB5V\"\r\n") << true
        << QByteArray("app.Acquisition.C1.LabelsText = \"10 \xC2\xB5V\"\n");
    // A panel without settings is a success with an empty setup, unlike the empty answer below,
    // which has no header at all.
    QTest::newRow("header only") << QByteArray("PNSU\r\n") << true << QByteArray();
    QTest::newRow("no panel setup") << QByteArray("A\r\nB\r\n") << false << QByteArray();
    QTest::newRow("header in lower case") << QByteArray("pnsu\r\nA\r\n") << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestVendorAnswers::lecroySetup()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(QByteArray, setup);

    // On failure this must be emptied too, so that no caller goes on with an earlier setup.
    QByteArray kept("stale");
    QCOMPARE(Lecroy::setupFromPanel(answer, &kept), success);
    QCOMPARE(kept, setup);
}

// The setup is sent as one string in apostrophes, so each apostrophe inside is doubled, or it
// would end the string early. Line feeds and all other bytes pass through as they are.
void TestVendorAnswers::lecroySetupCommand_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("lines") << QByteArray("A = 1\nB = 2\n") << QByteArray("VBS 'A = 1\nB = 2\n'");
    // Doubling applies everywhere, in text, before a note and in pairs: Bob's becomes Bob''s, and
    // two apostrophes become four.
    QTest::newRow("apostrophes") << QByteArray("L = \"Bob's\" ' note\nM = \"''\"\n")
                                 << QByteArray("VBS 'L = \"Bob''s\" '' note\nM = \"''''\"\n'");
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("L = \"\xB5\xE9\"\n") << QByteArray("VBS 'L = \"\xB5\xE9\"\n'");
    QTest::newRow("empty") << QByteArray() << QByteArray("VBS ''");
}

void TestVendorAnswers::lecroySetupCommand()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, command);

    QCOMPARE(Lecroy::setupCommand(setup), command);
}

void TestVendorAnswers::lecroyMeasurement_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");

    // Split at the commas, the second part is 2.88E-02 V, and the number is what stands before the
    // space.
    QTest::newRow("three parts") << QByteArray("C1:PAVA CUST1,2.88E-02 V,OK\n") << true << 0.0288;
    QTest::newRow("three parts, no unit")
        << QByteArray("C2:PAVA CUST2,1.0E+03,OK") << true << 1000.0;
    // The unit glued to the number leaves nothing to read: no reading of 0.
    QTest::newRow("two parts") << QByteArray("C1:PAVA CUST1,2.88E-02V") << false << 0.0;
    // Has all three parts, but the asterisks in place of the value are no number.
    QTest::newRow("no value") << QByteArray("C1:PAVA CUST1,**** V,IV") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    // Same layout and value as the first row; without the word PAVA the answer is refused.
    QTest::newRow("no PAVA") << QByteArray("C1:PARAMETER_VALUE CUST1,2.88E-02 V,OK") << false
                             << 0.0;
}

void TestVendorAnswers::lecroyMeasurement()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    QFETCH(double, value);

    double measured = -1.0;
    QCOMPARE(Lecroy::measurementFromAnswer(answer, &measured), success);
    QCOMPARE(measured, value);
}

// Creates no GUI application, so the tests run without a display; QImage can decode pictures
// without one.
QTEST_GUILESS_MAIN(TestVendorAnswers)
#include "tst_vendoranswers.moc"
