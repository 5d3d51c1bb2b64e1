#include "discovery/widgetdiscoverdso.h"

#include "discovery/discoverlandso.h"
#include "discovery/qanimationlabel.h"
#include "discovery/widgetipaddr.h"
#include "visa/devicedisposal.h"
#include "visa/visadevice.h"

#include "ui_widgetdiscoverdso.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Opening a candidate takes a connection or two and one "*IDN?" round trip
// bounded by the VISA I/O timeout (2000 ms unless changed). A candidate that
// has not answered after this long is given up, so that no silent host keeps
// the panel busy; its session may still end later and is then discarded.
constexpr int CandidateOpenTimeoutMs = 10000;

// The VISA listing tries its resources one after the other, each bounded by
// VISA's own timeouts, but a VISA library whose open blocks without end
// would hold it for ever. A listing that has not finished after this long is
// given up on: the search goes on with the LAN's candidates, and whatever
// the listing hands over later is discarded.
constexpr int VisaListingTimeoutMs = 20000;

// The item data role under which an entry carries its instrument record.
constexpr int RecordRole = Qt::UserRole + 1;

const struct
{
    const char *manufacturer;
    const char *icon;
} ManufacturerIcons[] = {
    {"TEKTRONIX", ":/img/tektronix.png"},
    {"LECROY", ":/img/lecroy.png"},
    {"ROHDE&SCHWARZ", ":/img/rohde.png"},
    {"AGILENT TECHNOLOGIES", ":/img/agilent.png"},
};

QIcon iconFor(const QString &manufacturer)
{
    const QString upper = manufacturer.toUpper();
    for (const auto &entry : ManufacturerIcons) {
        if (upper == QLatin1String(entry.manufacturer))
            return QIcon(QString::fromLatin1(entry.icon));
    }
    return QIcon(QStringLiteral(":/img/icon_dso_grey.png"));
}

QString resourceFor(const QString &address)
{
    return QStringLiteral("TCPIP::%1::INSTR").arg(address);
}

QString field(const QVariantHash &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

// The device that a LAN resource names at its host, in lower case as VISA
// compares names: what follows the host ("inst1", "gpib0,5", "hislip0",
// "5025::socket") without the class "::INSTR"; "inst0" when nothing does.
QString lanDeviceName(const QString &resource)
{
    const QLatin1String separator("::");
    int host = resource.indexOf(separator);
    if (host < 0)
        return QString();
    host += separator.size();
    // An IPv6 address in brackets holds colons of its own.
    const int hostEnd = resource.midRef(host).startsWith(QLatin1Char('['))
                            ? resource.indexOf(QLatin1Char(']'), host)
                            : host;
    const int device = resource.indexOf(separator, qMax(hostEnd, host));
    QString name = device < 0 ? QString() : resource.mid(device + separator.size()).toLower();
    const QLatin1String instrumentClass("instr");
    if (name == instrumentClass)
        name.clear();
    else if (name.endsWith(separator + instrumentClass))
        name.chop(separator.size() + instrumentClass.size());
    return name.isEmpty() ? QStringLiteral("inst0") : name;
}

// What tells an instrument apart from the others found. A LAN instrument is
// known by its address and its device there: VISA's list and the broadcast
// name the default device by different resources ("TCPIP0::host::INSTR",
// "TCPIP::host::inst0::INSTR"), while a LAN/GPIB gateway, a second device or
// a HiSLIP one behind the same address is an instrument of its own. Any
// other (USB, GPIB, serial) is known by its VISA resource, since its address
// names only the interface and is the same for all of them.
QString instrumentKey(const QString &address, const QString &resource)
{
    return QHostAddress(address).isNull()
               ? resource
               : address + QStringLiteral("::") + lanDeviceName(resource);
}

QString instrumentKey(const QVariantHash &record)
{
    return instrumentKey(field(record, "ip"), field(record, "ressource"));
}

QString entryText(const QVariantHash &record)
{
    return QStringLiteral("%1 - %2 - %3")
        .arg(field(record, "manufacturer"), field(record, "model"), field(record, "ip"));
}

// Whether every record of the group has a serial number of its own.
bool serialsTellApart(const QList<QVariantHash> &records)
{
    QSet<QString> serials;
    for (const QVariantHash &record : records) {
        const QString serial = field(record, "serial");
        if (serial.isEmpty() || serials.contains(serial))
            return false;
        serials.insert(serial);
    }
    return true;
}

// The list keeps room for this many entries whole, however small the window
// is made, unless the screen is too small for it: a search on a lab's LAN
// finds several DSOs.
constexpr int EntriesInView = 5;

// The height of one entry (its icon or its line of text, with the style's
// margins), measured as the list's item delegate measures it.
int entryHeight(const QListWidget *list)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = list->iconSize();
    option.text = QStringLiteral("DSO");
    return list->style()
        ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list)
        .height();
}

}  // namespace

