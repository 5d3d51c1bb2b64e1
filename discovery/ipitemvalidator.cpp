#include "discovery/ipitemvalidator.h"

#include <algorithm>

IPItemValidator::IPItemValidator(QObject *parent) : QIntValidator(OctetMin, OctetMax, parent) {}

int IPItemValidator::maxDigits()
{
    return QString::number(OctetMax).size();
}

QValidator::State IPItemValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Intermediate;
    // The integer validation of the base class is too lenient for an address:
    // it takes a sign, the locale's group separator (a dot in German, so a
    // typed dot would land inside the octet), digits of other scripts, and
    // values above the range as intermediate, which the edit then keeps.
    const bool asciiDigits = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!asciiDigits || input.size() > maxDigits())
        return Invalid;
    const int value = input.toInt();
    return value >= bottom() && value <= top() ? Acceptable : Invalid;
}

void IPItemValidator::fixup(QString &input) const
{
    if (input.isEmpty())
        input = QStringLiteral("0");
}
