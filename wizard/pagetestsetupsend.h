#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageTestSetupSend;
}

class TestVerdict;

// Second test: sends the setup read by the first one back to the DSO and asks
// the user whether the DSO returned to its first state.
class PageTestSetupSend : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageTestSetupSend(CheckWizard *wizard);
    ~PageTestSetupSend() override;

    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

private slots:
    void radioChanged();

private:
    TestVerdict verdict() const;

    std::unique_ptr<Ui::PageTestSetupSend> m_ui;
};
