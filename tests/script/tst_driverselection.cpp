/*
 * Builds devices from records with VisaDevice::create and checks which class, type code, script
 * text and log lines come out. The slots ending in _data fill tables, and the slot of the same
 * name fetches their columns and makes one device for each row. The script tests rely on the
 * answers that match_dso gives in the resource scripts, so the model names in the tables and those
 * scripts have to change together. Scripts that were asked and turned down leave their trace in
 * the log instead of in the device, which is why a LogCapture is set up before the device is
 * created.
 */
#include "tests/common/logcapture.h"

#include "script/scriptevaluation.h"
#include "visa/visadevice.h"

#include <QDirIterator>
#include <QTest>

#include <memory>

// VisaDevice::create: the class by type code and Tektronix model, and the
// driver script chosen by match_dso. The scripts of this test sit in
// ":/devices/selectiontest" beside the built-in ones and answer only the
// manufacturer "SelectionTest", which no built-in script claims.
class TestDriverSelection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: it calls classByTypeCode once for each row that
    // classByTypeCode_data adds, so renaming one means renaming the other.
    void classByTypeCode_data();
    void classByTypeCode();
    void tektronixModelRule_data();
    void tektronixModelRule();
    void recordIsLoaded();
    void scriptChoice_data();
    void scriptChoice();
    void tieKeepsFirstInWalkOrder();
    void noMatchLeavesVendorClass();
    void rohdeSchwarzScripts_data();
    void rohdeSchwarzScripts();
};

namespace {

const QString Manufacturer = QStringLiteral("SelectionTest");
// Ends in a slash because scriptChoice appends the bare file name from its table.
const QString TestScripts = QStringLiteral(":/devices/selectiontest/");

// Takes ownership of the raw pointer that VisaDevice::create returns. The type is a QVariant so
// that a caller can pass a number, a text or nothing at all.
std::unique_ptr<VisaDevice> create(const QVariant &type, const QString &model)
{
    QVariantHash record{
        {QStringLiteral("manufacturer"), Manufacturer},
        {QStringLiteral("model"), model},
        {QStringLiteral("ressource"), QStringLiteral("TCPIP0::127.0.0.141::INSTR")},
    };
    // An invalid variant leaves the key out of the record, so the "no type" row tests a missing
    // key and not a type of 0.
    if (type.isValid())
        record.insert(QStringLiteral("type"), type);
    return std::unique_ptr<VisaDevice>(VisaDevice::create(record));
}

// metaObject() is virtual, so this names the derived class behind the reference. It works for
// classes with Q_OBJECT; one without it would show the name of its nearest base that has it.
QString className(const VisaDevice &device)
{
    return QString::fromLatin1(device.metaObject()->className());
}

}  // namespace

// Codes 1 to 4 have a class of their own. Anything else ends as a plain VisaDevice.
void TestDriverSelection::classByTypeCode_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QString>("expectedClass");
    QTest::addColumn<int>("deviceType");
    QTest::newRow("unknown") << QVariant(0) << "VisaDevice" << 0;
    QTest::newRow("Tektronix") << QVariant(1) << "Tek5000" << 1;
    QTest::newRow("LeCroy") << QVariant(2) << "Lecroy" << 2;
    QTest::newRow("Rohde & Schwarz") << QVariant(3) << "RohdeSchwarz" << 3;
    QTest::newRow("Agilent") << QVariant(4) << "Agilent" << 4;
    // The fallback also resets the code: a record with type 5 gives a device whose deviceType() is
    // 0, not 5.
    QTest::newRow("no such code") << QVariant(5) << "VisaDevice" << 0;
    QTest::newRow("no type") << QVariant() << "VisaDevice" << 0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("Tektronix")) << "VisaDevice" << 0;
}

void TestDriverSelection::classByTypeCode()
{
    QFETCH(QVariant, type);
    QFETCH(QString, expectedClass);
    QFETCH(int, deviceType);
    // For type 1 the model decides between two classes. This one falls on the Tek5000 side, as the
    // Tektronix row expects; the other rows don't depend on it.
    const auto device = create(type, QStringLiteral("MSO58"));
    QCOMPARE(className(*device), expectedClass);
    QCOMPARE(device->deviceType(), deviceType);
}

