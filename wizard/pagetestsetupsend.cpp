/*
 * Sends the setup kept in the wizard to the DSO and asks for the user's verdict after two
 * independent events: the upload's answer and the end of a fixed wait. Each event stores its
 * result in a member and calls showOutcome, which does nothing until both are in, so they may come
 * in either order. The panel then shown decides whether the page needs an answer from the user.
 */
#include "wizard/pagetestsetupsend.h"

#include "app/logtexts.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testtiming.h"
#include "wizard/testverdict.h"

#include "ui_pagetestsetupsend.h"

#include <QPointer>
#include <QTimer>

namespace {
// The time the DSO gets to apply the setup before the user is asked.
constexpr int SettleTimeMs = 5000;
}  // namespace

PageTestSetupSend::PageTestSetupSend(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestSetupSend>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO setup sending"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestSetupSend::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestSetupSend::radioChanged);
}

PageTestSetupSend::~PageTestSetupSend() = default;

void PageTestSetupSend::initializePage()
{
    showTestPanel(m_ui->stackedWidget, m_ui->label, BusyPanel);
    verdict().reset();
    emit completeChanged();
    // Both members are cleared before the upload and the timer start; a reset placed after
    // sendSetup could wipe out an answer that came at once.
    m_uploadSucceeded.reset();
    m_waitOver = false;
    // The wizard may be closed before the upload ends.
    QPointer<PageTestSetupSend> page(this);
    const TestTiming timing(LogTexts::SetupUpload.name);
    checkWizard()->visaDevice()->sendSetup(checkWizard()->setupData(),
                                           [page, timing](bool success) {
                                               timing.logEnd();
                                               if (page)
                                                   page->uploadEnded(success);
                                           });
    // Bound to the page, so it cannot fire once the page is gone.
    QTimer::singleShot(SettleTimeMs, Qt::CoarseTimer, this, &PageTestSetupSend::waitEnded);
}

void PageTestSetupSend::uploadEnded(bool success)
{
    m_uploadSucceeded = success;
    showOutcome();
}

void PageTestSetupSend::waitEnded()
{
    m_waitOver = true;
    showOutcome();
}

void PageTestSetupSend::showOutcome()
{
    // An empty optional means no answer yet, while false means a failed upload. An upload that
    // ends after 2 s shows its result at 5 s, one that ends after 8 s shows it at 8 s; a failure
    // waits just the same.
    if (!m_waitOver || !m_uploadSucceeded.has_value())
        return;
    showTestPanel(m_ui->stackedWidget, m_ui->label,
                  *m_uploadSucceeded ? ResultPanel : FailurePanel);
    emit completeChanged();
}

TestVerdict PageTestSetupSend::verdict() const
{
    return TestVerdict(m_ui->radioButtonYes, m_ui->radioButtonNo, m_ui->plainTextEdit);
}

void PageTestSetupSend::radioChanged()
{
    verdict().updateComment();
    emit completeChanged();
}

bool PageTestSetupSend::requestFailed() const
{
    return m_ui->stackedWidget->currentIndex() == FailurePanel;
}

// After a failed upload there is nothing to judge, so the failure panel alone completes the page.
bool PageTestSetupSend::isComplete() const
{
    return verdict().isAnswered() || requestFailed();
}

bool PageTestSetupSend::validatePage()
{
    verdict().record(checkWizard(), requestFailed(), LogTexts::SetupUpload.rejected,
                     LogTexts::SetupUpload.passed);
    return true;
}

int PageTestSetupSend::nextId() const
{
    return CheckWizard::TestMeasPage;
}
