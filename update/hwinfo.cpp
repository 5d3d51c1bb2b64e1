/*
 * Collects hardware properties on a worker thread and derives a machine identifier from them. The
 * constructor fills the table with empty values, starts a deadline and launches the worker, which
 * posts one result per class and then the end to the object's own thread. The table and the flags
 * are therefore changed on that thread only, and need no lock. The collection ends once, by the
 * worker or by the deadline, whichever comes first, and the table stays as it is from then on.
 */
#include "update/hwinfo.h"

#include "update/hwinfoplatform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <thread>

namespace {

// Holds the collector set for the next instance until instance() takes it; null means that the
// platform's own is used.
std::unique_ptr<HwInfoPlatform::Collector> &firstInstanceCollector()
{
    static std::unique_ptr<HwInfoPlatform::Collector> collector;
    return collector;
}

}  // namespace

// Hands the worker's results to the HwInfo on the GUI thread, as long as it
// exists: its destructor takes the receiver away under the same lock, and Qt
// drops the calls already posted to it.
struct HwInfo::Delivery
{
    QMutex mutex;
    HwInfo *receiver = nullptr;

    void post(std::function<void(HwInfo *)> step)
    {
        // The lock spans both the test and the posting, so the receiver cannot be destroyed
        // between them.
        QMutexLocker lock(&mutex);
        if (receiver)
            QMetaObject::invokeMethod(
                receiver, [info = receiver, step] { step(info); }, Qt::QueuedConnection);
    }
};

HwInfo::HwInfo(std::unique_ptr<HwInfoPlatform::Collector> collector, int deadlineMs)
    : m_delivery(std::make_shared<Delivery>())
{
    // Every class and property is present from the start, so readers find the same keys whether or
    // not an answer has come.
    for (const Query &query : queries()) {
        QVariantMap properties;
        for (const QString &property : query.properties)
            properties.insert(property, QString());
        m_systemInfo.insert(query.className, properties);
        m_classesMissing.append(query.className);
    }
    // Set before the thread starts, or its first results could find no receiver and be lost.
    m_delivery->receiver = this;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HwInfo::deadlinePassed);
    m_deadline.start(deadlineMs);

    // Detached: a worker that the platform's service keeps waiting must not
    // hold up the end of the program, which ends it too.
    std::thread([delivery = m_delivery, collector = std::move(collector)]() mutable {
        // The worker holds the shared delivery and the collector but not this object, which may be
        // gone while a query is still running. The queries are a static table, so they may be read
        // here.
        for (const Query &query : queries()) {
            const QVariantMap properties = collector->collect(query);
            delivery->post([className = query.className, properties](HwInfo *info) {
                info->classCollected(className, properties);
            });
        }
        // Destroyed on the thread that used it, and before the end is announced.
        collector.reset();
        // Calls posted to one object run in the order of posting, so each class result is stored
        // before the collection ends.
        delivery->post([](HwInfo *info) { info->endCollection(); });
    }).detach();
}

// Waits for a post in progress; later ones find no receiver and do nothing.
HwInfo::~HwInfo()
{
    QMutexLocker lock(&m_delivery->mutex);
    m_delivery->receiver = nullptr;
}

HwInfo *HwInfo::instance()
{
    static QPointer<HwInfo> hwInfo;
    if (!hwInfo) {
        // Moving it out leaves null behind, so a replacement serves one instance only.
        std::unique_ptr<HwInfoPlatform::Collector> collector = std::move(firstInstanceCollector());
        hwInfo = new HwInfo(collector ? std::move(collector) : HwInfoPlatform::makeCollector());
        // Goes with the application object, while its timer can still be stopped.
        hwInfo->setParent(QCoreApplication::instance());
    }
    return hwInfo;
}

// Has to be called before instance() creates the object; an existing instance keeps the collector
// it was built with.
void HwInfo::collectFirstInstanceWith(std::unique_ptr<HwInfoPlatform::Collector> collector)
{
    firstInstanceCollector() = std::move(collector);
}

bool HwInfo::isCollected() const
{
    return m_collected;
}

// Runs the function once: immediately, before returning, when the collection has ended, otherwise
// when it ends. If context is destroyed first, the function is never called.
void HwInfo::whenCollected(QObject *context, std::function<void()> function)
{
    if (m_collected) {
        function();
        return;
    }
    // The lambda needs the connection that connect() returns only after taking the lambda, so both
    // share it through this pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &HwInfo::collectedChanged, context, [connection, function] {
        QObject::disconnect(*connection);
        function();
    });
}

void HwInfo::classCollected(const QString &className, const QVariantMap &properties)
{
    // What arrives after the deadline stays out: the table was used as it was.
    if (m_collected)
        return;
    QVariantMap table = m_systemInfo.value(className).toMap();
    // Walks the prepared keys, not the answer: a property without an answer becomes an empty text,
    // and one that was not asked for is left out.
    for (auto it = table.begin(); it != table.end(); ++it)
        it.value() = properties.value(it.key()).toString();
    m_systemInfo.insert(className, table);
    m_classesMissing.removeOne(className);
}

