#pragma once

#include <QWizardPage>

class CheckWizard;

// Base of every page of the wizard: gives typed access to the wizard and the
// state its pages share.
class CheckWizardPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit CheckWizardPage(CheckWizard *wizard);

protected:
    // The page's wizard; call it from overrides, never from constructors.
    // Const because nextId() and isComplete() read the shared state too.
    CheckWizard *checkWizard() const;

private:
    mutable CheckWizard *m_wizard = nullptr;
};
