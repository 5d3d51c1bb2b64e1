#include "wizard/pageupdate.h"

PageUpdate::PageUpdate(CheckWizard *wizard) : CheckWizardPage(wizard)
{
    setTitle(tr("Checking tool version"));
    setSubTitle(tr("This check tool must be up to date"));
}

int PageUpdate::nextId() const
{
    return 1;
}
