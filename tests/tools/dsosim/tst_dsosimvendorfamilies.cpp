/*
 * Hands SCPI messages to simulated DSOs in the same process and compares the bytes that come back.
 * A family name is looked up in the registry, a SimInstrument is built from that family and a
 * config, and execute() returns a response whose parts are joined for comparison. Errors do not
 * travel with the answer; the tests read them separately through nextError(). The tests that take
 * rows build a fresh instrument per row, so settings and files carry over between the messages of
 * one row but not to the next. Within a row the order of messages matters, since later ones rely
 * on modes, names, directories and files that earlier ones set up.
 */
#include <QtTest>

#include <QImage>

#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/simfamilyregistry.h"
#include "tools/dsosim/siminstrument.h"

// The DSO families that driver scripts talk to, at the SCPI level: their
// identities, the commands of their scripts with the answers in each
// family's own format, setups that restore the DSO, screens of the model's
// size, files, and commands they do not know.
class TestDsosimVendorFamilies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: identities_data() fills the table, then identities() runs
    // once per row with QFETCH reading the columns. Column names and types must match between the
    // two.
    void identities_data();
    void identities();
    void answers_data();
    void answers();
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void setupRestoresSettings_data();
    void setupRestoresSettings();
    void corruptSetupIsRefused_data();
    void corruptSetupIsRefused();
    void screenshots_data();
    void screenshots();
    void tektronixFiles();
    void keysightMeasurementList();
    void rohdeSchwarzSetupFiles_data();
    void rohdeSchwarzSetupFiles();
    void rohdeSchwarzFiles();
    void completionWaitsForWork_data();
    void completionWaitsForWork();
    void completionNeverComesUnderFault();
};

namespace {

// A response can hold its answer in several parts, while the tests compare it as one byte string.
// No parts give an empty array, which is how refusesWhatItDoesNotKnow() recognises that nothing
// was answered. The response's delayMs and never are lost here, so the completion tests look at
// the SimResponse itself.
QByteArray joined(const SimResponse &response)
{
    QByteArray bytes;
    for (const QByteArray &part : response.parts)
        bytes += part;
    return bytes;
}

// One instrument of a family, with the family's own identity unless one is
// given.
struct Instrument
{
    // The family must be a registered name, because the result of find() is dereferenced at once.
    explicit Instrument(const QString &family, const QByteArray &identity = QByteArray())
        : config(configFor(identity)), instrument(*SimFamilyRegistry::find(family), config)
    {
    }

    // Static, so that it can run in the initialiser list before the object is complete, and so
    // that completionNeverComesUnderFault() can take the same config and add a fault to it.
    static InstrumentConfig configFor(const QByteArray &identity)
    {
        InstrumentConfig config;
        config.address = QHostAddress(QStringLiteral("127.0.0.180"));
        config.identity = identity;
        return config;
    }

    // Sends each message in turn and returns the last one's answer.
    QByteArray run(const QByteArrayList &messages)
    {
        // Starts empty, so an empty message list yields an empty answer.
        QByteArray answer;
        // Answers to earlier messages are overwritten. A query in the middle of a list, such as
        // "*OPC?" before a file is read, therefore leaves no trace in the result; errors have to
        // be asked for with nextError().
        for (const QByteArray &message : messages)
            answer = joined(instrument.execute(message));
        return answer;
    }

    // Must stay declared before instrument: members are initialised in declaration order, and the
    // instrument's constructor is passed this config.
    InstrumentConfig config;
    SimInstrument instrument;
};

}  // namespace

void TestDsosimVendorFamilies::identities_data()
{
    QTest::addColumn<QString>("family");
    // Written without the line end, which identities() appends before it compares.
    QTest::addColumn<QByteArray>("identity");

    QTest::newRow("tektronix") << "tektronix"
                               << QByteArray("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433");
    QTest::newRow("lecroy") << "lecroy"
                            << QByteArray("LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27");
    QTest::newRow("keysight") << "keysight"
                              << QByteArray(
                                     "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102");
    QTest::newRow("rigol") << "rigol"
                           << QByteArray("RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4");
    QTest::newRow("yokogawa") << "yokogawa" << QByteArray("YOKOGAWA,710130,91T524631,F2.42");
    QTest::newRow("rs-hmo") << "rs-hmo" << QByteArray("HAMEG,HMO3054,018150513,05.450");
    QTest::newRow("rs-mxo") << "rs-mxo"
                            << QByteArray("Rohde&Schwarz,MXO44,1335.5050k04/201234,2.4.2.1");
    QTest::newRow("rs-rth") << "rs-rth"
                            << QByteArray("Rohde&Schwarz,RTH1004,1317.5000K04/104321,1.80.3.2");
    QTest::newRow("rs-rto") << "rs-rto"
                            << QByteArray("Rohde&Schwarz,RTO2044,1329.7002k44/200873,4.70.1.0");
    QTest::newRow("rs-rtb") << "rs-rtb"
                            << QByteArray("Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300");
}

void TestDsosimVendorFamilies::identities()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, identity);

    // Checked before the instrument is built, as Instrument dereferences the family it looks up.
    QVERIFY(SimFamilyRegistry::names().contains(family));
    Instrument dso(family);
    // No identity was passed to the constructor, so this is the one that the family brings along.
    QCOMPARE(dso.run({"*IDN?"}), identity + '\n');
}

