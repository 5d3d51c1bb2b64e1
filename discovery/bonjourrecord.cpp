/*
 * Registers with Qt's meta-type system the types that the Bonjour classes' signals carry.
 */
#include "discovery/bonjourrecord.h"

#include "discovery/dnssdtypes.h"

void BonjourRecord::registerMetaTypes()
{
    qRegisterMetaType<BonjourRecord>("BonjourRecord");
    qRegisterMetaType<QList<BonjourRecord>>("QList<BonjourRecord>");
    qRegisterMetaType<DNSServiceErrorType>("DNSServiceErrorType");
}
