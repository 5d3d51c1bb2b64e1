/*
 * Drives the simulated instrument directly, without sockets: a message goes into execute() and the
 * answer comes back as a list of byte parts plus a flag for answers that never finish. The first
 * tests use the generic family and its configured faults, then a small family defined here shows
 * how handlers reach files, settings, screen and measurements. The later tests take those helpers
 * one by one and finally check how command line and JSON file become instrument configurations.
 * Tests with a _data function run once for each of its rows.
 */
#include <QtTest>

#include <QImage>
#include <QSet>
#include <QTemporaryFile>

#include "tools/dsosim/genericfamily.h"
#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/simfamilyregistry.h"
#include "tools/dsosim/simfilesystem.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simmeasurement.h"
#include "tools/dsosim/simoptions.h"
#include "tools/dsosim/simscreen.h"
#include "tools/dsosim/simsettings.h"

// The instrument model behind the simulator's sockets: the generic family,
// its faults, the file system, setups, measurements, screenshots and the
// options that describe an instrument.
class TestDsosimModel : public QObject
{
    Q_OBJECT

private slots:
    void genericAnswers_data();
    void genericAnswers();
    void blockIsPatternWithLineFeed();
    void largeBlocksShareOnePattern();
    void faultsSpoilAnswers_data();
    void faultsSpoilAnswers();
    void familyTablePlugsIn();
    void fileSystemPaths_data();
    void fileSystemPaths();
    void setupRoundTrip();
    void measurementsFollowSettings();
    void screenshotDecodes();
    void optionsFromCommandLine();
    void optionsRejectWrongValues_data();
    void optionsRejectWrongValues();
    void optionsFromConfigFile();
};

namespace {

// Puts the parts of an answer into one array for comparing. This copies all bytes, so the test
// with answers of about a gigabyte reads the parts through byteAt instead.
QByteArray joined(const SimResponse &response)
{
    QByteArray bytes;
    for (const QByteArray &part : response.parts)
        bytes += part;
    return bytes;
}

// The identity set here is the text that the *IDN? rows expect, so the two have to change
// together.
InstrumentConfig genericConfig()
{
    InstrumentConfig config;
    config.address = QHostAddress(QStringLiteral("127.0.0.60"));
    config.identity = "ACME,DSO-1,42,1.0";
    return config;
}

}  // namespace

void TestDsosimModel::genericAnswers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("identity") << QByteArray("*IDN?") << QByteArray("ACME,DSO-1,42,1.0\n");
    QTest::newRow("lower case, line feed")
        << QByteArray("*idn?\n") << QByteArray("ACME,DSO-1,42,1.0\n");
    QTest::newRow("operation complete") << QByteArray("*OPC?") << QByteArray("1\n");
    // Answers to several queries of one message are joined by a semicolon, and a single line feed
    // ends the whole line.
    QTest::newRow("two queries share one line")
        << QByteArray("*OPC?;*IDN?") << QByteArray("1;ACME,DSO-1,42,1.0\n");
    // A message without any query gets no answer at all, not even a line feed.
    QTest::newRow("commands without answer") << QByteArray("*RST;*CLS;*WAI;*OPC") << QByteArray();
    // The length 7 is given because the data holds a zero byte, at which a plain literal would
    // end: three header bytes, three data bytes and the line feed.
    QTest::newRow("short block") << QByteArray("TEST:BLOC? 3")
                                 << QByteArray("#13\x00\x01\x02\n", 7);
    QTest::newRow("empty block") << QByteArray("test:block? 0") << QByteArray("#10\n");
    // The unknown header adds no text to the answer, only an entry to the error queue. The first
    // SYST:ERR? takes that entry out, so the second one reports an empty queue.
    QTest::newRow("unknown header, then the error queue")
        << QByteArray("NOPE;SYST:ERR?;SYST:ERR?")
        << QByteArray("-113,\"Undefined header\";0,\"No error\"\n");
    // A block query that fails leaves no empty field behind: the answer consists of the error text
    // alone, without a leading semicolon.
    QTest::newRow("block size missing") << QByteArray("TEST:BLOCK?;:SYSTem:ERRor:NEXT?")
                                        << QByteArray("-109,\"Missing parameter\"\n");
    QTest::newRow("block size out of range")
        << QByteArray("TEST:BLOCK? -1;SYST:ERR?") << QByteArray("-222,\"Data out of range\"\n");
}