void TestDsosimVendorFamilies::answers_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArrayList>("messages");
    // An answer that ends in a line feed is compared whole. One without it is only the expected
    // beginning, for long answers such as waveforms and learn strings.
    QTest::addColumn<QByteArray>("answer");

    // Tektronix: measurement n is TYPe of SOUrce1; answer headers only when on.
    QTest::newRow("tek frequency of CH1")
        << "tektronix" << QByteArrayList{"MEASUREMENT:MEAS1:VALUE?"}
        << QByteArray("1.000000E+03\n");
    // The slots are in use from the start: without any setup, MEAS1 reads the 1 kHz of CH1 and
    // MEAS2 the 2 kHz of CH2.
    QTest::newRow("tek measurement 2 is CH2")
        << "tektronix" << QByteArrayList{"MEASUREMENT:MEAS2:VALUE?"}
        << QByteArray("2.000000E+03\n");
    // The slot that gave 1 kHz above now gives the 1 V peak to peak of CH2, so both type and
    // source took effect. The query in lower case must reach the same slot as the upper-case
    // commands.
    QTest::newRow("tek type and source, short forms")
        << "tektronix"
        << QByteArrayList{"MEASU:MEAS1:TYP PK2P", "MEASU:MEAS1:SOU1 CH2", "measu:meas1:val?"}
        << QByteArray("1.000000E+00\n");
    QTest::newRow("tek headers on")
        << "tektronix" << QByteArrayList{"HEADER ON", "MEASUREMENT:MEAS1:VALUE?"}
        << QByteArray("MEASUREMENT:MEAS1:VALUE 1.000000E+03\n");
    // Settings read back as plain decimals, unlike measured values with their six decimals and
    // exponent.
    QTest::newRow("tek setting query")
        << "tektronix" << QByteArrayList{"CH2:SCALE 0.25", "CH2:SCA?"} << QByteArray("0.25\n");
    // The learn string carries headers although it reports HEAD 0 itself; VERBOSE OFF shortens
    // them. No line feed is expected here, so just the start of the string is compared.
    QTest::newRow("tek learn string, short headers")
        << "tektronix" << QByteArrayList{"VERBOSE OFF", "*LRN?"}
        << QByteArray(":HEAD 0;:VERB 0;:ACQ:MOD SAMPLE;:HOR:MOD:SCA 0.0005;:CH1:SCA 0.1;");

    // LeCroy: "PAVA? CUST<n>" in the forms its driver script parses.
    QTest::newRow("lecroy two parts")
        << "lecroy" << QByteArrayList{"PAVA? CUST1"} << QByteArray("C1:PAVA CUST1,2.00E+00V\n");
    // The simulator's own SIMULATOR:SETTING command changes the signal directly. The amplitude is
    // half of the peak to peak value: 2 * 0.0144 V = 0.0288 V, shown as 2.88E-02.
    QTest::newRow("lecroy small value")
        << "lecroy" << QByteArrayList{"SIMULATOR:SETTING 'CH1:AMPLITUDE','0.0144'", "PAVA? CUST1"}
        << QByteArray("C1:PAVA CUST1,2.88E-02V\n");
    QTest::newRow("lecroy hertz") << "lecroy" << QByteArrayList{"PAVA? CUST2"}
                                  << QByteArray("C2:PAVA CUST2,2.00E+03Hz\n");
    // 1 ms is the period of the 1 kHz signal on C1.
    QTest::newRow("lecroy seconds")
        << "lecroy" << QByteArrayList{"PAVA? CUST3"} << QByteArray("C1:PAVA CUST3,1.00E-03S\n");
    QTest::newRow("lecroy percent")
        << "lecroy" << QByteArrayList{"PAVA? CUST5"} << QByteArray("C1:PAVA CUST5,50.00%\n");
    // CUST1 changes from volts to hertz once PACU redefines it. Two queries in one message give
    // one answer line, with the answers separated by a semicolon.
    QTest::newRow("lecroy redefined custom parameter")
        << "lecroy" << QByteArrayList{"PACU 1,FREQ,C1", "PACU? 1;PAVA? CUST1"}
        << QByteArray("PACU 1,FREQ,C1;C1:PAVA CUST1,1.00E+03Hz\n");
    QTest::newRow("lecroy long headers")
        << "lecroy" << QByteArrayList{"COMM_HEADER LONG", "PARAMETER_VALUE? CUST1"}
        << QByteArray("C1:PARAMETER_VALUE CUST1,2.00E+00V\n");
    // Without headers the parameter's name goes too, and with it the comma that separated it from
    // the value.
    QTest::newRow("lecroy no headers: no comma")
        << "lecroy" << QByteArrayList{"CHDR OFF", "PAVA? CUST1"} << QByteArray("2.00E+00V\n");
    // Stars replace the number, but the unit stays. This counts as a normal answer: answers() also
    // demands that no error was queued.
    QTest::newRow("lecroy trace off: no value")
        << "lecroy" << QByteArrayList{"C2:TRA OFF", "PAVA? CUST2"}
        << QByteArray("C2:PAVA CUST2,****Hz\n");
    // PASTAT ON adds the state as a third field, which a script that splits at commas has to
    // expect.
    QTest::newRow("lecroy statistics: three parts")
        << "lecroy" << QByteArrayList{"PASTAT ON", "PAVA? CUST1"}
        << QByteArray("C1:PAVA CUST1,2.00E+00V,OK\n");
    // The trace prefix picks the source, so no custom parameter is involved: C2 has 1 V peak to
    // peak.
    QTest::newRow("lecroy parameter of a trace")
        << "lecroy" << QByteArrayList{"C2:PAVA? PKPK"} << QByteArray("C2:PAVA PKPK,1.00E+00V\n");
    // The pairs come back in the order they were sent, under the short header, although the
    // command was sent in its long form.
    QTest::newRow("lecroy hardcopy setup")
        << "lecroy"
        << QByteArrayList{"HARDCOPY_SETUP DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,"
                          "FULLSCREEN",
                          "HCSU?"}
        << QByteArray("HCSU DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,FULLSCREEN\n");

    // Keysight: names and values alternating, as statistics and SENDvalid say.
    QTest::newRow("keysight current values")
        << "keysight"
        << QByteArrayList{":MEASure:STATistics CURRent", ":MEASure:SENDvalid OFF",
                          ":MEASure:RESults?"}
        << QByteArray("Frequency(1),1.000000E+03,V p-p(2),1.000000E+00,V rms(3),1.767767E-01\n");
    // Without a STATistics command the name is followed by six values instead of one. The signal
    // is steady, so four of them repeat 1 kHz and the fifth is zero. CLEar first removes the three
    // measurements that the row above finds in place.
    QTest::newRow("keysight all statistics")
        << "keysight"
        << QByteArrayList{":MEASure:CLEar", ":MEASure:FREQuency CHANnel1", ":MEAS:RES?"}
        << QByteArray(
               "Frequency(1),1.000000E+03,1.000000E+03,1.000000E+03,1.000000E+03,"
               "0.000000E+00,100\n");
    // With SENDvalid on, the result state follows the value, here 0. The number in brackets is the
    // channel, not the position in the list: the sole entry is "(2)".
    QTest::newRow("keysight result states")
        << "keysight"
        << QByteArrayList{":MEAS:STAT CURR", ":MEAS:SEND ON", ":MEAS:CLE", ":MEAS:VPP CHAN2",
                          ":MEAS:RES?"}
        << QByteArray("V p-p(2),1.000000E+00,0\n");

    // Rigol: lower-case exponents.
    QTest::newRow("rigol base of CH1")
        << "rigol" << QByteArrayList{":MEASure:STATistic:item? CURRent,VBASe,CHANnel1"}
        << QByteArray("-1.000000e+00\n");
    // CH2 swings 0.5 V to either side of its mean of 0.1 V, so its base is 0.1 - 0.5 = -0.4 V. The
    // short forms must select the same item as the long ones in the row above.
    QTest::newRow("rigol base of CH2")
        << "rigol" << QByteArrayList{":MEAS:STAT:ITEM? CURR,VBAS,CHAN2"}
        << QByteArray("-4.000000e-01\n");

    // Yokogawa: answers carry headers until told otherwise.
    QTest::newRow("yokogawa with header")
        << "yokogawa"
        << QByteArrayList{":COMMUNICATE:REMOTE ON", ":MEASURE:CHANNEL2:AVERage:VALUE?"}
        << QByteArray(":MEASURE:CHANNEL2:AVERAGE:VALUE 1.000000E-01\n");
    // Turning the header off removes the whole path, leaving the bare number.
    QTest::newRow("yokogawa without header")
        << "yokogawa"
        << QByteArrayList{":COMMUNICATE:HEADER OFF", ":MEASURE:CHANNEL2:AVERage:VALUE?"}
        << QByteArray("1.000000E-01\n");

    // Rohde & Schwarz: measurement n is MAIN of SOURce, in each series' own
    // number format; waveforms as text.
    QTest::newRow("hmo frequency of CH1")
        << "rs-hmo" << QByteArrayList{"MEASUREMENT1:RESULT?"} << QByteArray("1.000E+3\n");
    // PEAK is the peak to peak value: 1 V for CH2, not its maximum of 0.6 V. The HMO writes the
    // exponent with a single digit.
    QTest::newRow("hmo peak to peak of CH2, short forms")
        << "rs-hmo" << QByteArrayList{"MEAS1:MAIN PEAK", "MEAS1:SOUR CH2", "meas1:res?"}
        << QByteArray("1.000E+0\n");
    // The answer gives the scheme's full name even when it was set with the short form.
    QTest::newRow("hmo colour scheme")
        << "rs-hmo" << QByteArrayList{"HCOP:COL:SCH INV", "HCOPy:COLor:SCHeme?"}
        << QByteArray("INVERTED\n");
    QTest::newRow("mxo actual result")
        << "rs-mxo" << QByteArrayList{":MEASUREMENT2:RESULT:ACTUAL?"} << QByteArray("2.0000E+03\n");
    // The mean of C2 is the 0.1 V offset on which its other expected levels rest.
    QTest::newRow("mxo mean of C2")
        << "rs-mxo" << QByteArrayList{"MEAS1:MAIN MEAN", "MEAS1:SOUR C2", ":MEAS1:RES?"}
        << QByteArray("1.0000E-01\n");
    QTest::newRow("rth actual result")
        << "rs-rth" << QByteArrayList{"MEASUREMENT1:RESULT:ACTUAL?"} << QByteArray("1.000E+03\n");
    QTest::newRow("rto result") << "rs-rto" << QByteArrayList{"MEASUREMENT2:RESULT?"}
                                << QByteArray("2.000000000E+003\n");
    // FORM ASC has to come first, because the RTO refuses the data query in its initial format
    // with a settings conflict. With INCXvalues on, a time precedes the sample, so the text begins
    // at -2.5 ms rather than with a voltage.
    QTest::newRow("rto waveform with times")
        << "rs-rto" << QByteArrayList{"FORM ASC", "EXPort:WAVeform:INCXvalues ON", "CHAN1:DATA?"}
        << QByteArray("-2.500000000E-003,");
    // The RTB rows end messages in a semicolon, and the empty command after it must not raise an
    // error.
    QTest::newRow("rtb result") << "rs-rtb" << QByteArrayList{":MEASUREMENT2:RESULT?;"}
                                << QByteArray("2.00000E+03\n");
    // UPE is the maximum: 0.1 V mean plus 0.5 V amplitude gives 0.6 V. Both settings travel in one
    // message.
    QTest::newRow("rtb maximum of CH2")
        << "rs-rtb"
        << QByteArrayList{":MEAS2:MAIN UPE;:MEAS2:SOUR CH2", ":MEASurement2:RESult:ACTual?"}
        << QByteArray("6.00000E-01\n");
    // The opening quote is part of the answer, so a script has to strip it before it reads the
    // first number.
    QTest::newRow("rtb waveform in quotes")
        << "rs-rtb" << QByteArrayList{"FORM CSV", "CHAN2:DATA?"} << QByteArray("\"1.00000E-01,");
}

