#pragma once

#include "wizard/checkwizardpage.h"

#include <memory>

namespace Ui {
class PageConfFile;
}

// Asks whether HALVERN support sent a test configuration file for this DSO.
// Decides whether the tests run: always for a DSO of a known vendor family,
// otherwise only when a file was accepted.
class PageConfFile : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageConfFile(CheckWizard *wizard);
    ~PageConfFile() override;

    bool isComplete() const override;
    int nextId() const override;

private slots:
    void updateRadioChanged();

private:
    std::unique_ptr<Ui::PageConfFile> m_ui;
};
