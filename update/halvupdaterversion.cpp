/*
 * Decides whether one version text is newer than another and picks the entry for one product out
 * of the feed. compare splits both texts into parts and lets the first differing pair decide.
 * findInFeed walks the XML once, remembering the latest product's attributes until a matching
 * version_info turns up.
 */
#include "update/halvupdaterversion.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

QStringList versionParts(const QString &version)
{
    static const QRegularExpression separators(QStringLiteral("[-.]"));
    return version.split(separators, Qt::KeepEmptyParts);
}

// A part that is empty, has letters or exceeds 64 bits is no number, and then both are compared as
// texts. Thus "10" is above "9", "07" equals "7", and an empty part is below "0".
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

// "1.10" is above "1.9" because 10 is above 9, and "1.2" is below "1.2.0" because it has fewer
// parts.
int HalvUpdaterVersion::compare(const QString &a, const QString &b)
{
    const QStringList aParts = versionParts(a);
    const QStringList bParts = versionParts(b);
    const int common = qMin(aParts.size(), bParts.size());
    for (int i = 0; i < common; ++i) {
        const int order = comparePart(aParts.at(i), bParts.at(i));
        // A text comparison may return other values than -1 and 1, so only the sign is used.
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return aParts.size() < bParts.size() ? -1 : (aParts.size() > bParts.size() ? 1 : 0);
}

// Expects the whole feed to have been added to the reader. version is written only when an entry
// is found, and an attribute missing there becomes an empty text.
HalvUpdaterVersion::FeedEntry HalvUpdaterVersion::findInFeed(QXmlStreamReader &xml,
                                                             const QString &productName,
                                                             const QString &productHwtype,
                                                             HalvUpdaterVersion &version)
{
    // These outlive the product's start element because version_info comes as a later element.
    QString appType;
    QString hwType;
    bool inRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("halv")) {
            inRoot = true;
        } else if (name == QLatin1String("product") && inRoot) {
            if (attributes.hasAttribute(QLatin1String("apptype")))
                appType = attributes.value(QLatin1String("apptype")).toString();
            if (attributes.hasAttribute(QLatin1String("hwtype")))
                hwType = attributes.value(QLatin1String("hwtype")).toString();
        } else if (name == QLatin1String("version_info") && appType == productName &&
                   hwType == productHwtype) {
            version = {attributes.value(QLatin1String("version")).toString(),
                       attributes.value(QLatin1String("url")).toString(),
                       attributes.value(QLatin1String("sha1")).toString()};
            return FeedEntry::Found;
        }
    }
    // Reached only without a match: an XML error further on in the feed does not matter once the
    // entry has been found.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return FeedEntry::Broken;
    return FeedEntry::Missing;
}
