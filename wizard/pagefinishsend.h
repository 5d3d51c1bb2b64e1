#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageFinishSend;
}

// Final page of every run that needs a report: shows where the report was
// written and offers a mail link to HALVERN's service address.
class PageFinishSend : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageFinishSend(CheckWizard *wizard);
    ~PageFinishSend() override;

    // Writes the report, shows where it went with a mail link, shows it in the
    // file manager and closes the DSO's session.
    void initializePage() override;
    bool isComplete() const override;
    int nextId() const override;

private:
    std::unique_ptr<Ui::PageFinishSend> m_ui;
};