void TestDsosimVendorFamilies::answers()
{
    QFETCH(QString, family);
    QFETCH(QByteArrayList, messages);
    QFETCH(QByteArray, answer);

    Instrument dso(family);
    const QByteArray received = dso.run(messages);
    // Chooses between the two kinds of expected answer; the failure message of the second shows
    // what was received.
    if (answer.endsWith('\n'))
        QCOMPARE(received, answer);
    else
        QVERIFY2(received.startsWith(answer), received.constData());
    // A right answer is not enough: an error queued by one of the earlier messages would fail the
    // row here.
    QCOMPARE(dso.instrument.nextError(), QByteArray("0,\"No error\""));
}

void TestDsosimVendorFamilies::refusesWhatItDoesNotKnow_data()
{
    // A row is one message to a fresh instrument, so the outcome depends on its initial state
    // alone.
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("tek: another family's command")
        << "tektronix" << QByteArray("MMEM:DATA? 'x'") << QByteArray("-113,\"Undefined header\"");
    QTest::newRow("tek: unknown measurement type")
        << "tektronix" << QByteArray("MEASU:MEAS1:TYPE BANANA")
        << QByteArray("-224,\"Illegal parameter value\"");
    // The header is known and just its number is not, hence -114 rather than the -113 of an
    // unknown command.
    QTest::newRow("tek: measurement out of range")
        << "tektronix" << QByteArray("MEASU:MEAS9:VAL?")
        << QByteArray("-114,\"Header suffix out of range\"");
    QTest::newRow("tek: file missing")
        << "tektronix" << QByteArray("FILESystem:READFile \"C:\\nothing.png\"")
        << QByteArray("-256,\"File name not found\"");
    // Saving does not create directories. The missing folder is reported with the same error as a
    // missing file.
    QTest::newRow("tek: image into a missing directory")
        << "tektronix" << QByteArray("SAVe:IMAGe \"C:\\nowhere\\halv.png\"")
        << QByteArray("-256,\"File name not found\"");
    QTest::newRow("lecroy: SCPI form of another family")
        << "lecroy" << QByteArray(":MEASure:RESults?") << QByteArray("-113,\"Undefined header\"");
    QTest::newRow("lecroy: unknown hardcopy key")
        << "lecroy" << QByteArray("HCSU DEV,PNG,COLOUR,RED")
        << QByteArray("-224,\"Illegal parameter value\"");
    // The name has the right form, but no parameter has that number, so the argument is at fault
    // and not the header.
    QTest::newRow("lecroy: no such custom parameter")
        << "lecroy" << QByteArray("PAVA? CUST9") << QByteArray("-224,\"Illegal parameter value\"");
    QTest::newRow("keysight: measurement without source")
        << "keysight" << QByteArray(":MEASure:FREQuency")
        << QByteArray("-109,\"Missing parameter\"");
    QTest::newRow("keysight: unknown image format")
        << "keysight" << QByteArray(":DISPlay:DATA? XPM")
        << QByteArray("-224,\"Illegal parameter value\"");
    QTest::newRow("rigol: unknown item")
        << "rigol" << QByteArray(":MEAS:STAT:ITEM? CURR,NOPE,CHAN1")
        << QByteArray("-224,\"Illegal parameter value\"");
    QTest::newRow("rigol: LeCroy command")
        << "rigol" << QByteArray("PNSU?") << QByteArray("-113,\"Undefined header\"");
    // This is also why setupRestoresSettings_data() has no Yokogawa row.
    QTest::newRow("yokogawa: setup query it lacks")
        << "yokogawa" << QByteArray("*LRN?") << QByteArray("-113,\"Undefined header\"");
    // The series differ in their hardcopy commands: the MXO takes numbered nodes such as DEVice1,
    // while the HMO knows the node without a number.
    QTest::newRow("hmo: suffixed hardcopy node of the MXO")
        << "rs-hmo" << QByteArray("HCOPy:DEVice1:INVerse ON")
        << QByteArray("-113,\"Undefined header\"");
    QTest::newRow("rth: no go to local")
        << "rs-rth" << QByteArray("&GTL") << QByteArray("-113,\"Undefined header\"");
    QTest::newRow("rtb: export of the RTO")
        << "rs-rtb" << QByteArray("EXPort:WAVeform:INCXvalues ON")
        << QByteArray("-113,\"Undefined header\"");
    QTest::newRow("mxo: file missing")
        << "rs-mxo" << QByteArray(":MMEMory:DATA? '/home/storage/userData/none.set'")
        << QByteArray("-256,\"File name not found\"");
    QTest::newRow("rto: measurement out of range")
        << "rs-rto" << QByteArray("MEAS9:RES?")
        << QByteArray("-114,\"Header suffix out of range\"");
    // The command is right but the DSO's state is not: no FORM ASC was sent, so the format is
    // still the initial one.
    QTest::newRow("rto: binary waveform format")
        << "rs-rto" << QByteArray("CHAN1:DATA?") << QByteArray("-221,\"Settings conflict\"");
    // No MMEM:NAME came before, so the picture has no file to go to.
    QTest::newRow("rtb: hardcopy without a file name")
        << "rs-rtb" << QByteArray(":HCOPy:IMMediate;") << QByteArray("-221,\"Settings conflict\"");
    // The slot number precedes the file name, as in ":MMEM:STOR:STAT 1,\"X.SET\"".
    QTest::newRow("rtb: state without a slot")
        << "rs-rtb" << QByteArray(":MMEM:STOR:STAT \"X.SET\"")
        << QByteArray("-109,\"Missing parameter\"");
    QTest::newRow("hmo: unknown measurement type")
        << "rs-hmo" << QByteArray("MEAS1:MAIN BANANA")
        << QByteArray("-224,\"Illegal parameter value\"");
}

