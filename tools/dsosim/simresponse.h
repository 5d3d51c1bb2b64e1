#pragma once

#include <QByteArray>
#include <QVector>

// Everything a program message gives back: the answers of its queries joined
// by ';' and ended by one line feed, as shared parts. never is set when one
// of its commands is never answered; stuck when a command without an answer
// never completes, so the message is never acknowledged; dropLink when the
// message closes the connection it came on. delayMs is how long
// the instrument takes before the answer is available; size counts the bytes
// of the answers and their separators.
struct SimResponse
{
    QVector<QByteArray> parts;
    qint64 size = 0;
    bool never = false;
    bool stuck = false;
    bool dropLink = false;
    int delayMs = 0;

    bool hasAnswer() const { return !never && !stuck && !dropLink && !parts.isEmpty(); }
};
