#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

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

Q_DECLARE_METATYPE(BonjourRecord)
Q_DECLARE_METATYPE(QList<BonjourRecord>)
