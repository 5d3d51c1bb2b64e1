#pragma once

#include <QByteArray>
#include <QVector>

// One command of a program message: its header and its arguments. Arguments
// are separated by commas outside strings and blocks; each keeps its raw form
// until a handler asks for it as a string, a number or a block.
class ScpiCommand
{
public:
    explicit ScpiCommand(const QByteArray &text);

    const QByteArray &header() const { return m_header; }
    bool isQuery() const { return m_header.endsWith('?'); }
    int argumentCount() const { return m_arguments.size(); }
    QByteArray argument(int index) const { return m_arguments.value(index); }
    // The command as a log shows it: the header, then the arguments joined by
    // ','; a block argument appears as its header alone ("#3120").
    QByteArray summary() const;

    // A quoted string without its quotes (a doubled quote stands for one), or
    // a plain word as it is.
    bool stringArgument(int index, QByteArray *value) const;
    // A decimal integer within [minimum, maximum].
    bool integerArgument(int index, qint64 minimum, qint64 maximum, qint64 *value) const;
    // The data of a definite-length block; false when the argument is no block
    // or shorter than its header says.
    bool blockArgument(int index, QByteArray *data) const;

private:
    QByteArray m_header;
    QVector<QByteArray> m_arguments;
};