void TestDsosimVendorFamilies::refusesWhatItDoesNotKnow()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, error);

    Instrument dso(family);
    // A refused message must stay silent, even when it is a query. A script then sees a missing
    // answer instead of a wrong one.
    QCOMPARE(joined(dso.instrument.execute(message)), QByteArray());
    QCOMPARE(dso.instrument.nextError(), error);
    // Refused commands are logged as well. The first four bytes are enough to recognise the
    // message as the latest entry.
    QVERIFY(dso.instrument.receivedCommands().last().startsWith(message.left(4)));
}

void TestDsosimVendorFamilies::setupRestoresSettings_data()
{
    QTest::addColumn<QString>("family");
    // The last message of the list is the query whose answer is the setup; the ones before it
    // choose its form.
    QTest::addColumn<QByteArrayList>("download");
    // Put in front of the setup. It is empty where the answer can be executed as it stands, since
    // it already consists of commands with their headers.
    QTest::addColumn<QByteArray>("uploadCommand");
    // One message that must alter what the download reads, otherwise the test fails before the
    // upload.
    QTest::addColumn<QByteArray>("change");

    // The setup goes back exactly as the driver script sends it.
    QTest::newRow("tektronix") << "tektronix" << QByteArrayList{"VERBOSE ON", "*LRN?"}
                               << QByteArray() << QByteArray("HORIZONTAL:MODE:SCALE 1E-3");
    // The change also turns VERB on, so the setup with short headers is sent to a DSO that is set
    // to long ones.
    QTest::newRow("tektronix, short headers")
        << "tektronix" << QByteArrayList{"VERB OFF", "*LRN?"} << QByteArray()
        << QByteArray("HOR:MOD:SCA 1E-3;:MEASU:MEAS2:TYP RMS;:VERB 1");
    QTest::newRow("lecroy") << "lecroy" << QByteArrayList{"PNSU?"} << QByteArray()
                            << QByteArray("TDIV 1E-3;PACU 2,PKPK,C3");
    // The reverse case: CHDR SHORT makes the DSO use short headers when the setup with its long
    // header comes back.
    QTest::newRow("lecroy, long headers") << "lecroy" << QByteArrayList{"CHDR LONG", "PANEL_SETUP?"}
                                          << QByteArray() << QByteArray("TIME_DIV 1E-3;CHDR SHORT");
    // Here the answer is bare data, so the command that loads it has to be put in front.
    QTest::newRow("keysight") << "keysight" << QByteArrayList{"*LRN?"}
                              << QByteArray(":SYSTem:SETup ")
                              << QByteArray(":TIMebase:SCALe 1E-3;:MEASure:CLEar");
    QTest::newRow("rigol") << "rigol" << QByteArrayList{":SYSTem:SETup?"}
                           << QByteArray(":SYSTem:SETup ") << QByteArray(":TIMebase:SCALe 1E-3");
}

