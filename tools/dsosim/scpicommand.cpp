/*
 * Splits one command at its first white space into header and arguments, then lets a scanner cut
 * the arguments at commas. The typed readers decode the raw bytes on each call and report failure
 * by returning false; a missing argument reads as empty and fails in all three.
 */
#include "scpicommand.h"

#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/scpiscanner.h"

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

ScpiCommand::ScpiCommand(const QByteArray &text)
{
    int headerEnd = 0;
    while (headerEnd < text.size() && !isWhiteSpace(text.at(headerEnd)))
        ++headerEnd;
    m_header = text.left(headerEnd);
    const QByteArray arguments = text.mid(headerEnd);

    ScpiScanner scanner(',');
    for (;;) {
        const ScpiScanner::Token token = scanner.next(arguments);
        if (token == ScpiScanner::Incomplete) {
            // The last argument has no comma after it. Once an earlier argument has been stored,
            // it is kept even when empty, so one left out after a comma still counts.
            if (scanner.finish(arguments) || !m_arguments.isEmpty())
                m_arguments.append(scanner.unit(arguments));
            break;
        }
        m_arguments.append(scanner.unit(arguments));
    }
}

QByteArray ScpiCommand::summary() const
{
    QByteArray text = m_header;
    for (int i = 0; i < m_arguments.size(); ++i) {
        const QByteArray &argument = m_arguments.at(i);
        const bool block = argument.size() >= 2 && argument.at(0) == '#' && argument.at(1) >= '1' &&
                           argument.at(1) <= '9';
        // A block keeps "#", its digit count and its length digits.
        text += (i == 0 ? ' ' : ',') + (block ? argument.left(2 + argument.at(1) - '0') : argument);
    }
    return text;
}

bool ScpiCommand::stringArgument(int index, QByteArray *value) const
{
    const QByteArray raw = argument(index);
    if (raw.isEmpty())
        return false;
    const char quote = raw.at(0);
    if (quote != '\'' && quote != '"') {
        *value = raw;
        return true;
    }
    if (raw.size() < 2 || raw.at(raw.size() - 1) != quote)
        return false;
    // Only the enclosing kind of quote is undoubled: 'it''s' gives it's, while "" inside single
    // quotes stays as it is.
    const QByteArray doubled(2, quote);
    *value = raw.mid(1, raw.size() - 2).replace(doubled, QByteArray(1, quote));
    return true;
}

bool ScpiCommand::integerArgument(int index, qint64 minimum, qint64 maximum, qint64 *value) const
{
    bool ok = false;
    const qint64 number = argument(index).toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

bool ScpiCommand::blockArgument(int index, QByteArray *data) const
{
    return ScpiBlock::parse(argument(index), data);
}