// DPO, MSO and DSA models become Tek5000 by their letters. A TDS goes by the number formed from
// its digits: 5104 and 7104 give Tek5000, while 3054 and below give Tek3000. Other models get
// Tek3000.
void TestDriverSelection::tektronixModelRule_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expectedClass");
    // The "TDS Value:" line, or nothing when the model is no TDS.
    QTest::addColumn<QString>("logged");
    QTest::newRow("DPO 7104") << "DPO 7104"
                              << "Tek5000" << QString();
    QTest::newRow("MSO 5204B") << "MSO 5204B"
                               << "Tek5000" << QString();
    QTest::newRow("DSA70804") << "DSA70804"
                              << "Tek5000" << QString();
    QTest::newRow("TDS5104B") << "TDS5104B"
                              << "Tek5000"
                              << "TDS Value: 5104";
    // Blanks don't end the number: the digits 7 and 104 join to 7104. Stopping at the blank would
    // give 7 and with it the other class.
    QTest::newRow("TDS 7 104") << "TDS 7 104"
                               << "Tek5000"
                               << "TDS Value: 7104";
    // The size of the whole number counts, not its first digit: 754 starts with 7 like 7104 but is
    // far below 5104.
    QTest::newRow("TDS754D") << "TDS754D"
                             << "Tek3000"
                             << "TDS Value: 754";
    QTest::newRow("TDS3054C") << "TDS3054C"
                              << "Tek3000"
                              << "TDS Value: 3054";
    // A TDS without digits counts as 0, which is still logged and lands on the Tek3000 side.
    QTest::newRow("TDS without number") << "TDSX"
                                        << "Tek3000"
                                        << "TDS Value: 0";
    // The letters are compared with their case, so this is no TDS: no value is logged, and the
    // 5104 in the name doesn't lead to Tek5000.
    QTest::newRow("tds5104") << "tds5104"
                             << "Tek3000" << QString();
    QTest::newRow("MDO3104") << "MDO3104"
                             << "Tek3000" << QString();
}

void TestDriverSelection::tektronixModelRule()
{
    QFETCH(QString, model);
    QFETCH(QString, expectedClass);
    QFETCH(QString, logged);
    LogCapture log;
    const auto device = create(1, model);
    QCOMPARE(className(*device), expectedClass);
    QCOMPARE(device->deviceType(), 1);
    // Comparing the whole filtered list checks two things at once: a TDS logs its value exactly
    // once, and the other models log none.
    QCOMPARE(log.lines().filter(QStringLiteral("TDS Value:")),
             logged.isEmpty() ? QStringList() : QStringList{logged});
}

// What create loads from a record, toHash has to give back unchanged.
void TestDriverSelection::recordIsLoaded()
{
    const QVariantHash record{
        {QStringLiteral("type"), 2},
        {QStringLiteral("serial"), QStringLiteral("LCRY0001")},
        {QStringLiteral("ip"), QStringLiteral("127.0.0.142")},
        {QStringLiteral("title"), QStringLiteral("Bench scope")},
        {QStringLiteral("manufacturer"), Manufacturer},
        {QStringLiteral("model"), QStringLiteral("NOMATCH")},
        {QStringLiteral("revision"), QStringLiteral("8.1")},
        {QStringLiteral("ressource"), QStringLiteral("TCPIP0::127.0.0.142::INSTR")},
        {QStringLiteral("id"), QStringLiteral("{6a1d7c1e-0000-4000-8000-000000000142}")},
        {QStringLiteral("setups"), QVariantList()},
    };
    const std::unique_ptr<VisaDevice> device(VisaDevice::create(record));
    // The comparison is for equality, so a key that toHash drops or adds fails it. The empty
    // "setups" list must come back as a key too, and a new key in toHash needs an entry in the
    // record above.
    QCOMPARE(device->toHash(), record);
}