void TestDsosimModel::genericAnswers()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, answer);

    // A new instrument for each row means that errors queued by one row cannot show up in another.
    SimInstrument instrument(GenericFamily::family(), genericConfig());
    const SimResponse response = instrument.execute(message);
    QVERIFY(!response.never);
    QCOMPARE(joined(response), answer);
}

void TestDsosimModel::blockIsPatternWithLineFeed()
{
    SimInstrument instrument(GenericFamily::family(), genericConfig());
    // 5 MiB + 3 is 5242883, which has seven digits, hence the "#7" header below. It is no multiple
    // of 256, so the pattern has to stop in the middle of a cycle, with the last byte being 2.
    const int size = 5 * 1024 * 1024 + 3;
    const QByteArray answer = joined(instrument.execute("TEST:BLOCK? " + QByteArray::number(size)));
    const QByteArray header = "#7" + QByteArray::number(size);
    // Nine header bytes, the data and one line feed: 9 + 5242883 + 1 = 5242893.
    QCOMPARE(answer.size(), header.size() + size + 1);
    QVERIFY(answer.startsWith(header));
    QCOMPARE(answer.back(), '\n');
    for (int i = 0; i < size; ++i) {
        if (answer.at(header.size() + i) != char(i % 256))
            QFAIL(qPrintable(QStringLiteral("byte %1 is wrong").arg(i)));
    }
}

namespace {

// The byte at offset in the answer made of parts.
char byteAt(const QVector<QByteArray> &parts, qint64 offset)
{
    // Walks along the parts and lowers the offset by each size passed, so that no joined copy is
    // needed. With parts of 11 and 100 bytes, offset 15 is byte 4 of the second part. An offset
    // beyond the end gives a zero byte, which also occurs in the pattern, so callers must stay
    // below the total size.
    for (const QByteArray &part : parts) {
        if (offset < part.size())
            return part.at(int(offset));
        offset -= part.size();
    }
    return '\0';
}

}  // namespace

void TestDsosimModel::largeBlocksShareOnePattern()
{
    // Several large blocks in one message; the last one no longer fits into
    // the instrument's output and is refused with an error.
    SimInstrument instrument(GenericFamily::family(), genericConfig());
    // The first two sizes add up to 1036870912 data bytes and are accepted; the further 200000000
    // bytes are what gets refused.
    const QByteArray sizes[] = {"536870912", "500000000", "200000000"};
    const SimResponse response =
        instrument.execute("TEST:BLOCK? " + sizes[0] + ";TEST:BLOCK? " + sizes[1] +
                           ";TEST:BLOCK? " + sizes[2] + ";SYST:ERR?");
    const QByteArray error = "-225,\"Out of memory\"\n";
    // "#9" and nine length digits make a header of 11 bytes. The sums need qint64 as soon as
    // larger sizes are tried, and the offsets below build on them.
    const qint64 first = 2 + 9 + 536870912;
    const qint64 second = 2 + 9 + 500000000;
    qint64 total = 0;
    for (const QByteArray &part : response.parts)
        total += part.size();
    // The two added ones are the semicolons after the first and the second block. The refused
    // block contributes neither a header nor a separator, so the total is 536870923 + 1 +
    // 500000011 + 1 + 21 = 1036870957.
    QCOMPARE(total, first + 1 + second + 1 + error.size());

    // Every data byte comes from one shared buffer of the pattern: the
    // distinct memory behind the answer stays small whatever the sizes.
    QSet<const char *> buffers;
    // Parts that start at the same address are counted once. A part copied for each block would
    // have its own address and push the sum past the bound of 8 MiB.
    qint64 distinctBytes = 0;
    for (const QByteArray &part : response.parts) {
        if (!buffers.contains(part.constData()))
            distinctBytes += part.size();
        buffers.insert(part.constData());
    }
    QVERIFY2(distinctBytes < 8 * 1024 * 1024, qPrintable(QString::number(distinctBytes)));

    QCOMPARE(byteAt(response.parts, 0), '#');
    QCOMPARE(byteAt(response.parts, first), ';');
    QCOMPARE(byteAt(response.parts, first + 1 + 11), '\0');
    // The offsets cover the start of the data, the end of the first 256 byte cycle, a place beyond
    // 1 MiB and the last byte of the second block. For 1048576 + 17 the expected value is 17, for
    // 499999999 it is 255.
    for (const qint64 offset : {qint64(0), qint64(255), qint64(1048576 + 17), qint64(499999999)}) {
        QCOMPARE(byteAt(response.parts, 11 + offset), char(offset % 256));
        QCOMPARE(byteAt(response.parts, first + 1 + 11 + offset), char(offset % 256));
    }
    QByteArray tail;
    for (qint64 i = first + 1 + second; i < total; ++i)
        tail += byteAt(response.parts, i);
    QCOMPARE(tail, ";" + error);
}

