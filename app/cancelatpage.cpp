#include "app/cancelatpage.h"

#include <QAbstractButton>
#include <QDebug>
#include <QTimer>
#include <QWizard>

CancelAtPage::CancelAtPage(QWizard *wizard, int pageId)
    : QObject(wizard), m_wizard(wizard), m_pageId(pageId)
{
    // Queued: the wizard updates its buttons on the same signals first, and
    // must not be driven from inside its own page change.
    connect(wizard, &QWizard::currentIdChanged, this, &CancelAtPage::step, Qt::QueuedConnection);
    for (const int id : wizard->pageIds())
        connect(wizard->page(id), &QWizardPage::completeChanged, this, &CancelAtPage::step,
                Qt::QueuedConnection);
    QTimer::singleShot(0, this, &CancelAtPage::step);
}

void CancelAtPage::step()
{
    if (!m_wizard->isVisible())
        return;
    if (m_wizard->currentId() == m_pageId) {
        qDebug() << "Page" << m_pageId << "reached, cancelling";
        m_wizard->reject();
        return;
    }
    if (m_wizard->button(QWizard::NextButton)->isEnabled())
        m_wizard->next();
}
