#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageIntro;
}

// Welcomes the user and names the tool and its version. Always complete.
class PageIntro : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageIntro(CheckWizard *wizard);
    ~PageIntro() override;

    int nextId() const override;

private:
    std::unique_ptr<Ui::PageIntro> m_ui;
};
