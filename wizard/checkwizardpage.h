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

    // Makes the page's minimum height smaller by at least this many pixels
    // where it has a part that can show less (a list that scrolls, a picture
    // shown smaller), as far as that part allows; 0 gives it all back. For a
    // screen too small for the page. False for a page without such a part,
    // which ignores it.
    virtual bool giveUpHeight(int pixels);

protected:
    // The page's wizard; call it from overrides, never from constructors.
    // Const because nextId() and isComplete() read the shared state too.
    CheckWizard *checkWizard() const;
    // Tells every layout from the changed widget up to the window that its
    // size changed, so that the window's minimum is measured anew at once.
    void remeasure(QWidget *changed);

private:
    mutable CheckWizard *m_wizard = nullptr;
};