void TestDsosimVendorFamilies::setupRestoresSettings()
{
    QFETCH(QString, family);
    QFETCH(QByteArrayList, download);
    QFETCH(QByteArray, uploadCommand);
    QFETCH(QByteArray, change);

    // Restored means: the DSO's setup reads as it did before the change.
    Instrument dso(family);
    const QByteArray setup = dso.run(download);
    // Guards against an empty or stub answer, which would compare equal to itself at the end.
    QVERIFY(setup.size() > 100);
    dso.run({change});
    // Proves that the change shows in the setup. Without this, an upload that did nothing could
    // pass the last comparison.
    QVERIFY(dso.run(download) != setup);
    // The answer goes back with its line end still attached, so the upload must accept that extra
    // byte.
    dso.run({uploadCommand + setup});
    QCOMPARE(dso.instrument.nextError(), QByteArray("0,\"No error\""));
    QCOMPARE(dso.run(download), setup);
}

void TestDsosimVendorFamilies::corruptSetupIsRefused_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("upload");
    QTest::addColumn<QByteArray>("error");

    // "#14junk" is a well-formed block: one digit of length, length 4, then the four bytes "junk".
    // It is the content that is no setup, which gives -161.
    QTest::newRow("lecroy") << "lecroy" << QByteArray("PNSU #14junk")
                            << QByteArray("-161,\"Invalid block data\"");
    QTest::newRow("keysight") << "keysight" << QByteArray(":SYSTem:SETup #14junk")
                              << QByteArray("-161,\"Invalid block data\"");
    // Without the "#" the argument is not a block at all, so the type is refused before any
    // content is looked at.
    QTest::newRow("rigol: no block")
        << "rigol" << QByteArray(":SYSTem:SETup junk") << QByteArray("-104,\"Data type error\"");
}

void TestDsosimVendorFamilies::corruptSetupIsRefused()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, upload);
    QFETCH(QByteArray, error);

    Instrument dso(family);
    // Sets a value first, so that an upload that fell back to the initial settings would be
    // noticed as well.
    dso.run({"SIMulator:SETting 'TIMEBASE:SCALE','1E-3'"});
    const auto before = dso.instrument.settings().values();
    dso.run({upload});
    QCOMPARE(dso.instrument.nextError(), error);
    // Compares the whole set of values, so a setup that was applied in part before its refusal
    // fails too.
    QCOMPARE(dso.instrument.settings().values(), before);
}

void TestDsosimVendorFamilies::screenshots_data()
{
    QTest::addColumn<QString>("family");
    // Empty means the family's own identity. Other rows name a different model, because the screen
    // size follows the model.
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QByteArrayList>("messages");
    // True when the image arrives inside a block with a length header, false when its bytes come
    // bare.
    QTest::addColumn<bool>("block");
    QTest::addColumn<QSize>("size");
    // Whether a white background is expected, be it from an inverted colour scheme or from a white
    // hardcopy background.
    QTest::addColumn<bool>("inverted");

    // The directory has to exist before the image is saved into it, and the composition has to be
    // set before the save that uses it.
    const QByteArrayList tek{"FILESYSTEM:CWD \"C:\\\"",
                             "FILESYSTEM:MKDIR \"halv\"",
                             "SAVe:IMAGe:COMPosition INVErted",
                             "SAVe:IMAGe \"C:\\halv\\halv.png\"",
                             "*WAI",
                             "FILESystem:READFile \"C:\\halv\\halv.png\""};
    QTest::newRow("tek MSO58LP") << "tektronix" << QByteArray() << tek << false << QSize(1920, 1080)
                                 << true;
    // The same messages as above; the identity alone changes the expected size from 1920 x 1080 to
    // 1024 x 768.
    QTest::newRow("tek DPO7254C") << "tektronix"
                                  << QByteArray("TEKTRONIX,DPO7254C,C300789,CF:91.1CT FV:10.14.1")
                                  << tek << false << QSize(1024, 768) << true;
    // Leaves the composition alone, which shows that INVErted is what makes the background white.
    // The root needs no MKDIR, and forward slashes are accepted.
    QTest::newRow("tek normal colours")
        << "tektronix" << QByteArray()
        << QByteArrayList{"SAVe:IMAGe \"C:/screen.png\"", "FILESystem:READFile \"C:/screen.png\""}
        << false << QSize(1920, 1080) << false;
    QTest::newRow("lecroy")
        << "lecroy" << QByteArray()
        << QByteArrayList{"HARDCOPY_SETUP DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,"
                          "FULLSCREEN",
                          "SCREEN_DUMP"}
        << false << QSize(320, 240) << true;
    // Name and colour scheme must precede HCOP:IMMediate, which takes the picture with what is set
    // at that moment.
    const QByteArrayList hmo{"MEM:CDIR \"/INT\"",
                             "HCOPy:DESTination \"MMEM\"",
                             "HCOPy:DEVice:LANGuage PNG",
                             "MMEMory:NAME \"HALV.PNG\"",
                             "HCOPy:COLOR:SCHeme INVerted",
                             "HCOP:IMMediate",
                             "*WAI",
                             "MMEM:DATA? \"HALV.PNG\""};
    QTest::newRow("hmo HMO3054") << "rs-hmo" << QByteArray() << hmo << true << QSize(640, 480)
                                 << true;
    // INVerse ON makes the copy white. The "1" that *OPC? returns in the middle is dropped by
    // run(), so it does not mix with the image.
    QTest::newRow("mxo MXO44") << "rs-mxo" << QByteArray()
                               << QByteArrayList{":HCOPy:DESTination1 'MMEM'",
                                                 ":SYSTem:DISPlay:UPDate ON",
                                                 ":HCOPy:DEVice1:LANGuage PNG",
                                                 ":HCOPy:DEVice1:INVerse ON",
                                                 ":HCOPy:WBKG OFF",
                                                 ":MMEMory:NAME '/home/storage/userData/velt.png'",
                                                 ":HCOPy:IMMediate1;*OPC?",
                                                 ":MMEMory:DATA? '/home/storage/userData/velt.png'"}
                               << true << QSize(1920, 1080) << true;
    // No colour command is sent, so the copy stays dark. *OPC without a question mark answers
    // nothing.
    QTest::newRow("rth RTH1004") << "rs-rth" << QByteArray()
                                 << QByteArrayList{":HCOPy:LANGuage PNG",
                                                   "MMEMory:NAME '/media/SD/velt.png'",
                                                   ":HCOPy:IMMediate;*OPC",
                                                   ":MMEMory:DATA? '/media/SD/velt.png'"}
                                 << true << QSize(800, 480) << false;
    // DEVice:COLor ON asks for colour, not for inversion, so the background stays dark.
    const QByteArrayList rto{"MMEM:MDIR 'C:\\halv'",
                             "SYST:DISP:UPD ON",
                             "HCOPy:DESTination 'MMEM'",
                             "HCOPy:DEVice:LANGuage PNG",
                             "MMEMory:NAME 'C:\\halv\\velt.png'",
                             "HCOPy:DEVice:COLor ON",
                             "HCOP:IMMediate",
                             "*WAI",
                             "MMEM:DATA? 'C:\\halv\\velt.png'"};
    QTest::newRow("rto RTO2044") << "rs-rto" << QByteArray() << rto << true << QSize(1280, 800)
                                 << false;
    QTest::newRow("rto RTE1104") << "rs-rto"
                                 << QByteArray("Rohde&Schwarz,RTE1104,1326.2000k04/301234,3.70.1.0")
                                 << rto << true << QSize(1024, 768) << false;
    // The scheme is set twice and the later INVerted counts. The name is given without an
    // extension, yet the file is read back as VELT_SCR.PNG, because the RTB adds it.
    const QByteArrayList rtb{":MMEM:CDIR \"/INT\";",
                             ":HCOP:DEV:LANG PNG;",
                             ":HCOP:COL:SCH COL;",
                             ":HCOPy:FORMat PNG;",
                             ":HCOPy:COLOR:SCHeme INVerted;",
                             ":MMEM:NAME \"VELT_SCR\";",
                             ":HCOPy:IMMediate;",
                             "*WAI;",
                             "*OPC?;",
                             ":MMEM:DATA? \"VELT_SCR.PNG\";"};
    QTest::newRow("rtb RTB2004") << "rs-rtb" << QByteArray() << rtb << true << QSize(1280, 800)
                                 << true;
    QTest::newRow("rtb RTM") << "rs-rtb"
                             << QByteArray("Rohde&Schwarz,RTM,1316.1000k14/200153,1.30.0.25") << rtb
                             << true << QSize(1024, 768) << true;
    QTest::newRow("rtb RTA4004") << "rs-rtb"
                                 << QByteArray("Rohde&Schwarz,RTA4004,1335.7700k04/103456,01.400")
                                 << rtb << true << QSize(1280, 800) << true;
    QTest::newRow("keysight") << "keysight" << QByteArray() << QByteArrayList{":DISPlay:DATA? PNG"}
                              << true << QSize(1024, 768) << false;
    // The query carries its options itself, so no earlier message prepares the white background.
    QTest::newRow("rigol") << "rigol" << QByteArray() << QByteArrayList{":DISPlay:DATA? ON,ON,PNG"}
                           << true << QSize(800, 480) << true;
    QTest::newRow("yokogawa") << "yokogawa" << QByteArray()
                              << QByteArrayList{":IMAGE:FORMAT PNG", ":IMAGE:TONE REVERSE",
                                                ":IMAGe:SEND?"}
                              << true << QSize(1024, 768) << true;
}

