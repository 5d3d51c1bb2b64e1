/*
 * Switches the panels of a test page and turns its answer into log lines and the wizard's report
 * flag. The answer lives in the radio buttons alone, so the widgets must outlive the verdict.
 * updateComment() has to run after an answer changes, or the comment box keeps its old state.
 */
#include "wizard/testverdict.h"

#include "discovery/qanimationlabel.h"
#include "wizard/checkwizard.h"

#include <QDebug>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>

void showTestPanel(QStackedWidget *panels, QAnimationLabel *animation, TestPanel panel)
{
    if (panel == BusyPanel) {
        animation->setAnimation(QStringLiteral(":/img/loader2.gif"));
        animation->start();
    } else {
        animation->stop();
    }
    panels->setCurrentIndex(panel);
}

TestVerdict::TestVerdict(QRadioButton *yes, QRadioButton *no, QPlainTextEdit *comment)
    : m_yes(yes), m_no(no), m_comment(comment)
{
}

void TestVerdict::reset() const
{
    // Exclusive buttons refuse to be unchecked one by one.
    for (QRadioButton *answer : {m_yes, m_no}) {
        answer->setAutoExclusive(false);
        answer->setChecked(false);
        // Restored so that checking one answer unchecks the other again.
        answer->setAutoExclusive(true);
    }
    updateComment();
}

bool TestVerdict::isAnswered() const
{
    return m_yes->isChecked() || m_no->isChecked();
}

bool TestVerdict::isRejected() const
{
    return m_no->isChecked();
}

void TestVerdict::updateComment() const
{
    m_comment->setEnabled(m_no->isChecked());
}

void TestVerdict::record(CheckWizard *wizard, bool requestFailed, const char *failure,
                         const char *success) const
{
    // "No" is tested first, so the comment is logged even when the request failed too.
    if (isRejected()) {
        wizard->setReportRequired(true);
        qDebug() << failure;
        qDebug() << "Comments:";
        // A QString goes out quoted with its line breaks escaped: one line per comment.
        qDebug() << m_comment->toPlainText();
    } else if (requestFailed) {
        wizard->setReportRequired(true);
    } else {
        // Also reached with neither answer checked, since isAnswered() is not consulted here.
        qDebug() << success;
    }
}
