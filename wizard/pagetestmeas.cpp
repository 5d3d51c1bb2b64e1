/*
 * Asks the DSO for one channel's value at a time and then has the user judge them. initializePage
 * starts with channel 1; each answer arrives in measured, which adds a row and requests the next
 * channel, until the last one brings up the question or a failure ends the chain. The panel on
 * show is the page's only record of a failed request, and requestFailed reads it for isComplete
 * and validatePage.
 */
#include "wizard/pagetestmeas.h"

#include "app/logtexts.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestmeas.h"

#include <QPointer>

namespace {
constexpr int LastChannel = 2;
}

PageTestMeas::PageTestMeas(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestMeas>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO measurements"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestMeas::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestMeas::radioChanged);
}

PageTestMeas::~PageTestMeas() = default;

void PageTestMeas::initializePage()
{
    // The busy panel must be back before completeChanged is emitted: a failure panel left from an
    // earlier visit would still make the page complete.
    showTestPanel(m_ui->stackedWidget, m_ui->label, BusyPanel);
    verdict().reset();
    emit completeChanged();
    m_ui->treeWidget->clear();
    m_ui->treeWidget->setHeaderLabels({tr("Channel"), tr("Value")});
    m_timing.restart();
    measure(1);
}

void PageTestMeas::measure(int channel)
{
    // The wizard may be closed before the DSO answers.
    QPointer<PageTestMeas> page(this);
    // The lambda holds the QPointer instead of this; it turns null when the page is destroyed, and
    // a late answer is dropped.
    checkWizard()->visaDevice()->queryMeasure(channel, [page, channel](bool success, double value) {
        if (page)
            page->measured(channel, success, value);
    });
}

void PageTestMeas::measured(int channel, bool success, double value)
{
    // The timing ends once per run: with channel 2's answer, or with channel 1's if that fails,
    // because channel 2 is then not requested.
    if (!success || channel == LastChannel)
        m_timing.logEnd();
    if (!success) {
        showTestPanel(m_ui->stackedWidget, m_ui->label, FailurePanel);
    } else {
        // Shown as the DSO's value would be written in C: 6 significant digits.
        m_ui->treeWidget->addTopLevelItem(new QTreeWidgetItem(
            {QStringLiteral("Channel %1").arg(channel), QStringLiteral("%1").arg(value)}));
        if (channel < LastChannel)
            measure(channel + 1);
        else
            showTestPanel(m_ui->stackedWidget, m_ui->label, ResultPanel);
    }
    emit completeChanged();
}

TestVerdict PageTestMeas::verdict() const
{
    return TestVerdict(m_ui->radioButtonYes, m_ui->radioButtonNo, m_ui->plainTextEdit);
}

bool PageTestMeas::requestFailed() const
{
    return m_ui->stackedWidget->currentIndex() == FailurePanel;
}

void PageTestMeas::radioChanged()
{
    verdict().updateComment();
    emit completeChanged();
}

bool PageTestMeas::isComplete() const
{
    return verdict().isAnswered() || requestFailed();
}

bool PageTestMeas::validatePage()
{
    verdict().record(checkWizard(), requestFailed(), LogTexts::Measurements.rejected,
                     LogTexts::Measurements.passed);
    return true;
}

int PageTestMeas::nextId() const
{
    return CheckWizard::TestScreendumpPage;
}
