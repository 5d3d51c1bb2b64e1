#pragma once

#include "wizard/checkwizardpage.h"

#include <QByteArray>

#include <memory>

namespace Ui {
class PageTestSetup;
}

// First test: reads the DSO's complete setup and keeps it in the wizard for
// the upload test. Complete once the request has answered, either way.
class PageTestSetup : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageTestSetup(CheckWizard *wizard);
    ~PageTestSetup() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

private:
    void download();
    void setupRead(bool success, const QByteArray &setup);

    std::unique_ptr<Ui::PageTestSetup> m_ui;
};