void TestDriverSelection::scriptChoice_data()
{
    QTest::addColumn<QString>("model");
    // The file under ":/devices/selectiontest/" whose text is chosen, or none.
    QTest::addColumn<QString>("chosen");
    // Lines that the selection logs once each.
    QTest::addColumn<QStringList>("logged");

    // The quotation marks belong to the expected text, since QDebug prints a QString in quotes.
    const QString answers = QStringLiteral("\":/devices/selectiontest/answers.js\"");
    const auto returned = [&answers](int priority) {
        return answers + QStringLiteral(" : match_dso() returned:  %1").arg(priority);
    };
    // The line is a position in answers.js. Adding or removing lines above the throwing statements
    // there shifts the numbers 20, 24 and 26 used below.
    const auto uncaught = [&answers](int line, const char *error) {
        return QStringLiteral("Uncaught exception in  %1  at line  %2 : \"%3\"")
            .arg(answers)
            .arg(line)
            .arg(QLatin1String(error));
    };
    QTest::newRow("identity as reported")
        << "ExactCase"
        << "answers.js"
        << QStringList{returned(30), "There is a match for this DSO and  " + answers,
                       "The priority is higher, using  " + answers};
    // The answer is logged but chooses nothing: a script needs a priority above 0 to be taken.
    QTest::newRow("zero") << "ZERO" << QString() << QStringList{returned(0)};
    QTest::newRow("negative") << "NEGATIVE" << QString() << QStringList{returned(-5)};
    QTest::newRow("fraction") << "FRACTION"
                              << "answers.js" << QStringList{returned(40)};
    // console.log works while match_dso runs, and using it doesn't disturb the answer of 60.
    QTest::newRow("console") << "CONSOLE"
                             << "answers.js"
                             << QStringList{"QJSEngine:  \"asked for CONSOLE\"", returned(60)};
    // The selection runs scripts without the VISA object, so a match_dso that touches it throws
    // and its script is passed over.
    QTest::newRow("VISA absent") << "VISA" << QString()
                                 << QStringList{
                                        uncaught(20, "ReferenceError: VISA is not defined")};
    QTest::newRow("QByteArray absent")
        << "QBYTEARRAY" << QString()
        << QStringList{uncaught(24, "ReferenceError: QByteArray is not defined")};
    QTest::newRow("thrown") << "THROWS" << QString() << QStringList{uncaught(26, "Error: refused")};
    QTest::newRow("string") << "STRING" << QString() << QStringList();
    // One of the two finds the higher priority after the lower one.
    QTest::newRow("first of pair higher") << "RANKED_DOWN"
                                          << "tie_first.js" << QStringList();
    // RANKED_UP swaps the ranks of RANKED_DOWN. A selection that simply kept the first or the last
    // script found would fail one of the two rows.
    QTest::newRow("second of pair higher") << "RANKED_UP"
                                           << "tie_second.js" << QStringList();
    QTest::newRow("no match") << "NOMATCH" << QString() << QStringList();
}

void TestDriverSelection::scriptChoice()
{
    QFETCH(QString, model);
    QFETCH(QString, chosen);
    QFETCH(QStringList, logged);
    LogCapture log;
    // Type 0 gives the plain VisaDevice, so no vendor class plays a part in the result.
    const auto device = create(0, model);

    // The device holds the text of the script and not its path, so the expected file is read for
    // the comparison.
    QCOMPARE(device->script(),
             chosen.isEmpty() ? QString() : ScriptEvaluation::read(TestScripts + chosen));
    for (const QString &line : logged)
        QVERIFY2(log.lines().count(line) == 1, qPrintable(line));
    // A script that does not compile is reported at every selection and
    // stops none.
    const QString broken = QStringLiteral(
        "Uncaught exception in  \":/devices/selectiontest/broken.js\"  at line  3 :");
    // filter() looks for a part of a line, which leaves the wording of the syntax error after the
    // colon open.
    QCOMPARE(log.lines().filter(broken).size(), 1);
    // Answers other than numbers, and scripts without match_dso, pass unlogged.
    QCOMPARE(log.lines().filter(QStringLiteral("notadriver.js")), QStringList());
    // A number from answers.js would be logged as "returned", so the text answer is recognised by
    // the absence of that file from the log.
    if (model == QLatin1String("STRING"))
        QCOMPARE(log.lines().filter(QStringLiteral("answers.js")), QStringList());
}

void TestDriverSelection::tieKeepsFirstInWalkOrder()
{
    // The resource system's own listing order decides between equal priorities.
    QStringList walkOrder;
    // QDirIterator doesn't sort, so the order is taken from the resource system at run time
    // instead of being written into the test.
    QDirIterator entries(QStringLiteral(":/devices/selectiontest"), QDir::Files);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (path.contains(QLatin1String("tie_")))
            walkOrder.append(path);
    }
    // Guards first() and last() below, which need a list that isn't empty and here must name two
    // different files.
    QCOMPARE(walkOrder.size(), 2);

    LogCapture log;
    const auto device = create(0, QStringLiteral("TIE"));
    QCOMPARE(device->script(), ScriptEvaluation::read(walkOrder.first()));
    // This line shows that the second script was asked and turned down, not merely left out.
    QCOMPARE(
        log.lines().count(QStringLiteral("Lower priority, skipping  \"%1\"").arg(walkOrder.last())),
        1);
}

void TestDriverSelection::noMatchLeavesVendorClass()
{
    const auto device = create(3, QStringLiteral("NOMATCH"));
    QCOMPARE(className(*device), QStringLiteral("RohdeSchwarz"));
    QCOMPARE(device->script(), QString());
    // Without a script a waveform request fails before it returns.
    bool answered = false;
    // The flag turns true only if the callback reports a failure, and it is read right after the
    // call with no event loop in between. A late callback or a success would both leave it false.
    device->queryWaveform(1, [&answered](bool ok, QByteArray) { answered = !ok; });
    QVERIFY(answered);
}

