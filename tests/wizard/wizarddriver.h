#pragma once

#include "update/halvupdater.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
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

// A bound for one request of a test page, far beyond any the drivers set.
constexpr int RequestBoundMs = 60000;

inline bool isTestPage(int id)
{
    return id >= CheckWizard::TestSetupPage && id <= CheckWizard::TestScreendumpPage;
}

// What the user saw of one run of the test pages.
struct Run
{
    QHash<int, int> panels;  // the panel each test page ended on, by page id
    QSize picture;           // the screenshot as shown; empty when none
    QByteArray setup;        // the setup the download test kept
};

// From the first page to the test-file page: the DSO entered by its address
// through the manual entry's dialog, then chosen from the list.
inline bool chooseDso(CheckWizard &wizard, const QString &address)
{
    if (!next(wizard, CheckWizard::UpdatePage) || !next(wizard, CheckWizard::VisaPage) ||
        !next(wizard, CheckWizard::ChooseDsoPage))
        return false;

    // The manual entry asks for the address in a dialog of its own.
    whenModalOpens([address](QWidget *dialog) {
        const QStringList octets = address.split(QLatin1Char('.'));
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        for (int i = 0; i < edits.size() && i < octets.size(); ++i)
            edits[i]->setText(octets[i]);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QWizardPage *page = wizard.currentPage();
    page->findChild<QAbstractButton *>(QStringLiteral("buttonManual"))->click();
    auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget"));
    if (!QTest::qWaitFor([list] { return list->count() == 1; }, RequestBoundMs))
        return false;
    list->setCurrentRow(0);
    return next(wizard, CheckWizard::ConfFilePage);
}

// Runs every test page as far as the wizard leads, answering "Yes", or "No"
// with comment on rejectedPage; entered is told each test page as it is
// entered. True when the run reached one of the final pages.
inline bool runTests(CheckWizard &wizard, Run &run, int rejectedPage = -1,
                     const QString &comment = QString(),
                     const std::function<void(int)> &entered = {})
{
    QAbstractButton *nextButton = wizard.button(QWizard::NextButton);
    // The first test page is entered from the test-file page.
    if (!next(wizard, CheckWizard::TestSetupPage))
        return false;
    while (isTestPage(wizard.currentId())) {
        const int id = wizard.currentId();
        QWizardPage *page = wizard.currentPage();
        if (entered)
            entered(id);
        // Entered: the request runs and Next waits for it.
        if (panelOf(page) != BusyPanel || nextButton->isEnabled()) {
            qWarning() << "page" << id << "did not wait for its request";
            return false;
        }
        if (!QTest::qWaitFor([page] { return panelOf(page) != BusyPanel; }, RequestBoundMs)) {
            qWarning() << "page" << id << "never left its busy panel";
            return false;
        }
        const int panel = panelOf(page);
        run.panels.insert(id, panel);
        auto *yes = page->findChild<QRadioButton *>(QStringLiteral("radioButtonYes"));
        if (panel == ResultPanel && yes) {
            if (nextButton->isEnabled()) {
                qWarning() << "page" << id << "let the user on without an answer";
                return false;
            }
            if (id == rejectedPage) {
                page->findChild<QRadioButton *>(QStringLiteral("radioButtonNo"))->click();
                auto *edit = page->findChild<QPlainTextEdit *>();
                const QStringList lines = comment.split(QLatin1Char('\n'));
                for (int i = 0; i < lines.size(); ++i) {
                    if (i > 0)
                        QTest::keyClick(edit, Qt::Key_Return);
                    QTest::keyClicks(edit, lines[i]);
                }
            } else {
                yes->click();
            }
        }
        if (id == CheckWizard::TestSetupPage)
            run.setup = wizard.setupData();
        if (auto *picture = page->findChild<QLabel *>(QStringLiteral("labelPicture")))
            run.picture = picture->pixmap(Qt::ReturnByValue).size();
        if (!nextButton->isEnabled()) {
            qWarning() << "page" << id << "keeps Next disabled";
            return false;
        }
        nextButton->click();
    }
    return wizard.currentId() == CheckWizard::FinishPage ||
           wizard.currentId() == CheckWizard::FinishSendPage;
}

}  // namespace WizardDriver