// Each row may name one command line option, without its dashes, and its value. An empty option
// leaves the instrument without a configured fault.
void TestDsosimModel::faultsSpoilAnswers_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("never");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("hang test command")
        << QString() << QString() << QByteArray("TEST:HANG?") << true << QByteArray();
    // The answer finished before the hanging query stays in the response together with its line
    // feed; only the flag tells that the message never completes.
    QTest::newRow("hang one of two")
        << QString() << QString() << QByteArray("*OPC?;TEST:HANG?") << true << QByteArray("1\n");
    // The configured command is upper case and the message lower case, so the fault has to match
    // regardless of case.
    QTest::newRow("hang configured") << "hang-command"
                                     << "*OPC?" << QByteArray("*opc?") << true << QByteArray();
    QTest::newRow("hang leaves others")
        << "hang-command"
        << "*OPC?" << QByteArray("*IDN?") << false << QByteArray("ACME,DSO-1,42,1.0\n");
    QTest::newRow("short identity")
        << "identity-fault"
        << "short" << QByteArray("*IDN?") << false << QByteArray("ACME\n");
    // The header still announces 10 bytes, but only 4 follow before the line feed, which gives 4 +
    // 4 + 1 = 9 bytes in all.
    QTest::newRow("truncated block")
        << "truncate-block"
        << "4" << QByteArray("TEST:BLOCK? 10") << false << QByteArray("#210\x00\x01\x02\x03\n", 9);
}

void TestDsosimModel::faultsSpoilAnswers()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QByteArray, message);
    QFETCH(bool, never);
    QFETCH(QByteArray, answer);

    QStringList arguments{"dsosim", "--listen", "127.0.0.60", "--idn", "ACME,DSO-1,42,1.0"};
    if (!option.isEmpty())
        arguments << "--" + option << value;
    // The fault is passed through the option parser instead of being set in the configuration, so
    // a row also covers the way from the command line to the instrument.
    SimOptions options;
    QString error;
    QVERIFY2(options.parse(arguments, &error), qPrintable(error));
    SimInstrument instrument(GenericFamily::family(), options.instruments().first());
    const SimResponse response = instrument.execute(message);
    QCOMPARE(response.never, never);
    QCOMPARE(joined(response), answer);
}