void TestDsosimVendorFamilies::screenshots()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, identity);
    QFETCH(QByteArrayList, messages);
    QFETCH(bool, block);
    QFETCH(QSize, size);
    QFETCH(bool, inverted);

    Instrument dso(family, identity);
    QByteArray answer = dso.run(messages);
    QCOMPARE(dso.instrument.nextError(), QByteArray("0,\"No error\""));
    QVERIFY(answer.endsWith('\n'));
    // Takes off the line end of the answer, so that just the block or the bare image remains.
    answer.chop(1);
    QByteArray png = answer;
    // A bare image is used as it came; a block is unpacked and its contents replace the copy made
    // above.
    if (block)
        QVERIFY(ScpiBlock::parse(answer, &png));
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png, "PNG");
    // An image that cannot be decoded is null and has the size 0 x 0, so it fails here before any
    // pixel is read.
    QCOMPARE(image.size(), size);
    // The graticule's background: black, or white on an ink-saving copy.
    const QColor background = image.pixelColor(size.width() / 2 + 3, size.height() * 3 / 4 + 3);
    // For 1920 x 1080 the pixel is (963, 813). The test tells white from anything else; it does
    // not check that a normal background is black.
    QCOMPARE(background == Qt::white, inverted);
    // The model's name is drawn into the title bar, in a colour of its own.
    const QColor bar = image.pixelColor(0, 0);
    // Searches the top left corner, a quarter of the width by a sixteenth of the height: 480 x 67
    // pixels for 1920 x 1080, 80 x 15 for 320 x 240. The first pixel that differs from the corner
    // ends the search. It shows that something is drawn there, not that the text is right.
    bool labelled = false;
    for (int x = 0; x < size.width() / 4 && !labelled; ++x) {
        for (int y = 0; y < size.height() / 16 && !labelled; ++y)
            labelled = image.pixelColor(x, y) != bar;
    }
    QVERIFY(labelled);
}

void TestDsosimVendorFamilies::tektronixFiles()
{
    // One instrument serves the whole test, so the steps build on one another: create, list,
    // create again, delete.
    Instrument dso("tektronix");
    dso.run({"FILESYSTEM:CWD \"C:\\\"", "FILESYSTEM:MKDIR \"halv\"",
             "SAVe:IMAGe \"C:\\halv\\halv.png\""});
    // A reference to the instrument's own files, so the later checks see what the commands in
    // between have done.
    SimFileSystem &files = dso.instrument.fileSystem();
    // The commands use backslashes, while the file system is asked with forward slashes.
    QVERIFY(files.fileExists(QStringLiteral("C:/halv/halv.png")));
    // The listing shows the name in upper case and in quotes, although it was saved in lower case.
    QCOMPARE(dso.run({"FILESYSTEM:CWD \"C:\\halv\"", "FILES:DIR?"}), QByteArray("\"HALV.PNG\"\n"));
    // A second MKDIR of the same directory fails as on the DSO.
    dso.run({"FILESYSTEM:CWD \"C:\\\"", "FILESYSTEM:MKDIR \"halv\""});
    // Reading the error also takes it off the queue; the check for no error at the end of this
    // test depends on that.
    QCOMPARE(dso.instrument.nextError(), QByteArray("-257,\"File name error\""));
    dso.run({"FILESystem:DELEte \"C:\\halv\\halv.png\""});
    QVERIFY(!files.fileExists(QStringLiteral("C:/halv/halv.png")));
    // Deleting the file leaves an empty listing for the directory.
    QCOMPARE(files.list(QStringLiteral("C:/halv")), QStringList());
    QCOMPARE(dso.instrument.nextError(), QByteArray("0,\"No error\""));
}

