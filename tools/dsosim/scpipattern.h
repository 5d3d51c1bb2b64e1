#pragma once

#include <QByteArray>
#include <QVector>

// A command header as a family's command table writes it, e.g.
// "MMEMory:DATA?", "MEASurement#:RESult[:ACTual]?", "*IDN?" or "&GTL".
// Upper-case letters (and every non-letter) form the short form, the whole
// mnemonic the long form; both match case-insensitively. "[...]" marks an
// optional node, a trailing "#" a numeric suffix (1 when the sender omits it),
// a trailing "?" a query. A leading ':' of the sent header is ignored.
class ScpiPattern
{
public:
    explicit ScpiPattern(const QByteArray &pattern);

    // True when header matches; suffixes then receives one number per "#" node.
    bool matches(const QByteArray &header, QVector<int> *suffixes = nullptr) const;
    const QByteArray &text() const { return m_text; }

private:
    struct Node
    {
        QByteArray shortForm;
        QByteArray longForm;
        bool optional = false;
        bool numbered = false;
    };

    bool matchFrom(int node, const QList<QByteArray> &parts, int part,
                   QVector<int> &suffixes) const;
    bool matchNode(const Node &node, const QByteArray &part, int *suffix) const;

    QByteArray m_text;
    QVector<Node> m_nodes;
    bool m_query = false;
};
