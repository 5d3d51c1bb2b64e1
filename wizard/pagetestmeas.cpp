#include "wizard/pagetestmeas.h"

#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestmeas.h"

PageTestMeas::PageTestMeas(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestMeas>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO measurements"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestMeas::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestMeas::radioChanged);
}

PageTestMeas::~PageTestMeas() = default;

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
    verdict().record(checkWizard(), requestFailed(), "Doing measurements from DSO failed.",
                     "DSO measurement, OK");
    return true;
}

int PageTestMeas::nextId() const
{
    return CheckWizard::TestScreendumpPage;
}
