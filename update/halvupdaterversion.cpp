#include "update/halvupdaterversion.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList versionParts(const QString &version)
{
    static const QRegularExpression separators(QStringLiteral("[-.]"));
    return version.split(separators, Qt::KeepEmptyParts);
}

int comparePart(const QString &a, const QString &b)
{
    bool aIsNumber = false;
    bool bIsNumber = false;
    const qlonglong aNumber = a.toLongLong(&aIsNumber, 10);
    const qlonglong bNumber = b.toLongLong(&bIsNumber, 10);
    if (aIsNumber && bIsNumber)
        return aNumber < bNumber ? -1 : (aNumber > bNumber ? 1 : 0);
    return a.compare(b, Qt::CaseSensitive);
}

}  // namespace

int HalvUpdaterVersion::compare(const QString &a, const QString &b)
{
    const QStringList aParts = versionParts(a);
    const QStringList bParts = versionParts(b);
    const int common = qMin(aParts.size(), bParts.size());
    for (int i = 0; i < common; ++i) {
        const int order = comparePart(aParts.at(i), bParts.at(i));
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return aParts.size() < bParts.size() ? -1 : (aParts.size() > bParts.size() ? 1 : 0);
}