void TestDsosimVendorFamilies::keysightMeasurementList()
{
    Instrument dso("keysight");
    // The average of CHANnel2 is asked for twice. A measurement already in the list is not added
    // again, so the answer has two entries, with the average still first.
    dso.run({":MEAS:STAT CURR", ":MEASure:CLEar", ":MEASure:VAVerage DISPlay,CHANnel2",
             ":MEASure:PERiod CHANnel4", ":MEASure:VAVerage DISPlay,CHANnel2"});
    // The name tells the channel: CH4 has a period of 0.1 ms, which is 10 kHz.
    QCOMPARE(dso.run({":MEASure:RESults?"}),
             QByteArray("V avg(2),1.000000E-01,Period(4),1.000000E-04\n"));
    // An empty list still answers with a bare line end, so a script that waits for a line does not
    // hang.
    QCOMPARE(dso.run({":MEASure:CLEar", ":MEASure:RESults?"}), QByteArray("\n"));
}

void TestDsosimVendorFamilies::rohdeSchwarzSetupFiles_data()
{
    QTest::addColumn<QString>("family");
    // Saves the setup to a file and reads the file as a block.
    QTest::addColumn<QByteArrayList>("download");
    // Writes the file back: the command, then the block.
    QTest::addColumn<QByteArray>("uploadCommand");
    // What has to follow the block: a semicolon for the RTB, nothing for the others.
    QTest::addColumn<QByteArray>("uploadEnd");
    // Recalls the file.
    QTest::addColumn<QByteArray>("recall");
    // The setup goes back with the line end that its download added.
    QTest::addColumn<bool>("withLineEnd");
    // Expected after upload and recall. Anything but "No error" also means that the settings must
    // not have been restored.
    QTest::addColumn<QByteArray>("error");

    const QByteArray noError = "0,\"No error\"";
    // MEM:CDIR sets the directory first, as the file is then named without a path.
    const QByteArrayList hmo{"MEM:CDIR \"/INT\"", "MEM:STOR:STAT 1,\"HALV.SET\"",
                             "MMEM:DATA? \"HALV.SET\""};
    QTest::newRow("hmo") << "rs-hmo" << hmo << QByteArray("MMEM:DATA \"HALV.SET\", ")
                         << QByteArray() << QByteArray("MMEM:RCL \"HALV.SET\"") << true << noError;
    // The quotes are part of the string, so it can be joined into a command as it is.
    const QByteArray mxoFile = "'/home/storage/userData/velt_setup.set'";
    const QByteArrayList mxo{":MMEMory:SAV " + mxoFile + ";*OPC", ":MMEMory:DATA? " + mxoFile};
    QTest::newRow("mxo") << "rs-mxo" << mxo << QByteArray(":MMEMory:DATA " + mxoFile + ", ")
                         << QByteArray() << QByteArray(":MMEMory:RCL " + mxoFile + ";*OPC") << false
                         << noError;
    // The same steps as the row above with one byte more: the appended line feed becomes part of
    // the file, and the recall then refuses it.
    QTest::newRow("mxo: the line end is a checksum error")
        << "rs-mxo" << mxo << QByteArray(":MMEMory:DATA " + mxoFile + ", ") << QByteArray()
        << QByteArray(":MMEMory:RCL " + mxoFile + ";*OPC") << true
        << QByteArray("-200,\"Execution error;Setup checksum\"");
    const QByteArray rthFile = "'/media/SD/velt_setup.dfl'";
    QTest::newRow("rth") << "rs-rth"
                         << QByteArrayList{":MMEMory:SAV " + rthFile + ";*OPC",
                                           ":MMEMory:DATA? " + rthFile}
                         << QByteArray("MMEMory:DATA " + rthFile + ", ") << QByteArray()
                         << QByteArray("MMEMory:RCL " + rthFile) << true << noError;
    const QByteArray rtoFile = "'C:\\halv\\velt_setup.dfl'";
    // The folder has to be made before the setup can be saved into it.
    QTest::newRow("rto") << "rs-rto"
                         << QByteArrayList{"&NREN", "MMEM:MDIR 'C:\\halv'", "MMEM:SAV " + rtoFile,
                                           "MMEM:DATA? " + rtoFile}
                         << QByteArray("MMEM:DATA " + rtoFile + ", ") << QByteArray()
                         << QByteArray("MMEM:RCL " + rtoFile) << true << noError;
    // The setup is written under a different name than it was saved, so the recall cannot succeed
    // by reading the original file.
    QTest::newRow("rtb") << "rs-rtb"
                         << QByteArrayList{":MMEM:CDIR \"/INT/SETTINGS\";",
                                           ":MMEM:STOR:STAT 1,\"VELT_SETUP.SET\";", "*OPC?;",
                                           ":MMEM:DATA? \"VELT_SETUP.SET\";"}
                         << QByteArray(":MMEM:DATA \"HALV_LOAD.SET\", ") << QByteArray(";")
                         << QByteArray(":MMEM:LOAD:STAT 1,\"HALV_LOAD.SET\";") << true << noError;
}

