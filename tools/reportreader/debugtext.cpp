#include "debugtext.h"

namespace DebugText {

namespace {

const struct
{
    char escape;
    char16_t character;
} ShortEscapes[] = {
    {'"', u'"'},  {'\\', u'\\'}, {'b', u'\b'}, {'f', u'\f'},
    {'n', u'\n'}, {'r', u'\r'},  {'t', u'\t'},
};

// The width of the hexadecimal number behind \x, \u and \U; 0 for others.
int hexDigits(QChar kind)
{
    return kind == QLatin1Char('x')   ? 2
           : kind == QLatin1Char('u') ? 4
           : kind == QLatin1Char('U') ? 8
                                      : 0;
}

}  // namespace

QString unquote(const QString &quoted)
{
    if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) ||
        !quoted.endsWith(QLatin1Char('"')))
        return quoted;
    QString text;
    text.reserve(quoted.size());
    const int end = quoted.size() - 1;
    for (int i = 1; i < end; ++i) {
        const QChar c = quoted.at(i);
        if (c == QLatin1Char('"')) {
            // A byte array's hex escape followed by a hex digit is closed by
            // "" so the digit is not read as part of it.
            if (i + 1 < end && quoted.at(i + 1) == QLatin1Char('"')) {
                ++i;
                continue;
            }
            return quoted;
        }
        if (c != QLatin1Char('\\')) {
            text.append(c);
            continue;
        }
        if (++i >= end)
            return quoted;
        const QChar kind = quoted.at(i);
        bool known = false;
        for (const auto &entry : ShortEscapes) {
            if (kind == QLatin1Char(entry.escape)) {
                text.append(QChar(entry.character));
                known = true;
                break;
            }
        }
        if (known)
            continue;
        const int digits = hexDigits(kind);
        bool ok = false;
        const uint code = digits > 0 ? quoted.mid(i + 1, digits).toUInt(&ok, 16) : 0;
        if (!ok || i + digits >= end)
            return quoted;
        if (kind == QLatin1Char('U'))
            text.append(QString::fromUcs4(&code, 1));
        else
            text.append(QChar(char16_t(code)));
        i += digits;
    }
    return text;
}

}  // namespace DebugText
