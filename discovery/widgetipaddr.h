#pragma once

#include "app/coreexport.h"

#include <QFrame>
#include <QLineEdit>
#include <QString>
#include <QVector>

class QKeyEvent;

// An IPv4 address editor: four octet edits separated by dots. Typing the
// last digit of an octet moves on to the next one; the arrow keys cross from
// one octet into the next at the edges. The address as a whole is not
// checked: an empty octet gives an empty part of text().
class TARVIK_CORE_EXPORT WidgetIPAddr : public QFrame
{
    Q_OBJECT

public:
    explicit WidgetIPAddr(QWidget *parent = nullptr);

    // "%1.%2.%3.%4" of the four octets, left to right. Each octet is given in
    // plain decimal, leading zeros dropped ("010" gives "10"): the address
    // goes into a VISA resource name, and VISA libraries hand its host to the
    // system's address parser (inet_aton, getaddrinfo), which reads a leading
    // zero as octal, so "010" would reach .8 instead of the .10 the user
    // typed. An empty octet stays empty.
    QString text() const;

    // Looks at key presses on the octet edits and never consumes them.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalTextChanged(QLineEdit *pEdit);

public slots:
    // Auto-advance: a full octet with the cursor at its end hands the focus
    // to the next octet with its text selected. Connected queued, so it sees
    // the edit after the key was applied.
    void slotTextChanged(QLineEdit *pEdit);

private:
    void keyPressed(int index, const QKeyEvent *event);

    QVector<QLineEdit *> m_edits;
};
