#include "wizard/pagetestsetup.h"

#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestsetup.h"

PageTestSetup::PageTestSetup(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestSetup>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO setup loading"));
}

PageTestSetup::~PageTestSetup() = default;

bool PageTestSetup::isComplete() const
{
    return m_ui->stackedWidget->currentIndex() != BusyPanel;
}

bool PageTestSetup::validatePage()
{
    // The failed request has logged its cause already.
    if (m_ui->stackedWidget->currentIndex() == FailurePanel)
        checkWizard()->setReportRequired(true);
    return true;
}

int PageTestSetup::nextId() const
{
    // Only a setup that was read can be sent back.
    return m_ui->stackedWidget->currentIndex() == ResultPanel ? CheckWizard::TestSetupSendPage
                                                              : CheckWizard::TestMeasPage;
}
