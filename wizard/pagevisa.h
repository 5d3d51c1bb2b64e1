#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageVisa;
}
class VisaLibrary;

// Tells the user whether a VISA runtime is installed. Without one no DSO can
// be reached, so the page then stays incomplete for good. It names the
// library that serves, and says so when it is the bundled LAN VISA library.
class PageVisa : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageVisa(CheckWizard *wizard);
    ~PageVisa() override;

    void initializePage() override;
    bool isComplete() const override;
    int nextId() const override;

private:
    void showServingLibrary(const VisaLibrary &visa);

    std::unique_ptr<Ui::PageVisa> m_ui;
};