namespace {

// A family the way a DSO family plugs in: a table of handlers working on the
// instrument's files, settings, screen and measurements.
QString pathArgument(const SimContext &context)
{
    // The handlers that use this take the path as their argument 0; writeFile finds its data in
    // argument 1.
    QByteArray path;
    context.command().stringArgument(0, &path);
    return QString::fromUtf8(path);
}

SimReply saveSetup(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    if (!instrument.fileSystem().writeFile(pathArgument(context),
                                           instrument.settings().serialize()))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

// A missing file and a setup that restore() refuses end in the same error. The restore is tried
// only after the file was read, so a failed read leaves the settings untouched.
SimReply recallSetup(SimContext &context)
{
    QByteArray setup;
    SimInstrument &instrument = context.instrument();
    if (!instrument.fileSystem().readFile(pathArgument(context), &setup) ||
        !instrument.settings().restore(setup))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

SimReply readFile(SimContext &context)
{
    QByteArray data;
    if (!context.instrument().fileSystem().readFile(pathArgument(context), &data))
        return context.fail(-256, "File name not found");
    return context.blockReply(data);
}

// The block is taken apart before the file is touched, so an argument that is no valid block never
// creates or changes a file.
SimReply writeFile(SimContext &context)
{
    QByteArray data;
    if (!context.command().blockArgument(1, &data) ||
        !context.instrument().fileSystem().writeFile(pathArgument(context), data))
        return context.fail(-104, "Data type error");
    return SimReply::nothing();
}

// The picture goes to a fixed path, from where the client fetches it with a separate MMEMory:DATA?
// query.
SimReply hardCopy(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    instrument.fileSystem().writeFile("C:/SCREEN.PNG",
                                      SimScreen::render(instrument.settings(), "PNG"));
    return SimReply::nothing();
}

// The number in the header picks the channel to measure: MEAS2:AMPL? gives suffix 2 and so reads
// the settings of CH2.
SimReply amplitude(SimContext &context)
{
    return SimReply::text(SimMeasurement::text(SimMeasurement::value(
        context.instrument().settings(), context.suffix(0), SimMeasurement::Amplitude)));
}

SimReply setAmplitude(SimContext &context)
{
    context.instrument().settings().setValue(
        "CH" + QByteArray::number(context.suffix(0)) + ":AMPLITUDE", context.command().argument(0));
    return SimReply::nothing();
}

}  // namespace

void TestDsosimModel::familyTablePlugsIn()
{
    // The handlers are added to the common commands, so *IDN? works beside them. As the
    // configuration below sets no identity, the answer is the identity of the family.
    const SimFamily family(
        "EXAMPLE,DSO,1,1", {"C:"},
        SimCommonCommands::entries() + QVector<SimCommandEntry>{
                                           {"MMEMory:SAV", saveSetup},
                                           {"MMEMory:RCL", recallSetup},
                                           {"MMEMory:DATA?", readFile},
                                           {"MMEMory:DATA", writeFile},
                                           {"HCOPy[:IMMediate]", hardCopy},
                                           {"CHANnel#:AMPLitude", setAmplitude},
                                           {"MEASurement#:AMPLitude?", amplitude},
                                       });
    InstrumentConfig config;
    SimInstrument instrument(family, config);
    QCOMPARE(joined(instrument.execute("*IDN?")), QByteArray("EXAMPLE,DSO,1,1\n"));

    // Save, download, change, upload and recall a setup.
    instrument.execute("CHAN2:AMPL 2.5;:MMEM:SAV 'C:\\a.set'");
    const QByteArray download = joined(instrument.execute("MMEM:DATA? 'C:\\a.set'"));
    QByteArray setup;
    QVERIFY(ScpiBlock::parse(download, &setup));
    instrument.execute("CHAN2:AMPL 1");
    // The measured amplitude is twice the one set, so 1 reads as 2. After the recall the saved 2.5
    // reads as 5, which proves that the setting came from the uploaded file and not from the last
    // command.
    QCOMPARE(joined(instrument.execute("MEAS2:AMPL?")), QByteArray("2.000000E+00\n"));
    // The setup travels as a block with its byte count in front, so its own bytes cannot be taken
    // for separators. The recall spells the path in another case than the upload and must find the
    // same file.
    instrument.execute("MMEM:DATA 'C:/b.set'," + ScpiBlock::header(setup.size()) + setup +
                       ";:MMEM:RCL 'c:/B.SET'");
    QCOMPARE(joined(instrument.execute("MEAS2:AMPL?;SYST:ERR?")),
             QByteArray("5.000000E+00;0,\"No error\"\n"));

    // A corrupted upload is refused and leaves the settings alone.
    instrument.execute("MMEM:DATA 'C:/c.set',#14junk;:MMEM:RCL 'C:/c.set'");
    // "#14junk" is a well formed block of four bytes, so the upload itself succeeds. The first
    // error in the queue therefore stems from the recall, where restore() refuses the contents.
    QCOMPARE(instrument.nextError(), QByteArray("-256,\"File name not found\""));
    QCOMPARE(joined(instrument.execute("MEAS2:AMPL?")), QByteArray("5.000000E+00\n"));

    // A screenshot lands in the file system and downloads as a PNG block.
    instrument.execute("HCOP");
    QByteArray png;
    // The download uses another case than the path written by hardCopy, and the block header has
    // to come off before the image can be decoded.
    QVERIFY(ScpiBlock::parse(joined(instrument.execute("MMEM:DATA? 'C:/screen.png'")), &png));
    QVERIFY(!QImage::fromData(png, "PNG").isNull());
}

void TestDsosimModel::fileSystemPaths_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("readBack");

    // The columns are the directory that must exist, the path to write, whether writing works, and
    // another spelling of the same file for reading it back.
    QTest::newRow("drive, backslashes, any case")
        << "C:\\halv"
        << "C:\\halv\\velt.png" << true << "c:/HALV/Velt.PNG";
    QTest::newRow("relative to the current directory")
        << "/INT/SETTINGS"
        << "HALV.SET" << true << "/int/settings/halv.set";
    // The path resolves to /media/SD/velt.png. The directory x was never made, so dot-dot has to
    // cancel it without looking it up.
    QTest::newRow("dot and dot-dot") << "/media/SD"
                                     << "/media/SD/./x/../velt.png" << true << "/MEDIA/SD/VELT.PNG";
    // Writing does not create missing directories: only C:\halv is made for this row, so a file
    // under C:\other is refused.
    QTest::newRow("missing directory") << "C:\\halv"
                                       << "C:\\other\\velt.png" << false << QString();
    QTest::newRow("above the root") << "/INT"
                                    << "/../x" << false << QString();
}

void TestDsosimModel::fileSystemPaths()
{
    QFETCH(QString, directory);
    QFETCH(QString, written);
    QFETCH(bool, writable);
    QFETCH(QString, readBack);

    SimFileSystem files(
        {QStringLiteral("C:"), QStringLiteral("/INT/SETTINGS"), QStringLiteral("/media/SD")});
    QVERIFY(files.changeDirectory(QStringLiteral("/INT/SETTINGS")));
    QCOMPARE(files.currentDirectory(), QStringLiteral("/INT/SETTINGS"));
    // The parents of the given paths exist without being made, here INT and MEDIA. Names are
    // listed in upper case, and the drive C: does not appear under the slash root.
    QCOMPARE(files.list(QStringLiteral("/")),
             (QStringList{QStringLiteral("INT"), QStringLiteral("MEDIA")}));
    // Only directories on the drive have to be made first. Those of the other rows belong to the
    // paths given to the constructor, and /INT exists as the parent of one of them.
    if (directory.startsWith(QLatin1String("C:")))
        QVERIFY(files.makeDirectory(directory));
    QVERIFY(!files.makeDirectory(directory));  // exists already
    QCOMPARE(files.writeFile(written, "data"), writable);
    // The rows that refuse the write have no path to read back, so they end here.
    if (!writable)
        return;
    QByteArray data;
    QVERIFY(files.readFile(readBack, &data));
    QCOMPARE(data, QByteArray("data"));
    // Listings show upper case names, so the expected name is converted: "c:/HALV/Velt.PNG"
    // becomes "VELT.PNG", looked up in the listing of "c:/HALV".
    const QString file = readBack.section(QLatin1Char('/'), -1).toUpper();
    QVERIFY(files.list(readBack.section(QLatin1Char('/'), 0, -2)).contains(file));
    // Removing the file under one spelling must make it vanish under the other, since both name a
    // single file.
    QVERIFY(files.removeFile(readBack));
    QVERIFY(!files.fileExists(written));
}

void TestDsosimModel::setupRoundTrip()
{
    SimSettings settings;
    // The key is written in lower case and read in upper case below, so keys must not depend on
    // case. After the reset the value is the default "1".
    settings.setValue("ch1:amplitude", "2.5");
    const QByteArray setup = settings.serialize();
    settings.reset();
    QCOMPARE(settings.value("CH1:AMPLITUDE"), QByteArray("1"));
    // A setup that changed on its way back is refused, as DSOs do with a
    // checksum error; one extra line feed is enough.
    QVERIFY(!settings.restore(setup + '\n'));
    // The change keeps the length of the setup, so comparing sizes alone would not notice it;
    // restore() has to check the contents.
    QByteArray changed = setup;
    changed.replace("2.5", "2.6");
    QVERIFY(!settings.restore(changed));
    QVERIFY(!settings.restore(QByteArray()));
    // The refused setups must not have been applied in part: the default is still there until the
    // unchanged setup is restored.
    QCOMPARE(settings.value("CH1:AMPLITUDE"), QByteArray("1"));
    QVERIFY(settings.restore(setup));
    QCOMPARE(settings.value("CH1:AMPLITUDE"), QByteArray("2.5"));
}

void TestDsosimModel::measurementsFollowSettings()
{
    SimSettings settings;
    settings.setValue("CH2:AMPLITUDE", "0.75");
    settings.setValue("CH2:FREQUENCY", "4000");
    // Peak to peak is twice the amplitude, 2 * 0.75 = 1.5, and the period is the inverse of the
    // frequency, 1 / 4000 = 0.00025. Channel 1 was not set and reports its default of 1000.
    QCOMPARE(SimMeasurement::value(settings, 2, SimMeasurement::PeakToPeak), 1.5);
    QCOMPARE(SimMeasurement::value(settings, 2, SimMeasurement::Frequency), 4000.0);
    QCOMPARE(SimMeasurement::value(settings, 2, SimMeasurement::Period), 0.00025);
    QCOMPARE(SimMeasurement::value(settings, 1, SimMeasurement::Frequency), 1000.0);
    QCOMPARE(SimMeasurement::text(1500), QByteArray("1.500000E+03"));
}

void TestDsosimModel::screenshotDecodes()
{
    SimSettings settings;
    for (const char *format : {"PNG", "BMP"}) {
        const QByteArray bytes = SimScreen::render(settings, format);
        const QImage image = QImage::fromData(bytes, format);
        QVERIFY2(!image.isNull(), format);
        QCOMPARE(image.size(), QSize(800, 480));
    }
    // A format that cannot be written gives empty bytes instead of a picture in some other format.
    QVERIFY(SimScreen::render(settings, "NOSUCHFORMAT").isEmpty());
}

void TestDsosimModel::optionsFromCommandLine()
{
    SimOptions options;
    QString error;
    // Each --listen adds one instrument, while the other options apply to all of them. The second
    // instrument is checked below because it shows that the values are not kept for the first
    // only.
    QVERIFY2(options.parse({"dsosim", "--listen", "127.0.0.61", "--listen", "127.0.0.62",
                            "--family", "GENERIC", "--portmapper-port", "1111", "--socket-port",
                            "5026", "--delay", "250", "--drop-after", "3"},
                           &error),
             qPrintable(error));
    QCOMPARE(options.instruments().size(), 2);
    const InstrumentConfig &second = options.instruments().at(1);
    QCOMPARE(second.address, QHostAddress(QStringLiteral("127.0.0.62")));
    QCOMPARE(second.portmapperPort, quint16(1111));
    QCOMPARE(second.socketPort, quint16(5026));
    QCOMPARE(second.faults.answerDelayMs, 250);
    QCOMPARE(second.faults.dropAfterOperations, 3);
    // No block is cut by default. That state is -1, since 0 is a usable value that cuts a block
    // down to no data at all.
    QCOMPARE(second.faults.truncateBlock, -1);
    QVERIFY(SimFamilyRegistry::find(second.family));
}

void TestDsosimModel::optionsRejectWrongValues_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no instrument") << QStringList{};
    QTest::newRow("bad address") << QStringList{"--listen", "127.0.0.300"};
    QTest::newRow("IPv6") << QStringList{"--listen", "::1"};
    // From here on the rows start with a valid --listen address, so the refusal has to come from
    // what follows it.
    QTest::newRow("unknown family") << QStringList{"--listen", "127.0.0.60", "--family", "tek"};
    QTest::newRow("port too large")
        << QStringList{"--listen", "127.0.0.60", "--socket-port", "65536"};
    QTest::newRow("negative delay") << QStringList{"--listen", "127.0.0.60", "--delay", "-5"};
    QTest::newRow("unknown identity fault")
        << QStringList{"--listen", "127.0.0.60", "--identity-fault", "odd"};
    QTest::newRow("unknown option") << QStringList{"--listen", "127.0.0.60", "--frobnicate"};
    QTest::newRow("listen and config")
        << QStringList{"--listen", "127.0.0.60", "--config", "x.json"};
}

