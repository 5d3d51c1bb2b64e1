#pragma once

#include <QByteArray>
#include <QVector>

class SocketFeeder;

// The unread rest of an instrument's answer: its shared parts and how far
// they have been read.
class AnswerQueue
{
public:
    void assign(const QVector<QByteArray> &parts);
    void clear();
    qint64 remaining() const { return m_remaining; }
    // Hands the next at most count bytes to feeder without copying them;
    // returns how many.
    qint64 feed(SocketFeeder &feeder, qint64 count);
    // Offset of the first byte c within the next limit unread bytes, or -1.
    qint64 indexOf(char c, qint64 limit) const;

private:
    QVector<QByteArray> m_parts;
    int m_part = 0;
    qint64 m_offset = 0;
    qint64 m_remaining = 0;
};
