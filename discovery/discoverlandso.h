#pragma once

#include "discovery/bonjourrecord.h"
#include "discovery/dnssdlibrary.h"

#include <QHostInfo>
#include <QObject>
#include <QStringList>

class BonjourServiceBrowser;
class QTimer;
class QUdpSocket;

// Finds hosts on the PC's networks that may be LAN oscilloscopes, in two
// ways at once: a portmapper GETPORT broadcast for the VXI-11 core channel to
// every network of the PC (each host that answers with a positive port is
// taken), and DNS-SD browsing for "_lxi._tcp" with every service resolved.
// Both feed one list of IPv4 addresses in dotted-quad text. It opens no
// instrument. GUI thread only.
class DiscoverLanDso : public QObject
{
    Q_OBJECT

public:
    // Browsing starts at once and goes on for the object's life.
    explicit DiscoverLanDso(QObject *parent, DnsSdLibrary *dnsSd = DnsSdLibrary::instance());

    // The addresses found since the last startDiscovery(), in order of
    // arrival; duplicates are removed at each timeout of the window.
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
    // The de-duplicated list at the end of the window, and again every
    // 3000 ms after it.
    void dsoDiscovered(const QStringList &maybeDso);

private slots:
    void readPendingDatagrams();
    void timerFinished();
    void updateRecords(const QList<BonjourRecord> &list);
    void bonjourRecordResolved(const QHostInfo &hostInfo, int port);

private:
    bool m_running = false;
    QUdpSocket *m_socket;
    QTimer *m_timer = nullptr;
    QStringList m_maybeDso;
    BonjourServiceBrowser *m_browser;
    DnsSdLibrary *m_dnsSd;
};
