#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageFinish;
}

// Final page of a run in which every test passed: no report is written.
class PageFinish : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageFinish(CheckWizard *wizard);
    ~PageFinish() override;

    // Closes the DSO's session; nothing is written.
    void initializePage() override;
    int nextId() const override;

private:
    std::unique_ptr<Ui::PageFinish> m_ui;
};