void TestDsosimModel::optionsRejectWrongValues()
{
    QFETCH(QStringList, arguments);
    SimOptions options;
    QString error;
    QVERIFY(!options.parse(QStringList{"dsosim"} + arguments, &error));
    // A refusal without a message would leave the user without a reason, so the text is required
    // for every row.
    QVERIFY(!error.isEmpty());
}

void TestDsosimModel::optionsFromConfigFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(R"({
        "portmapperPort": 1111,
        "faults": { "delayMs": 10 },
        "instruments": [
            { "listen": "127.0.0.63", "idn": "A,B,C,D" },
            { "listen": "127.0.0.64", "socketPort": 6000, "maxRecvSize": 4096,
              "faults": { "hangCommand": "*OPC?", "identity": "garbage",
                          "dropDuringTransfer": 100, "stallDuringTransfer": 50,
                          "truncateBlock": 0, "dropCommand": "*RST",
                          "silentCommand": "*TRG", "faultAfter": "*CLS" } }
        ]
    })");
    // Closing flushes the text to disk, so the parser can read it by name. The file itself stays
    // until the QTemporaryFile object is destroyed.
    file.close();

    SimOptions options;
    QString error;
    // Values are layered: the command line gives 5999 to an instrument without its own socketPort,
    // while the second one keeps its 6000. The same holds for faults, where the second instrument
    // adds its own entries and still inherits the delay of 10 from the top level.
    QVERIFY2(
        options.parse({"dsosim", "--socket-port", "5999", "--config", file.fileName()}, &error),
        qPrintable(error));
    QCOMPARE(options.instruments().size(), 2);
    const InstrumentConfig &first = options.instruments().at(0);
    const InstrumentConfig &second = options.instruments().at(1);
    QCOMPARE(first.identity, QByteArray("A,B,C,D"));
    QCOMPARE(first.portmapperPort, quint16(1111));
    QCOMPARE(first.socketPort, quint16(5999));
    QCOMPARE(first.faults.answerDelayMs, 10);
    QCOMPARE(second.socketPort, quint16(6000));
    QCOMPARE(second.maxRecvSize, quint32(4096));
    QCOMPARE(second.faults.answerDelayMs, 10);
    QCOMPARE(second.faults.hangCommand, QByteArray("*OPC?"));
    QCOMPARE(second.faults.identity, InstrumentConfig::IdentityFault::Garbage);
    QCOMPARE(second.faults.dropDuringTransfer, 100);
    QCOMPARE(second.faults.stallDuringTransfer, 50);
    QCOMPARE(second.faults.truncateBlock, 0);
    QCOMPARE(second.faults.dropCommand, QByteArray("*RST"));
    QCOMPARE(second.faults.silentCommand, QByteArray("*TRG"));
    QCOMPARE(second.faults.faultAfter, QByteArray("*CLS"));

    // The spoiled identity contains a zero byte but no line feed, as a line feed inside it would
    // look like the end of the answer.
    const QByteArray garbage = SimInstrument(GenericFamily::family(), second).identity();
    QVERIFY(!garbage.contains('\n'));
    QVERIFY(garbage.contains('\0'));

    // A typo is an error, not a silently ignored key.
    QVERIFY(file.open());
    // The new text is shorter than the old one, so without emptying the file the rest of the old
    // text would follow it and the parse could fail for the wrong reason.
    file.resize(0);
    file.write(R"({ "instruments": [ { "listen": "127.0.0.63", "faults": { "delay": 5 } } ] })");
    file.close();
    SimOptions typo;
    QVERIFY(!typo.parse({"dsosim", "--config", file.fileName()}, &error));
    // The known key is delayMs. The message has to name the wrong key, which also shows that the
    // parse failed because of it.
    QVERIFY2(error.contains(QLatin1String("delay")), qPrintable(error));
}

// This main creates no GUI application, so the test runs without a display and rendering the
// screenshots has to work that way too.
QTEST_GUILESS_MAIN(TestDsosimModel)
#include "tst_dsosimmodel.moc"
