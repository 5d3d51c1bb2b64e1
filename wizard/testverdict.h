#pragma once

class CheckWizard;
class QAnimationLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;

// Panels of the stacked widget of every page that waits for the DSO.
enum TestPanel { BusyPanel = 0, ResultPanel = 1, FailurePanel = 2 };

// Shows one panel of a test page; the busy animation plays only while the
// busy panel shows.
void showTestPanel(QStackedWidget *panels, QAnimationLabel *animation, TestPanel panel);

// The question that closes a test page: "Yes", or "No" with a comment. A view
// on widgets of the page's form; it owns nothing.
class TestVerdict
{
public:
    TestVerdict(QRadioButton *yes, QRadioButton *no, QPlainTextEdit *comment);

    // Unchecks both answers and locks the comment box; its text is kept.
    void reset() const;

    bool isAnswered() const;
    bool isRejected() const;

    // The comment box can be edited exactly while "No" is checked.
    void updateComment() const;

    // Records the outcome when the user leaves the page. A "No" asks for a
    // report and logs the failure line, "Comments:" and the comment on one
    // quoted line; a failed request asks for a report and logs nothing (the
    // request has logged its cause); otherwise the success line is logged.
    void record(CheckWizard *wizard, bool requestFailed, const char *failure,
                const char *success) const;

private:
    QRadioButton *m_yes;
    QRadioButton *m_no;
    QPlainTextEdit *m_comment;
};
