#pragma once

#include <QByteArray>
#include <QVector>

// What one command gives back: nothing, an answer (without terminator, kept
// as shared parts so a large block is never copied), or an answer that never
// comes.
class SimReply
{
public:
    enum Kind { Nothing, Answer, Never };

    static SimReply nothing() { return SimReply(Nothing, {}); }
    static SimReply text(const QByteArray &text) { return SimReply(Answer, {text}); }
    static SimReply parts(const QVector<QByteArray> &parts) { return SimReply(Answer, parts); }
    static SimReply never() { return SimReply(Never, {}); }

    Kind kind() const { return m_kind; }
    const QVector<QByteArray> &answer() const { return m_parts; }

private:
    SimReply(Kind kind, const QVector<QByteArray> &parts) : m_kind(kind), m_parts(parts) {}

    Kind m_kind;
    QVector<QByteArray> m_parts;
};