void TestDsosimVendorFamilies::rohdeSchwarzSetupFiles()
{
    QFETCH(QString, family);
    QFETCH(QByteArrayList, download);
    QFETCH(QByteArray, uploadCommand);
    QFETCH(QByteArray, uploadEnd);
    QFETCH(QByteArray, recall);
    QFETCH(bool, withLineEnd);
    QFETCH(QByteArray, error);

    Instrument dso(family);
    const QByteArray answer = dso.run(download);
    QVERIFY(answer.endsWith('\n'));
    QByteArray setup;
    // The answer still has its line end here; parse() must accept that and deliver the contents of
    // the block.
    QVERIFY(ScpiBlock::parse(answer, &setup));
    QVERIFY(setup.size() > 100);
    const auto before = dso.instrument.settings().values();

    dso.run({"MEAS1:MAIN RMS;:TIM:SCAL 1E-3"});
    // Makes sure that there is something to restore, otherwise the comparison at the end would
    // prove nothing.
    QVERIFY(dso.instrument.settings().values() != before);
    if (withLineEnd)
        setup += '\n';
    // The header is built after the line end may have been added, so its length covers that byte
    // and the block itself is well-formed. Upload and recall are separate messages, the recall
    // last.
    dso.run({uploadCommand + ScpiBlock::header(setup.size()) + setup + uploadEnd, recall});
    QCOMPARE(dso.instrument.nextError(), error);
    // A recall without error must bring back all settings; a refused one must not have brought
    // them back despite the error.
    if (error.startsWith("0,"))
        QCOMPARE(dso.instrument.settings().values(), before);
    else
        QVERIFY(dso.instrument.settings().values() != before);
}

void TestDsosimVendorFamilies::rohdeSchwarzFiles()
{
    // The RTB adds the extension to the hardcopy's name.
    Instrument rtb("rs-rtb");
    rtb.run({":MMEM:CDIR \"/INT\";", ":HCOP:DEV:LANG PNG;", ":MMEM:NAME \"VELT_SCR\";",
             ":HCOPy:IMMediate;"});
    // Compares the complete list of files, so a second copy without the extension would fail as
    // well.
    QCOMPARE(rtb.instrument.fileSystem().files().keys(), QStringList{"/INT/VELT_SCR.PNG"});
    rtb.run({":MMEM:DEL \"VELT_SCR.PNG\";"});
    QVERIFY(rtb.instrument.fileSystem().files().isEmpty());
    QCOMPARE(rtb.instrument.nextError(), QByteArray("0,\"No error\""));

    // The RTO's folder may be made again; its setup file stays.
    Instrument rto("rs-rto");
    rto.run(
        {"MMEM:MDIR 'C:\\halv'", "MMEM:SAV 'C:\\halv\\velt_setup.dfl'", "MMEM:MDIR 'C:\\halv'"});
    // Unlike the Tektronix, which answers a repeated MKDIR with -257, the RTO accepts it silently.
    QCOMPARE(rto.instrument.nextError(), QByteArray("0,\"No error\""));
    // File names are kept in upper case with forward slashes, whatever form the command used.
    QCOMPARE(rto.instrument.fileSystem().files().keys(), QStringList{"C:/HALV/VELT_SETUP.DFL"});

    // The MXO exports the source's samples with their times.
    Instrument mxo("rs-mxo");
    const QByteArray file = "'/home/storage/userData/Export_Waveform.csv'";
    // Name, source and scope must be set before EXP:WAV:SAVE writes the file that the last message
    // reads.
    const QByteArray csv = mxo.run({"EXP:WAV:NAME " + file, "EXPort:WAVeform:SOURce C2",
                                    "EXP:WAV:SCOP ALL", "EXP:WAV:SAVE", ":MMEMory:DATA? " + file});
    QByteArray data;
    QVERIFY(ScpiBlock::parse(csv, &data));
    const QList<QByteArray> lines = data.split('\n');
    QCOMPARE(lines.first(), QByteArray("Time [s],C2 [V]"));
    // The first line of data is 2.5 ms before time zero. At the 2 kHz of C2 that is 2000 * 0.0025
    // = 5 whole periods, so the sample has the same value as at time zero, here the mean of 0.1 V.
    QCOMPARE(lines.at(1), QByteArray("-2.5000E-03,1.0000E-01"));
    QCOMPARE(mxo.instrument.nextError(), QByteArray("0,\"No error\""));
}

void TestDsosimVendorFamilies::completionWaitsForWork_data()
{
    QTest::addColumn<QString>("family");
    // The last message starts something that takes time; a hardcopy needs its file name first.
    QTest::addColumn<QByteArrayList>("work");

    QTest::newRow("hmo hardcopy") << "rs-hmo"
                                  << QByteArrayList{"MMEMory:NAME \"HALV.PNG\"", "HCOP:IMMediate"};
    QTest::newRow("mxo setup saved")
        << "rs-mxo" << QByteArrayList{":MMEMory:SAV '/home/storage/userData/velt_setup.set'"};
    QTest::newRow("rth hardcopy") << "rs-rth"
                                  << QByteArrayList{"MMEMory:NAME '/media/SD/velt.png'",
                                                    ":HCOPy:IMMediate"};
    QTest::newRow("rto setup saved") << "rs-rto" << QByteArrayList{"MMEM:SAV 'C:\\velt.dfl'"};
    QTest::newRow("rtb state stored")
        << "rs-rtb" << QByteArrayList{":MMEM:STOR:STAT 1,\"VELT_SETUP.SET\";"};
}

void TestDsosimVendorFamilies::completionWaitsForWork()
{
    QFETCH(QString, family);
    QFETCH(QByteArrayList, work);

    Instrument dso(family);
    // With nothing going on, the answer comes at once. This is the baseline that ties the later
    // delay to the work.
    QCOMPARE(dso.instrument.execute("*OPC?;").delayMs, 0);
    dso.run(work);
    // Calls execute() directly, because run() returns the bytes and drops the delay.
    const SimResponse done = dso.instrument.execute("*OPC?;");
    // The delay is a number in the response; the test does not wait for it to pass.
    QVERIFY(done.delayMs > 0);
    QCOMPARE(joined(done), QByteArray("1\n"));
    QCOMPARE(dso.instrument.nextError(), QByteArray("0,\"No error\""));
}

void TestDsosimVendorFamilies::completionNeverComesUnderFault()
{
    // Built by hand because Instrument offers no way to pass in faults.
    InstrumentConfig config = Instrument::configFor(QByteArray());
    config.faults.hangCommand = "*OPC?";
    SimInstrument rtb(*SimFamilyRegistry::find(QStringLiteral("rs-rtb")), config);
    // The fault is configured as "*OPC?" and must also catch the form with a trailing semicolon
    // that the RTB scripts send.
    QVERIFY(rtb.execute("*OPC?;").never);
    // Just the named command hangs; the DSO goes on answering others, here with the 1 kHz of CH1.
    QCOMPARE(joined(rtb.execute(":MEASUREMENT1:RESULT?;")), QByteArray("1.00000E+03\n"));
}

// A QCoreApplication is enough, since QImage needs no GUI application, so the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDsosimVendorFamilies)
#include "tst_dsosimvendorfamilies.moc"
