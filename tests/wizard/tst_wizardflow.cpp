// A run through the wizard with a VISA library present, driven through its
// buttons: the VISA page names the library and lets the user on, the DSO
// choice waits for a selection, and a DSO of no known vendor family without a
// test file goes straight to the report page, whose Finish ends the wizard
// with 1.

#include "tests/wizard/wizarddriver.h"
#include "wizard/checkwizard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestWizardFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unknownVendorWithoutFileEndsOnReportPage();
};

void TestWizardFlow::initTestCase()
{
    WizardDriver::keepUpdateCheckLocal();
}

void TestWizardFlow::unknownVendorWithoutFileEndsOnReportPage()
{
    CheckWizard wizard;
    wizard.show();
    QAbstractButton *next = wizard.button(QWizard::NextButton);

    QVERIFY(WizardDriver::next(wizard, CheckWizard::UpdatePage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::VisaPage));
    QCOMPARE(WizardDriver::panelOf(wizard.currentPage()), 0);
    // The library found on the library path serves, not the bundled one.
    QCOMPARE(wizard.currentPage()->findChild<QLabel *>("labelLibrary")->text(),
             QStringLiteral("VISA library in use: " FAKE_VISA_NAME));
    QVERIFY(next->isEnabled());

    QVERIFY(WizardDriver::next(wizard, CheckWizard::ChooseDsoPage));
    QVERIFY(!next->isEnabled());
    const QVariantHash record{{QStringLiteral("type"), 0},
                              {QStringLiteral("manufacturer"), QStringLiteral("ACME")},
                              {QStringLiteral("model"), QStringLiteral("Scope 1")}};
    // What the discovery widget reports when the user selects its entry.
    QVERIFY(QMetaObject::invokeMethod(wizard.currentPage(), "currentDsoSelected",
                                      Q_ARG(QVariantHash, record)));
    QVERIFY(next->isEnabled());

    QVERIFY(WizardDriver::next(wizard, CheckWizard::ConfFilePage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::FinishSendPage));

    QVERIFY(!next->isVisible());
    QVERIFY(!wizard.button(QWizard::CancelButton)->isVisible());
    QAbstractButton *finish = wizard.button(QWizard::FinishButton);
    QVERIFY(finish->isVisible() && finish->isEnabled());

    QTimer::singleShot(0, finish, &QAbstractButton::click);
    QCOMPARE(wizard.exec(), 1);
}

QTEST_MAIN(TestWizardFlow)
#include "tst_wizardflow.moc"
