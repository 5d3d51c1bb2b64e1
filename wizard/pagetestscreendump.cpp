#include "wizard/pagetestscreendump.h"

#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestscreendump.h"

PageTestScreendump::PageTestScreendump(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestScreendump>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO screenshot"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestScreendump::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestScreendump::radioChanged);
}

PageTestScreendump::~PageTestScreendump() = default;

TestVerdict PageTestScreendump::verdict() const
{
    return TestVerdict(m_ui->radioButtonYes, m_ui->radioButtonNo, m_ui->plainTextEdit);
}

bool PageTestScreendump::requestFailed() const
{
    return m_ui->stackedWidget->currentIndex() == FailurePanel;
}

void PageTestScreendump::radioChanged()
{
    verdict().updateComment();
    emit completeChanged();
}

bool PageTestScreendump::isComplete() const
{
    return verdict().isAnswered() || requestFailed();
}

bool PageTestScreendump::validatePage()
{
    verdict().record(checkWizard(), requestFailed(), "Screenshot from DSO failed.",
                     "DSO Screenshot, OK");
    return true;
}

int PageTestScreendump::nextId() const
{
    // The wizard validates this page before it asks for the next id, so the
    // verdict given here counts.
    return checkWizard()->reportRequired() ? CheckWizard::FinishSendPage : CheckWizard::FinishPage;
}
