#pragma once

#include <QByteArray>
#include <QVector>

// Everything a program message gives back: the answers of its queries joined
// by ';' and ended by one line feed, as shared parts. never is set when one
// of its commands is never answered; delayMs is how long the instrument
// takes before the answer is available; size counts the bytes of the
// answers and their separators.
struct SimResponse
{
    QVector<QByteArray> parts;
    qint64 size = 0;
    bool never = false;
    int delayMs = 0;

    bool hasAnswer() const { return !never && !parts.isEmpty(); }
};
