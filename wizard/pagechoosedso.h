#pragma once

#include "wizard/checkwizardpage.h"

#include <QVariantHash>

#include <memory>

namespace Ui {
class PageChooseDso;
}

// Lets the user pick one of the DSOs that answered. Complete while an entry
// is selected; the selected instrument record goes to the wizard, which
// creates the device for it when the user goes on.
class PageChooseDso : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageChooseDso(CheckWizard *wizard);
    ~PageChooseDso() override;

    bool isComplete() const override;
    // Starts opening the chosen DSO's session without waiting for it.
    bool validatePage() override;
    int nextId() const override;
    // The list of DSOs gives way: it scrolls.
    bool giveUpHeight(int pixels) override;

private slots:
    // The record of the current entry, or an empty hash when there is none.
    void currentDsoSelected(const QVariantHash &dsoConfig);

private:
    std::unique_ptr<Ui::PageChooseDso> m_ui;
    bool m_selected = false;
};
