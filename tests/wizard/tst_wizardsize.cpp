// The wizard's size in French at 96 dpi (Qt Test's setting): at its default
// size the DSO choice page shows at least five of the demo's six DSOs whole,
// and every page fits a 1024 x 768 screen. The offscreen platform's font
// (12 pt) is larger than a desktop's usual 9 or 10 pt, so what fits here fits
// there. lanvisa is the VISA library; nothing listens on the test pages' DSO
// address, so their device fails to open at once and its driver script
// answers without I/O.

#include "app/checklogger.h"
#include "app/translations.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/wizard/testpagewizard.h"
#include "tests/wizard/wizarddriver.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include <QIcon>
#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

const char Address[] = "127.0.1.40";

// The demo's six DSOs as the choice page lists them, with their icons.
struct ListedDso
{
    const char *icon;
    const char *text;
};
const ListedDso DemoDsos[] = {
    {":/img/tektronix.png", "TEKTRONIX - MSO58LP - 192.0.2.10"},
    {":/img/rohde.png", "Rohde&Schwarz - RTB2004 - 192.0.2.11"},
    {":/img/icon_dso_grey.png", "KEYSIGHT TECHNOLOGIES - DSO-S 254A - 192.0.2.12"},
    {":/img/icon_dso_grey.png", "RIGOL TECHNOLOGIES - DS1054Z - 192.0.2.13"},
    {":/img/lecroy.png", "LECROY - WAVEACE2024 - 192.0.2.14"},
    {":/img/tektronix.png", "TEKTRONIX - TDS3054C - 192.0.2.15"},
};
constexpr int EntriesShownWhole = 5;

// A 1024 x 768 screen less a task bar, and what the window manager adds to
// the window: its borders and title bar.
constexpr QSize SmallScreen(1024, 768 - 40);
constexpr QSize WindowFrame(8, 36);

// The widest screenshot shown at its full reduced size: four times wider than
// high.
constexpr QSize WidestScreen(800, 200);

// The screens and display scales that Windows proposes on common laptops and
// monitors. The wizard lays itself out in logical pixels, the screen's pixels
// divided by the scale; Windows 11's task bar takes 48 of them at any scale,
// and Windows 10's frame 16 x 39 at 100 %.
struct WindowsDisplay
{
    QSize pixels;
    int percent;
};
const WindowsDisplay CommonDisplays[] = {
    {{1366, 768}, 100},  {{1366, 768}, 125},  {{1920, 1080}, 100}, {{1920, 1080}, 125},
    {{1920, 1080}, 150}, {{1920, 1080}, 175}, {{2560, 1440}, 150}, {{3840, 2160}, 200},
};
constexpr int TaskBarHeight = 48;
constexpr QSize WindowsFrame(16, 39);

QRect roomBesideTaskBar(const WindowsDisplay &display)
{
    const QSize logical = display.pixels * 100 / display.percent;
    return QRect(0, 0, logical.width(), logical.height() - TaskBarHeight);
}

QString displayName(const WindowsDisplay &display)
{
    return QStringLiteral("%1x%2 at %3 %")
        .arg(display.pixels.width())
        .arg(display.pixels.height())
        .arg(display.percent);
}

void addDemoDsos(QListWidget *list)
{
    for (const ListedDso &dso : DemoDsos)
        list->addItem(new QListWidgetItem(QIcon(QLatin1String(dso.icon)), QLatin1String(dso.text)));
}

// The wizard at the page as the wizard enters it, shown; the screenshot page
// with the widest picture it shows. Null when it does not get there.
std::unique_ptr<CheckWizard> wizardShowing(int id)
{
    auto wizard = TestPageWizard::wizardAt(id, QLatin1String(Address),
                                           TestPageWizard::driverScript("1", "2", WidestScreen));
    if (!wizard || !QTest::qWaitForWindowExposed(wizard.get()))
        return nullptr;
    if (id == CheckWizard::TestScreendumpPage &&
        !QTest::qWaitFor(
            [&wizard] { return WizardDriver::panelOf(wizard->currentPage()) == ResultPanel; },
            WizardDriver::RequestBoundMs))
        return nullptr;
    return wizard;
}

int entriesShownWhole(const QListWidget *list)
{
    int whole = 0;
    for (int row = 0; row < list->count(); ++row)
        whole += list->viewport()->rect().contains(list->visualItemRect(list->item(row))) ? 1 : 0;
    return whole;
}

}  // namespace

class TestWizardSize : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choicePageShowsFiveDsosWhole();
    void everyPageFitsASmallScreen_data();
    void everyPageFitsASmallScreen();
    void everyPageFitsCommonDisplays_data();
    void everyPageFitsCommonDisplays();
    void choiceListScrollsOnASmallerScreen();

private:
    InstrumentTestBed m_bed;
};

