/*
 * Turns a command pattern into nodes once, then tests sent headers against them. Matching
 * upper-cases the header, splits it at ':' and walks nodes and parts together, going back when
 * taking an optional node leads nowhere. The "?" is compared before the nodes, so a query does not
 * match the pattern of a plain command.
 */
#include "scpipattern.h"

#include <QList>

namespace {

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Instruments accept suffixes of a few digits; anything longer is no suffix.
constexpr int MaxSuffixDigits = 6;

}  // namespace

ScpiPattern::ScpiPattern(const QByteArray &pattern) : m_text(pattern)
{
    QByteArray body = pattern;
    m_query = body.endsWith('?');
    if (m_query)
        body.chop(1);

    bool optional = false;
    QByteArray mnemonic;
    // Stores the mnemonic collected so far, if any, so adjacent separators such as "[:" add no
    // empty node. "RESult" becomes "RES" and "RESULT"; "RESU" matches neither.
    const auto flush = [&]() {
        if (mnemonic.isEmpty())
            return;
        Node node;
        node.optional = optional;
        node.numbered = mnemonic.endsWith('#');
        if (node.numbered)
            mnemonic.chop(1);
        for (const char c : qAsConst(mnemonic)) {
            if (!isLower(c))
                node.shortForm.append(c);
        }
        node.longForm = mnemonic.toUpper();
        m_nodes.append(node);
        mnemonic.clear();
    };
    for (const char c : qAsConst(body)) {
        if (c == '[' || c == ']' || c == ':') {
            // Comes before the change of optional, so the mnemonic ahead of a bracket keeps the
            // state it was read in.
            flush();
            if (c != ':')
                optional = c == '[';
        } else {
            mnemonic.append(c);
        }
    }
    flush();
}

bool ScpiPattern::matches(const QByteArray &header, QVector<int> *suffixes) const
{
    QByteArray body = header.startsWith(':') ? header.mid(1) : header;
    if (body.endsWith('?') != m_query)
        return false;
    if (m_query)
        body.chop(1);
    const QList<QByteArray> parts = body.toUpper().split(':');
    QVector<int> found;
    if (!matchFrom(0, parts, 0, found))
        return false;
    if (suffixes)
        *suffixes = found;
    return true;
}

// For "MEASurement#:RESult[:ACTual]?" and "MEAS2:RES?", the first two nodes take both parts, the
// optional third is skipped, and nodes and parts end together with suffixes [2]. A failed branch
// cuts suffixes back to mark, so none of its numbers remain.
bool ScpiPattern::matchFrom(int node, const QList<QByteArray> &parts, int part,
                            QVector<int> &suffixes) const
{
    if (node == m_nodes.size())
        return part == parts.size();
    const Node &current = m_nodes.at(node);
    const int mark = suffixes.size();
    int suffix = 1;
    if (part < parts.size() && matchNode(current, parts.at(part), &suffix)) {
        if (current.numbered)
            suffixes.append(suffix);
        if (matchFrom(node + 1, parts, part + 1, suffixes))
            return true;
        suffixes.resize(mark);
    }
    if (!current.optional)
        return false;
    // A skipped numbered node still yields a 1, so later suffixes keep their positions.
    if (current.numbered)
        suffixes.append(1);
    if (matchFrom(node + 1, parts, part, suffixes))
        return true;
    suffixes.resize(mark);
    return false;
}

bool ScpiPattern::matchNode(const Node &node, const QByteArray &part, int *suffix) const
{
    QByteArray mnemonic = part;
    if (node.numbered) {
        int digits = 0;
        while (digits < mnemonic.size() && isDigit(mnemonic.at(mnemonic.size() - 1 - digits)))
            ++digits;
        if (digits > MaxSuffixDigits)
            return false;
        if (digits > 0) {
            *suffix = mnemonic.right(digits).toInt();
            mnemonic.chop(digits);
        }
    }
    return mnemonic == node.shortForm || mnemonic == node.longForm;
}
