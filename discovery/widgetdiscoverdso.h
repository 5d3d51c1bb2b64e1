#pragma once

#include "app/coreexport.h"
#include "discovery/dnssdlibrary.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantHash>
#include <QWidget>

#include <memory>

class DiscoverLanDso;
class QAnimationLabel;
class QListWidgetItem;
class VisaDevice;

namespace Ui {
class WidgetDiscoverDso;
}

// The panel in which the user finds a DSO: "Discover" searches through VISA's
// resource list and on the LAN, "Add Manually..." takes a typed IPv4 address,
// and the list shows every DSO that answered "*IDN?", each entry carrying its
// instrument record. While a search or a manual address runs, the whole panel
// is disabled and shows the busy animation. GUI thread only.
class TARVIK_CORE_EXPORT WidgetDiscoverDso : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    // dnsSd serves the LAN discovery's DNS-SD browsing.
    explicit WidgetDiscoverDso(QWidget *parent = nullptr,
                               DnsSdLibrary *dnsSd = DnsSdLibrary::instance());
    ~WidgetDiscoverDso() override;

    bool isBusy() const { return m_busy; }

    // Lets the list keep fewer entries whole than five, one at least, so that
    // its minimum height is at least this many pixels smaller (0: five
    // again); the list scrolls through the rest.
    void giveUpListHeight(int pixels);

signals:
    // The record of the current entry, or an empty hash when there is none.
    void currentDsoSelected(const QVariantHash &dsoConfig);
    void busyChanged(bool busy);

private slots:
    void on_buttonDiscover_clicked();
    void on_buttonManual_clicked();
    void on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

private:
    // What one click on Discover has found so far, for its closing log line.
    struct Search
    {
        bool active = false;
        bool visaListed = false;
        bool lanWindowClosed = false;
        bool lanCandidatesOpened = false;
        int answers = 0;
        QSet<QString> candidates;
        int notAnswered = 0;
    };

    void setBusy(bool busy);
    // Lists the device unless the same instrument is listed already (a LAN
    // instrument by its address and its device there, any other by its VISA
    // resource), and schedules the device's deletion either way. True when it
    // was listed.
    bool addDevice(VisaDevice *device);
    // Entries that would read alike say which is which: each adds its serial
    // number, or its VISA resource when the serial numbers do not differ.
    void labelEntriesAlike();
    // The VISA listing has finished or has been given up on.
    void visaListingEnded();
    // Runs once both the VISA listing and the LAN discovery window are over.
    void openLanCandidates();
    // Opens "TCPIP::address::INSTR" and lists it if it identifies itself.
    void openCandidate(const QString &address);
    void candidateAnswered(VisaDevice *device, const QString &resource);
    void candidateEnded();
    // Ends the busy state once no candidate is open and, for a search, once
    // its LAN candidates have been opened; a search logs its tally then.
    void finishWhenIdle();

    std::unique_ptr<Ui::WidgetDiscoverDso> m_ui;
    // Shared with the latest VISA listing, which counts into it and may
    // outlive the panel; each listing has its own.
    std::shared_ptr<int> m_visaDeviceCounter = std::make_shared<int>(0);
    // Numbers the listings, so that a late one given up on is told apart.
    int m_visaListing = 0;
    // Runs while the current listing is waited for.
    QTimer m_visaListingGuard;
    int m_pending = 0;
    QStringList m_knownInstruments;
    // The latest search's LAN discovery, the only one alive.
    DiscoverLanDso *m_discover = nullptr;
    DnsSdLibrary *m_dnsSd;
    QPointer<QAnimationLabel> m_animation;
    bool m_busy = false;
    Search m_search;
};