// The built-in scripts compare maker and model with their case. The answer of rs_hmo3000 is noted
// for each row, even where another script wins, because the selection asks it every time.
void TestDriverSelection::rohdeSchwarzScripts_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    // The built-in script under ":/devices/" that is chosen, or none.
    QTest::addColumn<QString>("chosen");
    // What rs_hmo3000's match_dso returned.
    QTest::addColumn<int>("hmoPriority");

    // Both scripts claim this record: rs_hmo3000 answers 10 to the maker in capitals, yet
    // rs_rtb-rtm.js has to win over it.
    QTest::newRow("RTM as documented, maker in capitals") << "ROHDE&SCHWARZ"
                                                          << "RTM"
                                                          << "rs_rtb-rtm.js" << 10;
    QTest::newRow("RTM with the maker in capitals") << "ROHDE&SCHWARZ"
                                                    << "RTM3004"
                                                    << "rs_rtb-rtm.js" << 10;
    // In mixed case the maker no longer appeals to rs_hmo3000, so its answer drops from 10 to -1
    // while the choice stays the same.
    QTest::newRow("RTM with the maker in mixed case") << "Rohde&Schwarz"
                                                      << "RTM"
                                                      << "rs_rtb-rtm.js" << -1;
    QTest::newRow("HMO3054") << "HAMEG"
                             << "HMO3054"
                             << "rs_hmo3000.js" << 10;
    QTest::newRow("HMO with the maker in capitals") << "ROHDE&SCHWARZ"
                                                    << "HMO3004"
                                                    << "rs_hmo3000.js" << 10;
    // Without the capitals no built-in script takes an HMO, and the device is left without a
    // script.
    QTest::newRow("HMO1202 with the maker in mixed case") << "Rohde&Schwarz"
                                                          << "HMO1202" << QString() << -1;
    QTest::newRow("Hameg in mixed case") << "Hameg"
                                         << "HMO3054" << QString() << -1;
    QTest::newRow("HMO model in lower case") << "HAMEG"
                                             << "hmo3054" << QString() << -1;
    QTest::newRow("MXO44") << "Rohde&Schwarz"
                           << "MXO44"
                           << "rs_mxo.js" << -1;
    QTest::newRow("RTH1004") << "Rohde&Schwarz"
                             << "RTH1004"
                             << "rs_rth.js" << -1;
    QTest::newRow("RTO2044") << "Rohde&Schwarz"
                             << "RTO2044"
                             << "rs_rto.js" << -1;
    QTest::newRow("RTE1104") << "Rohde&Schwarz"
                             << "RTE1104"
                             << "rs_rto.js" << -1;
    QTest::newRow("RTB2004") << "Rohde&Schwarz"
                             << "RTB2004"
                             << "rs_rtb-rtm.js" << -1;
    QTest::newRow("RTA4004") << "Rohde&Schwarz"
                             << "RTA4004"
                             << "rs_rtb-rtm.js" << -1;
    QTest::newRow("RTP164") << "Rohde&Schwarz"
                            << "RTP164" << QString() << -1;
}

void TestDriverSelection::rohdeSchwarzScripts()
{
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(QString, chosen);
    QFETCH(int, hmoPriority);
    LogCapture log;
    // Built directly because the create helper puts in the test's own maker, which no built-in
    // script answers.
    const std::unique_ptr<VisaDevice> device(VisaDevice::create({
        {QStringLiteral("type"), 3},
        {QStringLiteral("manufacturer"), manufacturer},
        {QStringLiteral("model"), model},
        {QStringLiteral("ressource"), QStringLiteral("TCPIP0::127.0.0.181::INSTR")},
    }));

    QCOMPARE(className(*device), QStringLiteral("RohdeSchwarz"));
    // With no expected script this is just the folder, and neither check below uses it.
    const QString path = QStringLiteral(":/devices/") + chosen;
    QCOMPARE(device->script(), chosen.isEmpty() ? QString() : ScriptEvaluation::read(path));
    if (!chosen.isEmpty()) {
        const QString chosenLine =
            QStringLiteral("The priority is higher, using  \"%1\"").arg(path);
        QVERIFY2(log.lines().contains(chosenLine), qPrintable(chosenLine));
    }
    const QString hmo =
        QStringLiteral("\":/devices/rs_hmo3000.js\" : match_dso() returned:  %1").arg(hmoPriority);
    // count() compares whole lines, so a different priority or a second evaluation of the script
    // fails here.
    QCOMPARE(log.lines().count(hmo), 1);
}

QTEST_MAIN(TestDriverSelection)
#include "tst_driverselection.moc"
