#pragma once

#include "discovery/dnssdlibrary.h"

class QObject;
class QSocketNotifier;

// The Qt event loop side of a running DNS-SD operation. A filled reference
// has a connection to the DNS-SD service; its replies wait there until
// DNSServiceProcessResult reads them and runs the reply callback on the
// calling thread. GUI thread only.

// A read notifier, child of owner, on the reference's descriptor; null when
// the reference has none (the caller reports kDNSServiceErr_Invalid).
QSocketNotifier *watchDnsSdReference(DnsSdLibrary &library, DNSServiceRef reference,
                                     QObject *owner);

// Reads one reply of the reference and runs its callback; returns the API's
// code. After a failure the notifier is disabled: the service has dropped or
// broken the connection, whose socket then stays readable, and processing it
// again would only fail again in a busy loop. The reference itself stays
// until its owner releases it.
DNSServiceErrorType processDnsSdReference(DnsSdLibrary &library, DNSServiceRef reference,
                                          QSocketNotifier *notifier);