void HwInfo::endCollection()
{
    if (m_collected)
        return;
    // Set before the signal, so that a slot calling whenCollected gets its function run at once.
    m_collected = true;
    m_deadline.stop();
    emit collectedChanged();
}

// Classes that have answered keep their values; only the others stay empty.
void HwInfo::deadlinePassed()
{
    qWarning() << "Hardware information: no answer within" << m_deadline.interval()
               << "ms, left empty:" << m_classesMissing.join(QStringLiteral(", "));
    endCollection();
}

QVariantMap HwInfo::systemInfo() const
{
    return m_systemInfo;
}

// Does not wait for the collection: until it has ended, the result can change with each class that
// arrives.
QString HwInfo::machineId() const
{
    return composeMachineId(m_systemInfo, HwInfoPlatform::systemVolumeSerial());
}

// Classes are asked in this order, so the earlier ones have the better chance of answering before
// the deadline. composeMachineId looks values up by these names; dropping one that it uses would
// leave that part empty and change the identifier.
const QVector<HwInfo::Query> &HwInfo::queries()
{
    static const QVector<Query> table = {
        {QStringLiteral("Win32_BIOS"),
         {QStringLiteral("Manufacturer"), QStringLiteral("SMBIOSBIOSVersion"),
          QStringLiteral("SerialNumber"), QStringLiteral("Name"), QStringLiteral("Version")}},
        {QStringLiteral("Win32_Processor"),
         {QStringLiteral("Caption"), QStringLiteral("Manufacturer"),
          QStringLiteral("MaxClockSpeed"), QStringLiteral("Name")}},
        {QStringLiteral("Win32_Baseboard"),
         {QStringLiteral("Manufacturer"), QStringLiteral("Name"), QStringLiteral("SerialNumber"),
          QStringLiteral("Product")}},
        {QStringLiteral("Win32_ComputerSystem"),
         {QStringLiteral("CurrentTimeZone"), QStringLiteral("Model"),
          QStringLiteral("Manufacturer"), QStringLiteral("NumberOfLogicalProcessors"),
          QStringLiteral("NumberOfProcessors"), QStringLiteral("SystemType")}},
        {QStringLiteral("Win32_OperatingSystem"),
         {QStringLiteral("Name"), QStringLiteral("CurrentTimeZone"), QStringLiteral("Caption"),
          QStringLiteral("BuildNumber"), QStringLiteral("CountryCode"),
          QStringLiteral("InstallDate"), QStringLiteral("OSArchitecture"),
          QStringLiteral("TotalVisibleMemorySize"), QStringLiteral("TotalVirtualMemorySize"),
          QStringLiteral("TotalSwapSpaceSize"), QStringLiteral("SerialNumber")}},
        {QStringLiteral("Win32_TimeZone"), {QStringLiteral("Caption")}},
        {QStringLiteral("Win32_PortableBattery"),
         {QStringLiteral("Availability"), QStringLiteral("BatteryStatus"),
          QStringLiteral("Description"), QStringLiteral("Manufacturer"), QStringLiteral("Name")}},
        {QStringLiteral("Win32_VideoController"),
         {QStringLiteral("Caption"), QStringLiteral("Name"), QStringLiteral("VideoModeDescription"),
          QStringLiteral("CurrentHorizontalResolution"),
          QStringLiteral("CurrentVerticalResolution")}},
    };
    return table;
}

// The same inputs give the same 40 hexadecimal digits. The choice of parts, their order and the
// separator all enter the hash, so changing one gives every machine a new identifier.
QString HwInfo::composeMachineId(const QVariantMap &systemInfo, quint32 volumeSerial)
{
    const auto value = [&systemInfo](const char *className, const char *property) {
        return systemInfo.value(QLatin1String(className))
            .toMap()
            .value(QLatin1String(property))
            .toString();
    };
    const QStringList parts = {
        value("Win32_BIOS", "Manufacturer"),
        value("Win32_BIOS", "SerialNumber"),
        value("Win32_Baseboard", "Manufacturer"),
        value("Win32_Baseboard", "SerialNumber"),
        value("Win32_Baseboard", "Product"),
        value("Win32_Processor", "Caption"),
        value("Win32_Processor", "Name"),
        value("Win32_Processor", "MaxClockSpeed"),
        QString::number(volumeSerial),
        value("Win32_OperatingSystem", "SerialNumber"),
    };
    // Empty parts keep their separators: with no values and a volume serial of 0, the text is
    // eight dashes, "0" and one more dash.
    const QByteArray text = parts.join(QLatin1Char('-')).toLocal8Bit();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}