WidgetDiscoverDso::WidgetDiscoverDso(QWidget *parent, DnsSdLibrary *dnsSd)
    : QWidget(parent), m_ui(std::make_unique<Ui::WidgetDiscoverDso>()), m_dnsSd(dnsSd)
{
    m_ui->setupUi(this);
    giveUpListHeight(0);
    m_visaListingGuard.setSingleShot(true);
    connect(&m_visaListingGuard, &QTimer::timeout, this, [this] {
        qDebug() << "Discovery: the VISA listing did not finish within" << VisaListingTimeoutMs
                 << "ms";
        visaListingEnded();
    });
}

WidgetDiscoverDso::~WidgetDiscoverDso()
{
    // Candidates whose session is still opening go when it ends.
    for (VisaDevice *device : findChildren<VisaDevice *>(QString(), Qt::FindDirectChildrenOnly))
        disposeVisaDevice(device);
}

void WidgetDiscoverDso::giveUpListHeight(int pixels)
{
    QListWidget *list = m_ui->listWidget;
    const int step = entryHeight(list) + list->spacing();
    const int entries = qBound(1, EntriesInView - (pixels + step - 1) / step, EntriesInView);
    list->setMinimumHeight(entries * step + list->spacing() + 2 * list->frameWidth());
}

void WidgetDiscoverDso::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    delete m_animation;
    if (busy) {
        m_animation = new QAnimationLabel(QStringLiteral(":/img/loader2.gif"), this);
        m_ui->verticalLayout->insertWidget(1, m_animation, 0, Qt::AlignHCenter | Qt::AlignVCenter);
        m_animation->start();
    }
    emit busyChanged(busy);
}

bool WidgetDiscoverDso::addDevice(VisaDevice *device)
{
    const QVariantHash record = device->toHash();
    const QString key = instrumentKey(record);
    const bool listed = !m_knownInstruments.contains(key);
    if (listed) {
        m_knownInstruments.append(key);
        auto *item = new QListWidgetItem(iconFor(device->deviceManufacturer()), entryText(record));
        item->setData(RecordRole, record);
        m_ui->listWidget->addItem(item);
        labelEntriesAlike();
    }
    device->deleteLater();
    return listed;
}

void WidgetDiscoverDso::labelEntriesAlike()
{
    QHash<QString, QList<QListWidgetItem *>> alike;
    for (int row = 0; row < m_ui->listWidget->count(); ++row) {
        QListWidgetItem *item = m_ui->listWidget->item(row);
        alike[entryText(item->data(RecordRole).toHash())].append(item);
    }
    for (auto group = alike.cbegin(); group != alike.cend(); ++group) {
        if (group.value().size() < 2)
            continue;
        QList<QVariantHash> records;
        for (const QListWidgetItem *item : group.value())
            records.append(item->data(RecordRole).toHash());
        const char *distinction = serialsTellApart(records) ? "serial" : "ressource";
        for (int i = 0; i < records.size(); ++i)
            group.value().at(i)->setText(group.key() + QStringLiteral(" - ") +
                                         field(records.at(i), distinction));
    }
}

void WidgetDiscoverDso::on_buttonDiscover_clicked()
{
    // One discovery at a time: the previous one's socket, browse and resolves
    // would otherwise stay open for the rest of the run.
    delete m_discover;
    auto *discover = new DiscoverLanDso(this, m_dnsSd);
    m_discover = discover;
    discover->startDiscovery();
    m_ui->listWidget->clear();
    m_knownInstruments.clear();
    emit currentDsoSelected({});
    setBusy(true);
    m_search = Search();
    m_search.active = true;

    // Answers keep arriving until the window closes, so the LAN's addresses
    // are read when it closes, not when the VISA listing happens to end.
    connect(discover, &DiscoverLanDso::dsoDiscovered, this, [this] {
        m_search.lanWindowClosed = true;
        openLanCandidates();
    });

    // The listing may outlive the panel (the wizard can be closed while it
    // runs) and, once given up on, the search: its callbacks hold their own
    // counter and act only for the panel's current, still waiting listing.
    const QPointer<WidgetDiscoverDso> self(this);
    const int listing = ++m_visaListing;
    const auto waitedFor = [self, listing] {
        return self && self->m_visaListing == listing && self->m_visaListingGuard.isActive();
    };
    m_visaDeviceCounter = std::make_shared<int>(0);
    m_visaListingGuard.start(VisaListingTimeoutMs);
    VisaDevice::listAvailableDevices(
        *m_visaDeviceCounter,
        [self, waitedFor, counter = m_visaDeviceCounter](VisaDevice *device) {
            if (!waitedFor()) {
                device->deleteLater();
                return;
            }
            const QVariantHash record = device->toHash();
            const QString resource = field(record, "ressource");
            ++self->m_search.answers;
            self->m_search.candidates.insert(instrumentKey(record));
            const QString manufacturer = device->deviceManufacturer();
            const QString model = device->deviceModel();
            const bool listed = self->addDevice(device);
            qDebug() << "Discovery: VISA resource" << resource << "answered *IDN? as"
                     << manufacturer << model
                     << (listed ? "and is listed" : "and is listed already");
        },
        [self, waitedFor, counter = m_visaDeviceCounter] {
            if (waitedFor())
                self->visaListingEnded();
        });
}

