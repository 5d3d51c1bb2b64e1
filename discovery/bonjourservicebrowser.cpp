/*
 * Runs one DNS-SD browse and turns its replies into a list of records. browse() opens the
 * connection and puts a notifier on its socket. When data arrives, the library answers through
 * browseReply(), which finds the browser in its context argument and hands the record to
 * takeReply().
 */
#include "discovery/bonjourservicebrowser.h"

#include "discovery/dnssdreferencewatch.h"

#include <QSocketNotifier>

BonjourServiceBrowser::BonjourServiceBrowser(QObject *parent, DnsSdLibrary *library)
    : QObject(parent), m_library(library)
{
    BonjourRecord::registerMetaTypes();
}

BonjourServiceBrowser::~BonjourServiceBrowser()
{
    // The notifier goes first, because deallocating the reference closes the socket it watches.
    delete m_notifier;
    if (m_browseRef)
        m_library->DNSServiceRefDeallocate(m_browseRef);
}

void BonjourServiceBrowser::browse(const QString &serviceType)
{
    const DNSServiceErrorType result =
        m_library->DNSServiceBrowse(&m_browseRef, 0, kDNSServiceInterfaceIndexAny,
                                    serviceType.toUtf8().constData(), nullptr, browseReply, this);
    if (result != kDNSServiceErr_NoError) {
        m_browseRef = nullptr;
        emit error(result);
        return;
    }
    m_notifier = watchDnsSdReference(*m_library, m_browseRef, this);
    if (!m_notifier) {
        emit error(kDNSServiceErr_Invalid);
        return;
    }
    connect(m_notifier, &QSocketNotifier::activated, this,
            &BonjourServiceBrowser::bonjourSocketReadyRead);
}

void BonjourServiceBrowser::bonjourSocketReadyRead()
{
    const DNSServiceErrorType result = processDnsSdReference(*m_library, m_browseRef, m_notifier);
    if (result != kDNSServiceErr_NoError)
        emit error(result);
}

void DNSSD_API BonjourServiceBrowser::browseReply(DNSServiceRef, DNSServiceFlags flags,
                                                  std::uint32_t, DNSServiceErrorType errorCode,
                                                  const char *serviceName, const char *regtype,
                                                  const char *replyDomain, void *context)
{
    auto *browser = static_cast<BonjourServiceBrowser *>(context);
    if (errorCode != kDNSServiceErr_NoError) {
        emit browser->error(errorCode);
        return;
    }
    browser->takeReply(flags, {QString::fromUtf8(serviceName), QString::fromUtf8(regtype),
                               QString::fromUtf8(replyDomain)});
}

void BonjourServiceBrowser::takeReply(DNSServiceFlags flags, const BonjourRecord &record)
{
    if (flags & kDNSServiceFlagsAdd) {
        // A service seen on several interfaces is announced for each, and the record holds no
        // interface, so a repeat adds nothing.
        if (!m_records.contains(record))
            m_records.append(record);
    } else {
        m_records.removeAll(record);
    }
    // The flag says that another reply is already waiting, so listeners get one list per batch:
    // three adds, the first two flagged, give one signal with three records.
    if (!(flags & kDNSServiceFlagsMoreComing))
        emit currentBonjourRecordsChanged(m_records);
}
