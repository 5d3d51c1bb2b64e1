#pragma once

#include "app/coreexport.h"
#include "discovery/bonjourrecord.h"
#include "discovery/dnssdlibrary.h"

#include <QHash>
#include <QHostInfo>
#include <QObject>
#include <QStringList>

class BonjourServiceBrowser;
class BonjourServiceResolver;
class QTimer;
class QUdpSocket;

// Finds hosts on the PC's networks that may be LAN oscilloscopes, in two
// ways at once: a portmapper GETPORT broadcast for the VXI-11 core channel to
// every network of the PC (each host that answers with a positive port is
// taken), and DNS-SD browsing for "_lxi._tcp" with every service resolved.
// Both feed one list of IPv4 addresses in dotted-quad text. It opens no
// instrument. Its socket, browse and resolves end with the object, so an
// owner that runs one discovery at a time deletes the previous one first.
// GUI thread only.
class TARVIK_CORE_EXPORT DiscoverLanDso : public QObject
{
    Q_OBJECT

public:
    // Browsing starts at once and goes on for the object's life.
    explicit DiscoverLanDso(QObject *parent, DnsSdLibrary *dnsSd = DnsSdLibrary::instance());

    // The addresses found since the last startDiscovery(), in order of
    // arrival; duplicates are removed when the window closes.
    const QStringList &maybeDso() const { return m_maybeDso; }

    // What an answer to the broadcast announces: its last 4 bytes as a
    // big-endian signed number (in a GETPORT reply the port of the asked
    // program), 0 when it is shorter. Its sender is taken when this is positive.
    static qint32 announcedPort(const QByteArray &answer);

public slots:
    // Empties the list, broadcasts and opens a 3000 ms window; ignored while
    // a window is open.
    void startDiscovery();

signals:
    // The de-duplicated list, once at the end of each window.
    void dsoDiscovered(const QStringList &maybeDso);

private slots:
    void readPendingDatagrams();
    void timerFinished();
    void updateRecords(const QList<BonjourRecord> &list);
    void bonjourRecordResolved(const QHostInfo &hostInfo, int port);

private:
    // A resolve ends once it has answered or failed; the record may then be
    // resolved again by the next update.
    void endResolve(const BonjourRecord &record, BonjourServiceResolver *resolver);

    QUdpSocket *m_socket;
    // Single-shot: the window closes once per startDiscovery().
    QTimer *m_window;
    QStringList m_maybeDso;
    BonjourServiceBrowser *m_browser;
    // At most one resolve per record at a time.
    QHash<BonjourRecord, BonjourServiceResolver *> m_resolving;
    DnsSdLibrary *m_dnsSd;
};
