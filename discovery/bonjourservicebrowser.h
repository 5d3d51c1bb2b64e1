#pragma once

#include "app/coreexport.h"
#include "discovery/bonjourrecord.h"
#include "discovery/dnssdlibrary.h"

#include <QObject>

class QSocketNotifier;

// Keeps the list of the services of one type that DNS-SD currently
// advertises in the default domains, in order of first appearance. Replies
// are read when the DNS-SD connection has data; nothing blocks. GUI thread
// only.
class TARVIK_CORE_EXPORT BonjourServiceBrowser : public QObject
{
    Q_OBJECT

public:
    explicit BonjourServiceBrowser(QObject *parent = nullptr,
                                   DnsSdLibrary *library = DnsSdLibrary::instance());
    ~BonjourServiceBrowser() override;

    // Starts browsing; once per browser. A failure to start is reported
    // through error() and nothing is ever found.
    void browse(const QString &serviceType);

signals:
    // The whole current list, after each reply that ends a batch.
    void currentBonjourRecordsChanged(const QList<BonjourRecord> &list);
    // Any DNS-SD error code, unchanged; kDNSServiceErr_Invalid when the
    // browse has no connection to watch.
    void error(DNSServiceErrorType err);

private slots:
    void bonjourSocketReadyRead();

private:
    static void DNSSD_API browseReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                      std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                      const char *serviceName, const char *regtype,
                                      const char *replyDomain, void *context);
    void takeReply(DNSServiceFlags flags, const BonjourRecord &record);

    DnsSdLibrary *m_library;
    DNSServiceRef m_browseRef = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QList<BonjourRecord> m_records;
};
