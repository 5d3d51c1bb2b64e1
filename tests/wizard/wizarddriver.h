#pragma once

#include "update/halvupdater.h"
#include "wizard/checkwizard.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTest>
#include <QWizardPage>

// Drives a CheckWizard as a user does, through its buttons.
namespace WizardDriver {

// The update page asks a feed; point it at a closed loopback port so the check
// fails at once and no test traffic leaves the machine.
inline void keepUpdateCheckLocal()
{
    HalvUpdater::instance()->setFeedUrl(QStringLiteral("http://127.0.0.1:9/feed.xml"));
}

// Clicks Next once it is enabled and checks that the wizard arrived at `id`.
inline bool next(CheckWizard &wizard, int id)
{
    QAbstractButton *nextButton = wizard.button(QWizard::NextButton);
    if (!QTest::qWaitFor([&] { return nextButton->isVisible() && nextButton->isEnabled(); }, 20000))
        return false;
    nextButton->click();
    return wizard.currentId() == id;
}

inline int panelOf(QWizardPage *page)
{
    auto *stack = page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    return stack ? stack->currentIndex() : -1;
}

}  // namespace WizardDriver
