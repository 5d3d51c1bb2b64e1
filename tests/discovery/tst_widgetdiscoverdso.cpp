#include "app/checklogger.h"
#include "discovery/bonjourserviceresolver.h"
#include "discovery/discoverlandso.h"
#include "discovery/widgetdiscoverdso.h"
#include "discovery/widgetipaddr.h"
#include "tests/common/dsosimprocess.h"
#include "tests/discovery/fakednssdcontrol.h"
#include "tests/discovery/privatenetwork.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"
#include "wizard/checkwizard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>

// The discovery panel and the DSO choice page driven as a user drives them.
// Pressing Discover broadcasts, so the test runs only inside the private
// networks of lan_namespace_test.sh: the PC with pc0 (192.0.2.1/24), the
// instruments' LAN in a namespace of its own. VISA is tools/lanvisa; the
// instruments are tools/dsosim, on the LAN (answering the broadcast) and on
// the PC's own loopback (reached through VISA's resource list only).

namespace {

constexpr int SearchBoundMs = 60000;

const char TekMso[] = "TEKTRONIX,MSO54,C012345,FV:1.0";
const char TekLowerCase[] = "tektronix,TBS1052B,C054321,CF:91.1CT";
const char Keysight[] = "KEYSIGHT TECHNOLOGIES,DSOX1204G,CN0001,1.10";

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(48, 48).toImage();
}

