#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>
#include <optional>

namespace Ui {
class PageTestSetupSend;
}

class TestVerdict;

// Second test: sends the setup read by the first one back to the DSO and asks
// the user whether the DSO returned to its first state. The question comes
// once the DSO had five seconds to apply the setup and the upload has ended;
// a failed upload shows the failure panel instead.
class PageTestSetupSend : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageTestSetupSend(CheckWizard *wizard);
    ~PageTestSetupSend() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

private slots:
    void radioChanged();

private:
    void uploadEnded(bool success);
    void waitEnded();
    // Leaves the busy panel once both the wait and the upload have ended.
    void showOutcome();
    TestVerdict verdict() const;
    bool requestFailed() const;

    std::unique_ptr<Ui::PageTestSetupSend> m_ui;
    std::optional<bool> m_uploadSucceeded;
    bool m_waitOver = false;
};
