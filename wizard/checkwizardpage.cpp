/*
 * Finds a page's wizard on first use and passes size changes up the parent chain to the window.
 */
#include "wizard/checkwizardpage.h"

#include "wizard/checkwizard.h"

CheckWizardPage::CheckWizardPage(CheckWizard *wizard) : QWizardPage(wizard) {}

CheckWizard *CheckWizardPage::checkWizard() const
{
    // wizard() stays null until setPage() has added the page.
    if (!m_wizard)
        m_wizard = qobject_cast<CheckWizard *>(wizard());
    return m_wizard;
}

bool CheckWizardPage::giveUpHeight(int)
{
    return false;
}

void CheckWizardPage::remeasure(QWidget *changed)
{
    for (QWidget *widget = changed; widget; widget = widget->parentWidget())
        widget->updateGeometry();
}
