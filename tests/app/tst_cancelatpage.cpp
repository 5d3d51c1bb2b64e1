/*
 * Runs CancelAtPage on real wizards and compares the page ids that currentIdChanged reports with
 * the expected walk, ending in -1 and a Rejected result. One test uses pages that allow Next at
 * once, the other a page that holds the wizard back until released.
 */
#include "app/cancelatpage.h"

#include <QWizard>
#include <QWizardPage>
#include <QtTest>

namespace {

// A page that lets the wizard go on only once it is released.
class HeldPage : public QWizardPage
{
public:
    bool isComplete() const override { return m_released; }
    void release()
    {
        m_released = true;
        // The wizard asks isComplete() again on this signal, so the flag must be set before it.
        emit completeChanged();
    }

private:
    bool m_released = false;
};

}  // namespace

class TestCancelAtPage : public QObject
{
    Q_OBJECT

private slots:
    void walksToThePageAndCancels_data();
    void walksToThePageAndCancels();
    void waitsForAPageToAllowNext();
};

void TestCancelAtPage::walksToThePageAndCancels_data()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<QList<int>>("shown");

    // A wizard that closes goes back to no page (-1).
    QTest::newRow("first page") << 0 << QList<int>{0, -1};
    QTest::newRow("third page") << 2 << QList<int>{0, 1, 2, -1};
}

void TestCancelAtPage::walksToThePageAndCancels()
{
    QFETCH(int, pageId);
    QFETCH(QList<int>, shown);

    QWizard wizard;
    for (int id = 0; id < 4; ++id)
        wizard.setPage(id, new QWizardPage);
    QList<int> seen;
    // Connected before the wizard starts, or the first id, 0, would be missed.
    connect(&wizard, &QWizard::currentIdChanged, this, [&seen](int id) { seen << id; });
    new CancelAtPage(&wizard, pageId);

    QCOMPARE(wizard.exec(), int(QDialog::Rejected));
    QCOMPARE(seen, shown);
}

void TestCancelAtPage::waitsForAPageToAllowNext()
{
    QWizard wizard;
    wizard.setPage(0, new QWizardPage);
    // The wizard owns the page after setPage(), so this pointer is valid only while the wizard
    // lives.
    auto *held = new HeldPage;
    wizard.setPage(1, held);
    wizard.setPage(2, new QWizardPage);
    QList<int> seen;
    connect(&wizard, &QWizard::currentIdChanged, this, [&seen](int id) { seen << id; });
    new CancelAtPage(&wizard, 2);

    wizard.show();
    QTRY_COMPARE(wizard.currentId(), 1);
    // Still visible at page 1: the wizard was neither cancelled early nor moved past the held
    // page.
    QVERIFY(wizard.isVisible());
    held->release();
    QTRY_VERIFY(!wizard.isVisible());
    QCOMPARE(seen, (QList<int>{0, 1, 2, -1}));
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestCancelAtPage)
#include "tst_cancelatpage.moc"
