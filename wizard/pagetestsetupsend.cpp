#include "wizard/pagetestsetupsend.h"

#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestsetupsend.h"

PageTestSetupSend::PageTestSetupSend(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestSetupSend>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO setup sending"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestSetupSend::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestSetupSend::radioChanged);
}

PageTestSetupSend::~PageTestSetupSend() = default;

TestVerdict PageTestSetupSend::verdict() const
{
    return TestVerdict(m_ui->radioButtonYes, m_ui->radioButtonNo, m_ui->plainTextEdit);
}

void PageTestSetupSend::radioChanged()
{
    verdict().updateComment();
    emit completeChanged();
}

bool PageTestSetupSend::isComplete() const
{
    return verdict().isAnswered();
}

bool PageTestSetupSend::validatePage()
{
    // The upload reports nothing back, so only the user's answer counts.
    verdict().record(checkWizard(), false, "Sending back setup to DSO failed.",
                     "Setup send/received correctly");
    return true;
}

int PageTestSetupSend::nextId() const
{
    return CheckWizard::TestMeasPage;
}
