#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

#include <iterator>

// One advertised DNS-SD service, named as a browse reply names it. The three
// strings together identify the service; equal records are the same service.
struct BonjourRecord
{
    QString serviceName;
    QString serviceType;
    QString replyDomain;

    bool operator==(const BonjourRecord &other) const
    {
        return serviceName == other.serviceName && serviceType == other.serviceType &&
               replyDomain == other.replyDomain;
    }
    bool operator!=(const BonjourRecord &other) const { return !(*this == other); }

    // Makes the types of the Bonjour classes' signals known to queued
    // connections and signal spies: the record and its list by the names
    // "BonjourRecord" and "QList<BonjourRecord>", and DNSServiceErrorType.
    // Safe to call again.
    static void registerMetaTypes();
};

// Lets records key a hash, as LAN discovery keys its resolves.
inline uint qHash(const BonjourRecord &record, uint seed = 0)
{
    const QString fields[] = {record.serviceName, record.serviceType, record.replyDomain};
    return qHashRange(std::begin(fields), std::end(fields), seed);
}

Q_DECLARE_METATYPE(BonjourRecord)
Q_DECLARE_METATYPE(QList<BonjourRecord>)
