#pragma once

#include "wizard/checkwizardpage.h"

// Checks that this tool is the latest version. Until the update check exists
// the page is always complete.
class PageUpdate : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageUpdate(CheckWizard *wizard);

    int nextId() const override;
};
