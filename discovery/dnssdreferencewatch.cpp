/*
 * Connects a DNS-SD reference to the Qt event loop: one function creates the read notifier, the
 * other handles its activation.
 */
#include "discovery/dnssdreferencewatch.h"

#include <QSocketNotifier>

QSocketNotifier *watchDnsSdReference(DnsSdLibrary &library, DNSServiceRef reference, QObject *owner)
{
    const dnssd_sock_t descriptor = library.DNSServiceRefSockFD(reference);
    if (descriptor == dnssd_sock_t(-1))
        return nullptr;
    return new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, owner);
}

DNSServiceErrorType processDnsSdReference(DnsSdLibrary &library, DNSServiceRef reference,
                                          QSocketNotifier *notifier)
{
    // The reply callback runs inside this call and must not delete notifier, which is still needed
    // on failure.
    const DNSServiceErrorType code = library.DNSServiceProcessResult(reference);
    if (code != kDNSServiceErr_NoError)
        notifier->setEnabled(false);
    return code;
}
