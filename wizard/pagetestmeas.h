#pragma once

#include "app/logtexts.h"
#include "wizard/checkwizardpage.h"
#include "wizard/testtiming.h"

#include <memory>

namespace Ui {
class PageTestMeas;
}

class TestVerdict;

// Third test: measures channels 1 and 2 and asks the user whether the values
// match what the DSO shows.
class PageTestMeas : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageTestMeas(CheckWizard *wizard);
    ~PageTestMeas() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

private slots:
    void radioChanged();

private:
    // Channels are measured one after the other, 1 then 2.
    void measure(int channel);
    void measured(int channel, bool success, double value);
    TestVerdict verdict() const;
    bool requestFailed() const;

    std::unique_ptr<Ui::PageTestMeas> m_ui;
    // Both channels' requests make the test.
    TestTiming m_timing{LogTexts::Measurements.name};
};