void WidgetDiscoverDso::visaListingEnded()
{
    m_visaListingGuard.stop();
    m_search.visaListed = true;
    openLanCandidates();
}

void WidgetDiscoverDso::openLanCandidates()
{
    if (!m_search.visaListed || !m_search.lanWindowClosed)
        return;
    m_search.lanCandidatesOpened = true;
    const QStringList addresses = m_discover->maybeDso();
    for (const QString &address : addresses) {
        ++m_search.answers;
        m_search.candidates.insert(instrumentKey(address, resourceFor(address)));
        openCandidate(address);
    }
    finishWhenIdle();
}

void WidgetDiscoverDso::openCandidate(const QString &address)
{
    const QString resource = resourceFor(address);
    auto *device = new VisaDevice(resource, this);
    ++m_pending;

    // Whichever comes first ends the candidate: its answer or the guard.
    // Connected before the session starts: its request emits the device's
    // signals on a worker thread, and a connection made meanwhile would
    // change the device's connection lists under that thread's feet.
    auto *guard = new QTimer(device);
    guard->setSingleShot(true);
    connect(device, &VisaDevice::connectedChanged, this, [this, device, guard, resource] {
        if (!guard->isActive()) {
            // Given up on already: nobody waits for this session any more.
            device->deleteLater();
            return;
        }
        guard->stop();
        candidateAnswered(device, resource);
    });
    connect(guard, &QTimer::timeout, this, [this, resource] {
        qDebug() << "Discovery: candidate" << resource << "gave no answer within"
                 << CandidateOpenTimeoutMs << "ms";
        ++m_search.notAnswered;
        candidateEnded();
    });
    guard->start(CandidateOpenTimeoutMs);
    device->initSession();
    qDebug() << "dev: " << device;
}

void WidgetDiscoverDso::candidateAnswered(VisaDevice *device, const QString &resource)
{
    const ViStatus status = device->lastStatus();
    if (device->connected()) {
        const QString address = device->deviceIP();
        const QString manufacturer = device->deviceManufacturer();
        const QString model = device->deviceModel();
        const bool listed = addDevice(device);
        qDebug() << "Discovery: candidate" << resource << "answered *IDN? as" << manufacturer
                 << model << (listed ? "and is listed" : "and is listed already") << "at" << address
                 << "- VISA status" << Qt::hex << quint32(status);
    } else {
        qDebug() << "Discovery: candidate" << resource << "did not answer *IDN? - VISA status"
                 << Qt::hex << quint32(status);
        ++m_search.notAnswered;
        device->deleteLater();
    }
    candidateEnded();
}

void WidgetDiscoverDso::candidateEnded()
{
    --m_pending;
    finishWhenIdle();
}

void WidgetDiscoverDso::finishWhenIdle()
{
    if (m_pending > 0)
        return;
    if (m_search.active) {
        if (!m_search.lanCandidatesOpened)
            return;
        m_search.active = false;
        qDebug() << "Discovery:" << m_search.answers << "answers," << m_search.candidates.size()
                 << "candidates," << m_ui->listWidget->count() << "listed," << m_search.notAnswered
                 << "did not answer *IDN?";
    }
    setBusy(false);
}

void WidgetDiscoverDso::on_buttonManual_clicked()
{
    QDialog dialog(this);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setModal(true);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Please enter the IP address of the DSO:"), &dialog));
    auto *addressEdit = new WidgetIPAddr(&dialog);
    layout->addWidget(addressEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString address = addressEdit->text();
    if (QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol)
        return;
    setBusy(true);
    openCandidate(address);
}

void WidgetDiscoverDso::on_listWidget_currentItemChanged(QListWidgetItem *current,
                                                         QListWidgetItem *)
{
    emit currentDsoSelected(current ? current->data(RecordRole).toHash() : QVariantHash());
}