void TestWizardSize::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
    WizardDriver::keepUpdateCheckLocal();
    installTranslations(QLocale(QLocale::French, QLocale::France));
}

// From the first page, as the user goes; the list is filled with the demo's
// DSOs, since Discover would search the machine's real network.
void TestWizardSize::choicePageShowsFiveDsosWhole()
{
    CheckWizard wizard;
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::UpdatePage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::VisaPage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::ChooseDsoPage));

    auto *list = wizard.currentPage()->findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list);
    addDemoDsos(list);

    const QRect viewport = list->viewport()->rect();
    QVERIFY2(list->sizeHintForColumn(0) <= viewport.width(),
             qPrintable(QStringLiteral("entries need %1 pixels, the list shows %2")
                            .arg(list->sizeHintForColumn(0))
                            .arg(viewport.width())));
    for (int row = 0; row < EntriesShownWhole; ++row) {
        const QRect entry = list->visualItemRect(list->item(row));
        QVERIFY2(viewport.contains(entry),
                 qPrintable(QStringLiteral("entry %1 at %2,%3 %4x%5 in a list of %6x%7")
                                .arg(row)
                                .arg(entry.x())
                                .arg(entry.y())
                                .arg(entry.width())
                                .arg(entry.height())
                                .arg(viewport.width())
                                .arg(viewport.height())));
    }
}

void TestWizardSize::everyPageFitsASmallScreen_data()
{
    QTest::addColumn<int>("id");
    for (int id = CheckWizard::IntroPage; id <= CheckWizard::UpdatePage; ++id)
        QTest::addRow("page %d", id) << id;
}

// Each page entered as the wizard enters it; the screenshot page with the
// widest picture it shows.
void TestWizardSize::everyPageFitsASmallScreen()
{
    QFETCH(int, id);

    const auto wizard = wizardShowing(id);
    QVERIFY(wizard);
    // The picture shown makes the page ask for a new layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize window = wizard->size() + WindowFrame;
    QVERIFY2(window.width() <= SmallScreen.width() && window.height() <= SmallScreen.height(),
             qPrintable(
                 QStringLiteral("%1x%2 with its frame").arg(window.width()).arg(window.height())));
}

void TestWizardSize::everyPageFitsCommonDisplays_data()
{
    QTest::addColumn<QRect>("room");
    QTest::addColumn<int>("id");
    for (const WindowsDisplay &display : CommonDisplays) {
        for (int id = CheckWizard::IntroPage; id <= CheckWizard::UpdatePage; ++id)
            QTest::addRow("%s, page %d", qPrintable(displayName(display)), id)
                << roomBesideTaskBar(display) << id;
    }
}

// Each page, fitted to a screen as Windows has it: with its frame it fits
// beside the task bar; the DSO list shows five entries whole, or as many as
// fit, and scrolls to the rest.
void TestWizardSize::everyPageFitsCommonDisplays()
{
    QFETCH(QRect, room);
    QFETCH(int, id);

    const auto wizard = wizardShowing(id);
    QVERIFY(wizard);
    auto *list = wizard->currentPage()->findChild<QListWidget *>(QStringLiteral("listWidget"));
    if (list)
        addDemoDsos(list);
    wizard->fitInto(room);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QSize window = wizard->size() + WindowsFrame;
    QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2 with its frame in %3x%4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(room.width())
                            .arg(room.height())));
    if (list) {
        const int whole = entriesShownWhole(list);
        const int entryStep =
            list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top();
        QVERIFY2(whole >= 1, "no entry shown whole");
        QVERIFY2(whole >= EntriesShownWhole || window.height() + entryStep > room.height(),
                 qPrintable(QStringLiteral("%1 entries whole with room for one more").arg(whole)));
    }
}

// Below every setting above (a netbook's 1024 x 600 with a task bar): the
// list keeps as many entries whole as fit, and scrolls to the others.
void TestWizardSize::choiceListScrollsOnASmallerScreen()
{
    const QRect room(0, 0, 1024, 600 - TaskBarHeight - 60);
    const auto wizard = wizardShowing(CheckWizard::ChooseDsoPage);
    QVERIFY(wizard);
    auto *list = wizard->currentPage()->findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list);
    addDemoDsos(list);
    wizard->fitInto(room);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QSize window = wizard->size() + WindowsFrame;
    QVERIFY2(window.height() <= room.height(), qPrintable(QString::number(window.height())));
    const int whole = entriesShownWhole(list);
    const int entryStep =
        list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top();
    QVERIFY2(whole >= 1 && whole < EntriesShownWhole, qPrintable(QString::number(whole)));
    QVERIFY2(window.height() + entryStep > room.height(),
             qPrintable(QStringLiteral("%1 entries whole with room for one more").arg(whole)));
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestWizardSize)
#include "tst_wizardsize.moc"
