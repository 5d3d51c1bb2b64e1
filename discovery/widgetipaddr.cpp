/*
 * Builds a row of four validated octet edits and moves the focus between them as the user types.
 * An event filter sees each key press before the edit does: arrow keys at an edge change the focus
 * at once, while a typed character only emits signalTextChanged(). That signal is queued, so
 * slotTextChanged() runs after the edit has handled the key and judges the new text.
 */
#include "discovery/widgetipaddr.h"

#include "discovery/ipitemvalidator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int OctetCount = 4;

// A key that types a character, as opposed to navigation and editing keys,
// modifier keys and shortcuts. Only typing may complete an octet: moving on
// after the others would send Shift+Tab forwards again, or a Ctrl+C to the
// next octet, whenever the octet left is full.
bool typesCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Backspace, Tab and Return carry control characters as their text, so a text that is merely
    // not empty does not prove typing.
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

// Base 10 makes a leading zero harmless: "007" is read as 7 and given back as "7". What does not
// parse, such as an empty octet, is returned unchanged.
QString decimalOctet(const QString &typed)
{
    bool isNumber = false;
    const int value = typed.toInt(&isNumber, 10);
    return isNumber ? QString::number(value) : typed;
}

}  // namespace

WidgetIPAddr::WidgetIPAddr(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    for (int i = 0; i < OctetCount; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setStyleSheet(QStringLiteral("background: white"));
            layout->addWidget(dot, 0);
        }
        auto *edit = new QLineEdit(this);
        edit->installEventFilter(this);
        layout->addWidget(edit, 1);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        QFont font = edit->font();
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        edit->setFont(font);
        edit->setValidator(new IPItemValidator(edit));
        edit->setText(QStringLiteral("0"));
        m_edits.append(edit);
    }
    setMaximumWidth(120);

    connect(this, &WidgetIPAddr::signalTextChanged, this, &WidgetIPAddr::slotTextChanged,
            Qt::QueuedConnection);

    m_edits.first()->setFocus(Qt::OtherFocusReason);
    // With the initial "0" selected, the first digit typed replaces it instead of joining it.
    m_edits.first()->selectAll();
}

QString WidgetIPAddr::text() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(decimalOctet(m_edits[0]->text()), decimalOctet(m_edits[1]->text()),
             decimalOctet(m_edits[2]->text()), decimalOctet(m_edits[3]->text()));
}

bool WidgetIPAddr::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int index = m_edits.indexOf(qobject_cast<QLineEdit *>(watched));
        if (index >= 0)
            keyPressed(index, static_cast<const QKeyEvent *>(event));
    }
    return QFrame::eventFilter(watched, event);
}

void WidgetIPAddr::keyPressed(int index, const QKeyEvent *event)
{
    QLineEdit *edit = m_edits[index];
    switch (event->key()) {
        case Qt::Key_Left:
            // The key still reaches the edit being left, where a cursor at 0 has nowhere to go, so
            // the previous octet's cursor stays at its end.
            if (edit->cursorPosition() == 0 && index > 0) {
                QLineEdit *previous = m_edits[index - 1];
                previous->setFocus(Qt::OtherFocusReason);
                previous->setCursorPosition(previous->text().size());
            }
            break;
        case Qt::Key_Right:
            if ((edit->text().isEmpty() || edit->cursorPosition() == edit->text().size()) &&
                index < OctetCount - 1) {
                QLineEdit *next = m_edits[index + 1];
                next->setFocus(Qt::OtherFocusReason);
                next->setCursorPosition(0);
            }
            break;
        default:
            if (typesCharacter(event))
                emit signalTextChanged(edit);
            break;
    }
}

void WidgetIPAddr::slotTextChanged(QLineEdit *pEdit)
{
    const int index = m_edits.indexOf(pEdit);
    // The last octet has no successor, and an edit that is not one of the four gives -1.
    if (index < 0 || index >= OctetCount - 1)
        return;
    // Typing 192 reaches three digits with the cursor at 3, and the focus moves on. After "10" it
    // stays, since another digit may follow, as it does when a digit was typed into the middle of
    // the octet.
    if (pEdit->text().size() == IPItemValidator::maxDigits() &&
        pEdit->cursorPosition() == pEdit->text().size()) {
        QLineEdit *next = m_edits[index + 1];
        next->setFocus(Qt::OtherFocusReason);
        next->selectAll();
    }
}
