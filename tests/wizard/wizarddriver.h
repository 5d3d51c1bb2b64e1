#pragma once

#include "update/halvupdater.h"
#include "wizard/checkwizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWizardPage>

#include <functional>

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

// Acts on the modal dialog that is about to open, as the user would, once it
// has opened: waits for it event by event, boundedly.
inline void whenModalOpens(std::function<void(QWidget *)> act, int attempts = 1000)
{
    QTimer::singleShot(0, [act, attempts] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog)
            act(dialog);
        else if (attempts > 0)
            whenModalOpens(act, attempts - 1);
    });
}

}  // namespace WizardDriver
