#pragma once

#include <QObject>

class QWizard;

// For the package check only (TARVIK_CANCEL_AT_PAGE, see the README): plays a
// user who presses Next whenever the wizard allows it and Cancel as soon as
// the page with the given id shows, so an installed program can be run
// through its first pages without a display or a hand. Lives as a child of
// the wizard; works once the wizard's event loop runs.
class CancelAtPage : public QObject
{
    Q_OBJECT

public:
    CancelAtPage(QWizard *wizard, int pageId);

private:
    void step();

    QWizard *m_wizard;
    int m_pageId;
};