QStringList entries(const WidgetDiscoverDso &widget)
{
    QStringList texts;
    auto *list = widget.findChild<QListWidget *>(QStringLiteral("listWidget"));
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QListWidgetItem *entry(const WidgetDiscoverDso &widget, const QString &text)
{
    auto *list = widget.findChild<QListWidget *>(QStringLiteral("listWidget"));
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

// The report's log lines from the moment it was made.
class LogSince
{
public:
    LogSince() : m_start(CheckLogger::instance()->logText().size()) {}

    QStringList linesEndingWith(const QString &end) const
    {
        QStringList found;
        for (const QString &line : CheckLogger::instance()->logText().mid(m_start).split('\n'))
            if (line.endsWith(end))
                found << line;
        return found;
    }

private:
    int m_start;
};

// Presses a button of the panel and waits until the search it starts is over.
bool runSearch(WidgetDiscoverDso &widget, const char *button)
{
    QSignalSpy busy(&widget, &WidgetDiscoverDso::busyChanged);
    widget.findChild<QPushButton *>(QLatin1String(button))->click();
    return busy.size() >= 1 && busy.first().first().toBool() &&
           (busy.size() == 2 || busy.wait(SearchBoundMs)) && !widget.isBusy();
}

// Types an address into the manual dialog, octet by octet (an empty octet
// is erased), and presses OK or Cancel.
void answerManualDialog(WidgetDiscoverDso &widget, const QStringList &octets, bool accept)
{
    QTimer::singleShot(0, &widget, [&widget, octets, accept] {
        auto *dialog = widget.findChild<QDialog *>();
        QVERIFY(dialog && dialog->isModal());
        const QList<QLineEdit *> edits =
            dialog->findChild<WidgetIPAddr *>()->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 4);
        for (int i = 0; i < 4; ++i) {
            edits[i]->selectAll();
            if (octets[i].isEmpty())
                QTest::keyClick(edits[i], Qt::Key_Backspace);
            else
                QTest::keyClicks(edits[i], octets[i]);
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

}  // namespace

class TestWidgetDiscoverDso : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoverListsEveryDsoOnce_data();
    void discoverListsEveryDsoOnce();
    void iconsByManufacturer();
    void silentCandidateEndsTheSearch();
    void hangingVisaResourceEndsTheSearch();
    void manualAddress_data();
    void manualAddress();
    void pageFollowsTheSelection();
    void oneDiscoveryAtATime();

private:
    bool configureVisa(const QStringList &statements);
    bool startInstruments(DsoSimProcess &process, const QString &name,
                          const QJsonArray &instruments);

    QTemporaryDir m_directory;
    DsoSimProcess m_lan;
    DsoSimProcess m_loopback;
};

void TestWidgetDiscoverDso::initTestCase()
{
    const QString refusal = PrivateNetwork::refusal();
    if (!refusal.isEmpty())
        QFAIL(qPrintable(refusal));
    CheckLogger::instance();
    QVERIFY(m_directory.isValid());
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(startInstruments(m_lan, "lan",
                                 {
                                     QJsonObject{{"listen", "192.0.2.10"}, {"idn", TekMso}},
                                     QJsonObject{{"listen", "192.0.2.11"}, {"idn", TekLowerCase}},
                                     QJsonObject{{"listen", "192.0.2.12"},
                                                 {"faults", QJsonObject{{"hangCommand", "*IDN?"}}}},
                                 }));
    }
    // On the PC itself, behind its loopback addresses: VISA lists them, the
    // broadcast does not reach them.
    QVERIFY(startInstruments(
        m_loopback, "loopback",
        {
            QJsonObject{{"listen", "127.0.0.240"}, {"idn", Keysight}},
            QJsonObject{{"listen", "127.0.0.242"}, {"idn", "LECROY,WAVESURFER3024,LCRY1,9.2"}},
            QJsonObject{{"listen", "127.0.0.243"}, {"idn", "Rohde&Schwarz,RTB2004,1333,02.3"}},
            QJsonObject{{"listen", "127.0.0.244"},
                        {"idn", "AGILENT TECHNOLOGIES,DSO6104A,MY1,5.0"}},
            // Behind the USB and GPIB names of VISA's list: two of a kind each.
            QJsonObject{{"listen", "127.0.0.245"}, {"idn", "TEKTRONIX,MSO54,C000001,FV:1.0"}},
            QJsonObject{{"listen", "127.0.0.246"}, {"idn", "TEKTRONIX,MSO54,C000002,FV:1.0"}},
            QJsonObject{{"listen", "127.0.0.247"}, {"idn", "Rohde&Schwarz,RTB2004,0,02.3"}},
            QJsonObject{{"listen", "127.0.0.248"}, {"idn", "Rohde&Schwarz,RTB2004,0,02.3"}},
        }));
}

// lanvisa's configuration: the listed resources; every instrument's
// portmapper is on the standard port, where the broadcast asks too.
bool TestWidgetDiscoverDso::configureVisa(const QStringList &statements)
{
    const QString path = m_directory.filePath(QStringLiteral("lanvisa.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(statements.join('\n').toUtf8() + '\n');
    file.close();
    qputenv("LANVISA_CONFIG", QFile::encodeName(path));
    return VisaLibrary::instance()->load();
}

bool TestWidgetDiscoverDso::startInstruments(DsoSimProcess &process, const QString &name,
                                             const QJsonArray &instruments)
{
    const QString path = m_directory.filePath(name + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(QJsonObject{{"instruments", instruments}}).toJson());
    file.close();
    return process.start({QStringLiteral("--config"), path});
}

// Every DSO that answers "*IDN?" is listed once, whether VISA lists it, the
// broadcast finds it or both; one that does not answer is left out. Without
// any VISA resource the LAN's answers are listed all the same.
void TestWidgetDiscoverDso::discoverListsEveryDsoOnce_data()
{
    QTest::addColumn<QStringList>("resources");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("tally");

    const QString mso = "TEKTRONIX - MSO54 - 192.0.2.10";
    const QString tbs = "tektronix - TBS1052B - 192.0.2.11";
    const QString keysight = "KEYSIGHT TECHNOLOGIES - DSOX1204G - 127.0.0.240";
    QTest::newRow("VISA and LAN")
        << QStringList{"resource TCPIP0::192.0.2.10::INSTR", "resource TCPIP0::127.0.0.240::INSTR"}
        << QStringList{mso, keysight, tbs}
        << "Discovery: 5 answers, 4 candidates, 3 listed, 1 did not answer *IDN?";
    QTest::newRow("LAN only") << QStringList() << QStringList{mso, tbs}
                              << "Discovery: 3 answers, 3 candidates, 2 listed, 1 did not "
                                 "answer *IDN?";
    // Every USB or GPIB instrument has the interface for its address: each is
    // told apart by its resource, and entries that would read alike add the
    // serial number, or the resource when the serial numbers are the same.
    QTest::newRow("two USB and two GPIB")
        << QStringList{"alias USB0::0x0699::0x0522::C000001::INSTR TCPIP0::127.0.0.245::INSTR",
                       "alias USB0::0x0699::0x0522::C000002::INSTR TCPIP0::127.0.0.246::INSTR",
                       "alias GPIB0::5::INSTR TCPIP0::127.0.0.247::INSTR",
                       "alias GPIB0::6::INSTR TCPIP0::127.0.0.248::INSTR"}
        << QStringList{"TEKTRONIX - MSO54 - USB - C000001",
                       "TEKTRONIX - MSO54 - USB - C000002",
                       "Rohde&Schwarz - RTB2004 - GPIB - GPIB0::5::INSTR",
                       "Rohde&Schwarz - RTB2004 - GPIB - GPIB0::6::INSTR",
                       mso,
                       tbs}
        << "Discovery: 7 answers, 7 candidates, 6 listed, 1 did not answer *IDN?";
    // Behind one LAN address, the broadcast's bare address and VISA's default
    // device are one instrument; a LAN/GPIB gateway's, a second device and a
    // HiSLIP one are instruments of their own, told apart as the USB ones
    // (here all four are one simulated DSO, so the resource tells).
    const QString behind = mso + " - TCPIP0::192.0.2.10::%1::INSTR";
    QTest::newRow("devices behind one address")
        << QStringList{"resource TCPIP0::192.0.2.10::inst0::INSTR",
                       "resource TCPIP0::192.0.2.10::gpib0,5::INSTR",
                       "resource TCPIP0::192.0.2.10::inst1::INSTR",
                       "resource TCPIP0::192.0.2.10::hislip0::INSTR"}
        << QStringList{behind.arg("inst0"), behind.arg("gpib0,5"), behind.arg("inst1"),
                       behind.arg("hislip0"), tbs}
        << "Discovery: 7 answers, 6 candidates, 5 listed, 1 did not answer *IDN?";
}

void TestWidgetDiscoverDso::discoverListsEveryDsoOnce()
{
    QFETCH(QStringList, resources);
    QFETCH(QStringList, expected);
    QFETCH(QString, tally);

    QVERIFY(configureVisa(resources));
    const LogSince log;
    WidgetDiscoverDso widget;
    widget.show();
    QVERIFY(runSearch(widget, "buttonDiscover"));
    QVERIFY(widget.isEnabled());

    // VISA's devices come first, the LAN's after them; each as it answers.
    const auto sorted = [](QStringList texts) {
        texts.sort();
        return texts;
    };
    const QStringList found = entries(widget);
    QCOMPARE(sorted(found.mid(0, resources.size())), sorted(expected.mid(0, resources.size())));
    QCOMPARE(sorted(found), sorted(expected));
    QCOMPARE(log.linesEndingWith(" - " + tally).size(), 1);
    QCOMPARE(log.linesEndingWith(R"( - Discovery: candidate "TCPIP::192.0.2.12::INSTR" did not )"
                                 R"(answer *IDN? - VISA status bfff0015)")
                 .size(),
             1);

    // Each entry carries its DSO's record.
    const QVariantHash record = entry(widget, expected.first())->data(Qt::UserRole + 1).toHash();
    QCOMPARE(record.value("ip").toString(), expected.first().section(" - ", 2, 2));
    QCOMPARE(record.value("model").toString(), expected.first().section(" - ", 1, 1));
}

// The icon follows the manufacturer in capitals; makers without one of
// their own, Keysight too, get the grey one.
void TestWidgetDiscoverDso::iconsByManufacturer()
{
    QVERIFY(configureVisa(
        {"resource TCPIP0::127.0.0.240::INSTR", "resource TCPIP0::127.0.0.242::INSTR",
         "resource TCPIP0::127.0.0.243::INSTR", "resource TCPIP0::127.0.0.244::INSTR"}));
    WidgetDiscoverDso widget;
    QVERIFY(runSearch(widget, "buttonDiscover"));

    const struct
    {
        const char *entry;
        const char *icon;
    } expected[] = {
        {"TEKTRONIX - MSO54 - 192.0.2.10", ":/img/tektronix.png"},
        {"tektronix - TBS1052B - 192.0.2.11", ":/img/tektronix.png"},
        {"KEYSIGHT TECHNOLOGIES - DSOX1204G - 127.0.0.240", ":/img/icon_dso_grey.png"},
        {"LECROY - WAVESURFER3024 - 127.0.0.242", ":/img/lecroy.png"},
        {"Rohde&Schwarz - RTB2004 - 127.0.0.243", ":/img/rohde.png"},
        {"AGILENT TECHNOLOGIES - DSO6104A - 127.0.0.244", ":/img/agilent.png"},
    };
    QCOMPARE(entries(widget).size(), int(std::size(expected)));
    for (const auto &row : expected) {
        QListWidgetItem *item = entry(widget, row.entry);
        QVERIFY2(item, row.entry);
        QVERIFY2(iconImage(item->icon()) == iconImage(QIcon(row.icon)), row.entry);
    }
    QVERIFY(iconImage(QIcon(":/img/tektronix.png")) != iconImage(QIcon(":/img/icon_dso_grey.png")));
}

// A host that answers the broadcast but never the session: the search ends
// all the same, with what did answer listed.
void TestWidgetDiscoverDso::silentCandidateEndsTheSearch()
{
    QVERIFY(configureVisa({"connect-timeout 600000"}));
    QUdpSocket broadcast;
    QUdpSocket answering;
    QTcpServer silentPortmapper;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(broadcast.bind(QHostAddress("192.0.2.255"), 111,
                               QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QVERIFY(answering.bind(QHostAddress("192.0.2.20"), 111));
        QVERIFY(silentPortmapper.listen(QHostAddress("192.0.2.20"), 111));
    }
    connect(&broadcast, &QUdpSocket::readyRead, &answering, [&] {
        while (broadcast.hasPendingDatagrams()) {
            const QNetworkDatagram request = broadcast.receiveDatagram();
            answering.writeDatagram(QByteArray::fromHex("9D6494EE000000010000000000000000"
                                                        "000000000000000000000400"),
                                    request.senderAddress(), quint16(request.senderPort()));
        }
    });

    const LogSince log;
    auto widget = std::make_unique<WidgetDiscoverDso>();
    QVERIFY(runSearch(*widget, "buttonDiscover"));
    QVERIFY(entries(*widget).contains("tektronix - TBS1052B - 192.0.2.11"));
    QCOMPARE(log.linesEndingWith(R"( - Discovery: candidate "TCPIP::192.0.2.20::INSTR" gave no )"
                                 R"(answer within 10000 ms)")
                 .size(),
             1);
    QVERIFY(!log.linesEndingWith(" - Discovery: 4 answers, 4 candidates, 2 listed, 2 did not "
                                 "answer *IDN?")
                 .isEmpty());

    // The panel may go while the session given up on still opens: that
    // device stays until its session ends, once the host goes away.
    QList<VisaDevice *> opening = widget->findChildren<VisaDevice *>();
    opening.erase(std::remove_if(opening.begin(), opening.end(),
                                 [](VisaDevice *device) { return !device->inProgress(); }),
                  opening.end());
    QCOMPARE(opening.size(), 1);
    const QPointer<VisaDevice> silent = opening.first();
    widget.reset();
    QVERIFY(silent);
    silentPortmapper.close();
    QTRY_VERIFY_WITH_TIMEOUT(silent.isNull(), SearchBoundMs);
}

// A resource in VISA's list whose open never returns (its portmapper takes
// the connection but never answers, and the connection timeout is long):
// the listing is given up on and the LAN's DSOs are listed all the same.
void TestWidgetDiscoverDso::hangingVisaResourceEndsTheSearch()
{
    QVERIFY(configureVisa({"connect-timeout 600000", "resource TCPIP0::127.0.0.230::INSTR"}));
    QTcpServer silentPortmapper;
    QVERIFY(silentPortmapper.listen(QHostAddress("127.0.0.230"), 111));

    const LogSince log;
    WidgetDiscoverDso widget;
    QVERIFY(runSearch(widget, "buttonDiscover"));
    QVERIFY(widget.isEnabled());
    QStringList found = entries(widget);
    found.sort();
    QCOMPARE(found,
             (QStringList{"TEKTRONIX - MSO54 - 192.0.2.10", "tektronix - TBS1052B - 192.0.2.11"}));
    QCOMPARE(
        log.linesEndingWith(" - Discovery: the VISA listing did not finish within 20000 ms").size(),
        1);
    QCOMPARE(log.linesEndingWith(" - Discovery: 3 answers, 3 candidates, 2 listed, 1 did not "
                                 "answer *IDN?")
                 .size(),
             1);

    // The listing's worker goes on once the host goes away; what the
    // listing reports then is no longer waited for.
    silentPortmapper.close();
}

// A typed IPv4 address is opened and listed; an address with an empty octet
// or a cancelled dialog does nothing.
void TestWidgetDiscoverDso::manualAddress_data()
{
    QTest::addColumn<QStringList>("octets");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("typed") << QStringList{"192", "0", "2", "11"} << true
                           << QStringList{"tektronix - TBS1052B - 192.0.2.11"};
    QTest::newRow("empty octet") << QStringList{"192", "", "2", "11"} << true << QStringList();
    QTest::newRow("cancelled") << QStringList{"192", "0", "2", "11"} << false << QStringList();
}

void TestWidgetDiscoverDso::manualAddress()
{
    QFETCH(QStringList, octets);
    QFETCH(bool, accept);
    QFETCH(QStringList, expected);

    QVERIFY(configureVisa({}));
    WidgetDiscoverDso widget;
    QSignalSpy busy(&widget, &WidgetDiscoverDso::busyChanged);
    answerManualDialog(widget, octets, accept);
    widget.findChild<QPushButton *>("buttonManual")->click();
    if (expected.isEmpty()) {
        QCOMPARE(busy.size(), 0);
        QVERIFY(widget.findChildren<VisaDevice *>().isEmpty());
    } else {
        QVERIFY(busy.size() == 2 || busy.wait(SearchBoundMs));
        QCOMPARE(busy.last().first().toBool(), false);
    }
    QCOMPARE(entries(widget), expected);
}

// On the choice page: an entry selected makes it complete, Discover makes it
// incomplete again, and Next creates the chosen DSO's device with its vendor
// class and driver script and opens its session.
void TestWidgetDiscoverDso::pageFollowsTheSelection()
{
    QVERIFY(configureVisa({}));
    CheckWizard wizard;
    wizard.setStartId(CheckWizard::ChooseDsoPage);
    wizard.show();
    QCOMPARE(wizard.currentId(), int(CheckWizard::ChooseDsoPage));
    auto *widget = wizard.currentPage()->findChild<WidgetDiscoverDso *>("widgetDso");
    QVERIFY(widget);
    QAbstractButton *next = wizard.button(QWizard::NextButton);
    QVERIFY(!next->isEnabled());

    QVERIFY(runSearch(*widget, "buttonDiscover"));
    auto *list = widget->findChild<QListWidget *>("listWidget");
    list->setCurrentItem(entry(*widget, "TEKTRONIX - MSO54 - 192.0.2.10"));
    QVERIFY(next->isEnabled());

    QSignalSpy busy(widget, &WidgetDiscoverDso::busyChanged);
    widget->findChild<QPushButton *>("buttonDiscover")->click();
    QVERIFY(!next->isEnabled());
    QVERIFY(busy.wait(SearchBoundMs));
    QVERIFY(!next->isEnabled());

    list->setCurrentItem(entry(*widget, "TEKTRONIX - MSO54 - 192.0.2.10"));
    QVERIFY(next->isEnabled());
    QCOMPARE(wizard.visaDevice(), nullptr);
    next->click();
    QCOMPARE(wizard.currentId(), int(CheckWizard::ConfFilePage));

    VisaDevice *device = wizard.visaDevice();
    QVERIFY(device);
    QCOMPARE(device->metaObject()->className(), "Tek5000");
    QFile script(":/devices/tek_mso.js");
    QVERIFY(script.open(QIODevice::ReadOnly));
    QCOMPARE(device->script(), QString::fromUtf8(script.readAll()));
    QTRY_VERIFY_WITH_TIMEOUT(device->connected(), SearchBoundMs);
    QCOMPARE(device->deviceIP(), QStringLiteral("192.0.2.10"));
}

// Every press of Discover ends the discovery of the one before: after three
// searches with DNS-SD updates one discovery is left, its window's timer has
// stopped, a resolve ends once it has answered and a service whose resolve is
// under way gets no second one; nothing is broadcast after the last window.
void TestWidgetDiscoverDso::oneDiscoveryAtATime()
{
    QVERIFY(configureVisa({}));
    QUdpSocket lan;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(lan.bind(QHostAddress("192.0.2.255"), 111,
                         QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    }
    QList<QByteArray> received;
    connect(&lan, &QUdpSocket::readyRead, this, [&] {
        while (lan.hasPendingDatagrams())
            received.append(lan.receiveDatagram().data());
    });

    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    WidgetDiscoverDso widget(nullptr, dnsSd.library());
    constexpr int Searches = 3;
    for (int search = 0; search < Searches; ++search) {
        QSignalSpy busy(&widget, &WidgetDiscoverDso::busyChanged);
        widget.findChild<QPushButton *>("buttonDiscover")->click();
        // Scope B never answers; Scope A answers after the second update,
        // which therefore finds both resolves under way.
        QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd, "Scope A"));
        QTRY_COMPARE(dnsSd.liveOperations("Scope A"), 1);
        QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd, "Scope B"));
        QTRY_COMPARE(dnsSd.liveOperations("Scope B"), 1);
        QVERIFY(dnsSd.resolveReply("Scope A", "a.local.", 5025));
        QTRY_COMPARE(dnsSd.liveOperations("a.local."), 1);
        QVERIFY(dnsSd.queryReply("a.local.", kDNSServiceType_A, QByteArray::fromHex("C000020A")));
        QTRY_COMPARE(dnsSd.liveOperations("a.local."), 0);
        QVERIFY(busy.size() == 2 || busy.wait(SearchBoundMs));
        QVERIFY(!widget.isBusy());
    }

    const QList<DiscoverLanDso *> discoveries = widget.findChildren<DiscoverLanDso *>();
    QCOMPARE(discoveries.size(), 1);
    QCOMPARE(widget.findChildren<QUdpSocket *>().size(), 1);
    const QList<QTimer *> timers = discoveries.first()->findChildren<QTimer *>();
    QCOMPARE(std::count_if(timers.begin(), timers.end(),
                           [](const QTimer *timer) { return timer->isActive(); }),
             0);
    QTRY_COMPARE(widget.findChildren<BonjourServiceResolver *>().size(), 1);
    // The browse and Scope B's resolve.
    QCOMPARE(dnsSd.liveOperations(), 2);

    // A datagram of the test's own after the last window: once it has
    // arrived, so has anything the discovery sent before it.
    const QByteArray marker("after the last window");
    QUdpSocket pc;
    QCOMPARE(pc.writeDatagram(marker, QHostAddress("192.0.2.255"), 111), qint64(marker.size()));
    QTRY_VERIFY(received.contains(marker));
    QCOMPARE(received.size(), Searches + 1);
    QCOMPARE(received.last(), marker);
}

QTEST_MAIN(TestWidgetDiscoverDso)
#include "tst_widgetdiscoverdso.moc"
