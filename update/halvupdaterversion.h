#pragma once

#include <QMetaType>
#include <QString>

class QXmlStreamReader;

// One version offered by the update feed. Travels in queued signals, so it is
// known to the meta-type system under its own name.
struct HalvUpdaterVersion
{
    QString version;
    QString url;
    QString sha1;  // hexadecimal, either case

    // Orders two version texts: negative when a is lower than b, 0 when equal,
    // positive when greater. Both are split at every "-" and "." (empty parts
    // kept); parts that both read as decimal numbers compare as numbers, others
    // as texts; with equal common parts the longer list is the greater.
    static int compare(const QString &a, const QString &b);

    enum class FeedEntry { Found, Missing, Broken };
    // Reads the update feed up to the first "version_info" element of the
    // product (apptype) and hardware type (hwtype) given, and fills version
    // from its attributes (Found). Missing when the feed has none; Broken when
    // it ends in an XML error other than a premature end.
    static FeedEntry findInFeed(QXmlStreamReader &xml, const QString &productName,
                                const QString &productHwtype, HalvUpdaterVersion &version);
};

Q_DECLARE_METATYPE(HalvUpdaterVersion)
