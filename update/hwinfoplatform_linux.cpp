/*
 * Answers HwInfo's WMI-style queries on Linux from text files under /proc, /sys and /etc and from
 * what Qt knows. Control starts in makeCollector, on the GUI thread, where building a
 * LinuxCollector also reads the screen. The first collect() on the worker thread then takes one
 * snapshot of processor, memory, battery, graphics and release data. For each property, a table
 * keyed "class/property" gives a function that either picks from this snapshot or reads its own
 * source when called. Whatever is missing or unreadable ends as an empty text, not as an error.
 * The volume serial is computed apart from all this and shares no state with it.
 */
#include "update/hwinfoplatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>
#include <QSysInfo>
#include <QTextStream>
#include <QTimeZone>

#include <cstring>
#include <functional>
#include <memory>

#include <sys/statfs.h>

// Each WMI (class, property) pair is filled from the closest source Linux
// offers to everyone; values that need privileges (serial numbers in the DMI
// table) or that do not exist stay empty.
namespace {

// Names are appended to these folders directly, so the trailing slash has to stay.
const QString DmiFolder = QStringLiteral("/sys/class/dmi/id/");
const QString PowerSupplyFolder = QStringLiteral("/sys/class/power_supply/");
const QString DrmFolder = QStringLiteral("/sys/class/drm/");

// A file that is missing, forbidden or empty gives the same empty text, and the helpers below
// build on that. Trimming drops the newline that ends kernel attributes, so results can be
// compared with plain words such as "Battery".
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString dmi(const char *name)
{
    return readText(DmiFolder + QLatin1String(name));
}

// "key<separator>value" lines; the first occurrence of a key wins, so
// /proc/cpuinfo gives the first processor's fields.
QHash<QString, QString> readKeyValues(const QString &path, QChar separator)
{
    QHash<QString, QString> values;
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Only the first separator splits the line, so a value may contain more of them. A result
        // of -1 (no separator, as in the blank lines between processors) or 0 (no key) skips the
        // line.
        const int at = line.indexOf(separator);
        if (at <= 0)
            continue;
        // /proc/cpuinfo pads its keys with tabs; trimmed, "model name\t: X" is found under "model
        // name".
        const QString key = line.left(at).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(at + 1).trimmed());
    }
    return values;
}

// Removes one pair of matching quotes, so "Debian" in quotes becomes the bare word; escapes inside
// stay as they are. The size check matters for a lone quote character, which is its own start and
// end.
QString unquoted(QString value)
{
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith('\'')) &&
        value.endsWith(value.at(0)))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The number before the unit in a /proc/meminfo value such as "16302212 kB".
QString kiloBytes(const QHash<QString, QString> &memInfo, const QString &key)
{
    // A missing key gives an empty text, which then fails the number conversion in sumOfKiloBytes.
    return memInfo.value(key).section(QLatin1Char(' '), 0, 0);
}

// Gives a sum only when both values are numbers, so a missing one never passes for a smaller
// total: 16302212 and 2097148 give "18399360". A value of 0, as on a PC without swap, is a number
// and counts.
QString sumOfKiloBytes(const QHash<QString, QString> &memInfo, const QString &a, const QString &b)
{
    bool aOk = false;
    bool bOk = false;
    const qulonglong sum =
        kiloBytes(memInfo, a).toULongLong(&aOk) + kiloBytes(memInfo, b).toULongLong(&bOk);
    return aOk && bOk ? QString::number(sum) : QString();
}

struct CpuInfo
{
    // Fields of the first processor listed, by their /proc/cpuinfo names.
    QHash<QString, QString> first;
    int logicalProcessors = 0;
    // Number of distinct "physical id" values, that is of processor chips, not cores.
    int packages = 0;
};

CpuInfo readCpuInfo()
{
    CpuInfo cpu;
    cpu.first = readKeyValues(QStringLiteral("/proc/cpuinfo"), QLatin1Char(':'));
    QSet<QString> packageIds;
    // Goes through the file again, because readKeyValues keeps one value per key while counting
    // needs every processor's lines.
    const QStringList lines = readText(QStringLiteral("/proc/cpuinfo")).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        if (key == QLatin1String("processor"))
            ++cpu.logicalProcessors;
        else if (key == QLatin1String("physical id"))
            packageIds.insert(line.section(QLatin1Char(':'), 1).trimmed());
    }
    // Eight "processor" lines with physical ids 0 and 1 give 8 logical processors in 2 packages.
    // Some systems list no physical id; one package is assumed there if any processor was seen.
    // Otherwise the count stays 0, which countText turns into an empty text.
    cpu.packages = packageIds.isEmpty() ? (cpu.logicalProcessors > 0 ? 1 : 0) : packageIds.size();
    return cpu;
}

QString countText(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

// "Intel64 Family 6 Model 158 Stepping 10", as Windows words it.
QString processorCaption(const CpuInfo &cpu)
{
    // The family decides whether there is a caption at all, since not every architecture's cpuinfo
    // has this field. The caption's first word is Qt's architecture name, such as x86_64.
    const QString family = cpu.first.value(QStringLiteral("cpu family"));
    if (family.isEmpty())
        return QString();
    return QStringLiteral("%1 Family %2 Model %3 Stepping %4")
        .arg(QSysInfo::currentCpuArchitecture(), family, cpu.first.value(QStringLiteral("model")),
             cpu.first.value(QStringLiteral("stepping")));
}

// The highest frequency of the first processor in MHz.
QString maxClockSpeed()
{
    bool ok = false;
    // The kernel gives kilohertz: 4700000 becomes "4700". Without frequency scaling support the
    // file does not exist, the conversion fails and the result is empty.
    const qulonglong kiloHertz =
        readText(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
            .toULongLong(&ok);
    return ok ? QString::number(kiloHertz / 1000) : QString();
}

QString offsetMinutesFromUtc()
{
    // Qt counts in seconds, positive east of Greenwich: UTC+2 gives 7200 / 60 = "120", UTC-5 gives
    // "-300". Daylight saving time is included when in force now.
    return QString::number(QDateTime::currentDateTime().offsetFromUtc() / 60);
}

// WMI's text form of a date: yyyymmddHHMMSS.mmmmmm+UUU (UUU = minutes from UTC).
QString cimDateTime(const QDateTime &time)
{
    // File systems that record no creation time lead here, through the invalid birth time of the
    // root folder.
    if (!time.isValid())
        return QString();
    // The sign is written separately so that the digits can be padded to three: 10:20:30 on 4 May
    // 2023 at UTC-5 ends as 20230504102030.000000-300, and UTC+1 would end in +060.
    const int offset = time.offsetFromUtc() / 60;
    return QStringLiteral("%1.000000%2%3")
        .arg(time.toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(offset), 3, 10, QLatin1Char('0'));
}

QHash<QString, QString> readOsRelease()
{
    QHash<QString, QString> values = readKeyValues(QStringLiteral("/etc/os-release"), '=');
    // The second path is tried when the first file is missing or has no usable line.
    if (values.isEmpty())
        values = readKeyValues(QStringLiteral("/usr/lib/os-release"), '=');
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() = unquoted(it.value());
    return values;
}

// The last battery's attributes, as WMI keeps the last object's values.
QHash<QString, QString> readBattery()
{
    QHash<QString, QString> battery;
    const QStringList supplies =
        QDir(PowerSupplyFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Sorted by name, so with BAT0 and BAT1 it is BAT1 that remains.
    for (const QString &supply : supplies) {
        const QString folder = PowerSupplyFolder + supply + QLatin1Char('/');
        // Mains adapters and other supplies share this folder; only the type file tells them
        // apart.
        if (readText(folder + QStringLiteral("type")) != QLatin1String("Battery"))
            continue;
        // Starts afresh so that two batteries' attributes never mix. All five keys are inserted
        // even when their files are missing, so a non-empty result means that a battery was found;
        // batteryAvailability relies on this.
        battery.clear();
        for (const char *name : {"present", "status", "technology", "manufacturer", "model_name"})
            battery.insert(QLatin1String(name), readText(folder + QLatin1String(name)));
    }
    return battery;
}

// WMI's Availability: 3 running or full power, 11 not installed.
QString batteryAvailability(const QHash<QString, QString> &battery)
{
    if (battery.isEmpty())
        return QString();
    // Only an explicit "0" means not installed; a battery without a readable "present" file counts
    // as there.
    return battery.value(QStringLiteral("present")) == QLatin1String("0") ? QStringLiteral("11")
                                                                          : QStringLiteral("3");
}

// WMI's BatteryStatus codes for the kernel's status words.
QString batteryStatus(const QHash<QString, QString> &battery)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("Discharging"), QStringLiteral("1")},
        {QStringLiteral("Not charging"), QStringLiteral("2")},
        {QStringLiteral("Unknown"), QStringLiteral("2")},
        {QStringLiteral("Full"), QStringLiteral("3")},
        {QStringLiteral("Charging"), QStringLiteral("6")},
    };
    // A status word outside the table, or no battery, gives an empty text.
    return codes.value(battery.value(QStringLiteral("status")));
}

// The last graphics card: its kernel driver and PCI id, e.g. "i915 (8086:3E92)".
QString videoController()
{
    QString name;
    const QStringList cards = QDir(DrmFolder).entryList(
        {QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &card : cards) {
        if (card.contains(QLatin1Char('-')))
            continue;  // a connector such as card0-HDMI-A-1
        const QHash<QString, QString> uevent =
            readKeyValues(DrmFolder + card + QStringLiteral("/device/uevent"), '=');
        // A card without a driver is passed over and leaves the name found before it in place.
        const QString driver = uevent.value(QStringLiteral("DRIVER"));
        if (driver.isEmpty())
            continue;
        const QString pciId = uevent.value(QStringLiteral("PCI_ID"));
        name = pciId.isEmpty() ? driver : QStringLiteral("%1 (%2)").arg(driver, pciId);
    }
    return name;
}

// Null when the process runs without a GUI application object, for instance under a plain
// QCoreApplication, as well as when no screen is connected.
QScreen *primaryScreen()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

QSize screenPixels()
{
    const QScreen *screen = primaryScreen();
    // Qt's geometry is in device-independent units: 1280 x 720 at a ratio of 1.5 is 1920 x 1080
    // real pixels. Without a screen, the default QSize is -1 x -1, which dimensionText later turns
    // into empty texts.
    return screen ? screen->geometry().size() * screen->devicePixelRatio() : QSize();
}

// "1920 x 1080 x 4294967296 colors", as Windows words it.
QString videoMode()
{
    const QScreen *screen = primaryScreen();
    if (!screen)
        return QString();
    const QSize pixels = screenPixels();
    // Shifting a 64-bit number by 64 or more is undefined, hence the upper bound. A depth of 24
    // gives 16777216 colors, 32 gives 4294967296.
    const int depth = qBound(1, screen->depth(), 63);
    return QStringLiteral("%1 x %2 x %3 colors")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(quint64(1) << depth);
}

// What the window system knows, read on the GUI thread.
struct ScreenFacts
{
    // These initializers do the reading, so creating a ScreenFacts must happen on the GUI thread.
    // Copying one only copies the values and can be done anywhere.
    QSize pixels = screenPixels();
    QString mode = videoMode();
};

// Everything else, read once on the collecting thread.
struct Sources
{
    // Copies the facts already read; default-constructing the member here would query the window
    // system from the worker thread.
    explicit Sources(const ScreenFacts &screenFacts) : screen(screenFacts) {}

    // Creating the object reads all of these files, so it belongs on the worker thread.
    CpuInfo cpu = readCpuInfo();
    QHash<QString, QString> memInfo = readKeyValues(QStringLiteral("/proc/meminfo"), ':');
    QHash<QString, QString> osRelease = readOsRelease();
    QHash<QString, QString> battery = readBattery();
    QString gpu = videoController();
    ScreenFacts screen;
};

using Source = std::function<QString(const Sources &)>;

QString dimensionText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

// Built once, on the first call. Keys must match HwInfo's class and property names exactly,
// including case; a pair without an entry is reported as empty. Entries that ignore their argument
// do their reading at the moment they are called.
const QHash<QString, Source> &sourceTable()
{
    static const QHash<QString, Source> table = {
        {QStringLiteral("Win32_BIOS/Manufacturer"),
         [](const Sources &) { return dmi("bios_vendor"); }},
        {QStringLiteral("Win32_BIOS/SMBIOSBIOSVersion"),
         [](const Sources &) { return dmi("bios_version"); }},
        {QStringLiteral("Win32_BIOS/SerialNumber"),
         [](const Sources &) { return dmi("product_serial"); }},
        {QStringLiteral("Win32_BIOS/Name"), [](const Sources &) { return dmi("bios_version"); }},
        {QStringLiteral("Win32_BIOS/Version"), [](const Sources &) { return dmi("bios_release"); }},
        {QStringLiteral("Win32_Processor/Caption"),
         [](const Sources &s) { return processorCaption(s.cpu); }},
        {QStringLiteral("Win32_Processor/Manufacturer"),
         [](const Sources &s) { return s.cpu.first.value(QStringLiteral("vendor_id")); }},
        {QStringLiteral("Win32_Processor/MaxClockSpeed"),
         [](const Sources &) { return maxClockSpeed(); }},
        {QStringLiteral("Win32_Processor/Name"),
         [](const Sources &s) { return s.cpu.first.value(QStringLiteral("model name")); }},
        {QStringLiteral("Win32_Baseboard/Manufacturer"),
         [](const Sources &) { return dmi("board_vendor"); }},
        {QStringLiteral("Win32_Baseboard/SerialNumber"),
         [](const Sources &) { return dmi("board_serial"); }},
        {QStringLiteral("Win32_Baseboard/Product"),
         [](const Sources &) { return dmi("board_name"); }},
        {QStringLiteral("Win32_ComputerSystem/CurrentTimeZone"),
         [](const Sources &) { return offsetMinutesFromUtc(); }},
        {QStringLiteral("Win32_ComputerSystem/Model"),
         [](const Sources &) { return dmi("product_name"); }},
        {QStringLiteral("Win32_ComputerSystem/Manufacturer"),
         [](const Sources &) { return dmi("sys_vendor"); }},
        {QStringLiteral("Win32_ComputerSystem/NumberOfLogicalProcessors"),
         [](const Sources &s) { return countText(s.cpu.logicalProcessors); }},
        {QStringLiteral("Win32_ComputerSystem/NumberOfProcessors"),
         [](const Sources &s) { return countText(s.cpu.packages); }},
        {QStringLiteral("Win32_ComputerSystem/SystemType"),
         [](const Sources &) { return QSysInfo::currentCpuArchitecture(); }},
        {QStringLiteral("Win32_OperatingSystem/Name"),
         [](const Sources &s) { return s.osRelease.value(QStringLiteral("NAME")); }},
        {QStringLiteral("Win32_OperatingSystem/CurrentTimeZone"),
         [](const Sources &) { return offsetMinutesFromUtc(); }},
        {QStringLiteral("Win32_OperatingSystem/Caption"),
         [](const Sources &s) { return s.osRelease.value(QStringLiteral("PRETTY_NAME")); }},
        {QStringLiteral("Win32_OperatingSystem/BuildNumber"),
         [](const Sources &) { return QSysInfo::kernelVersion(); }},
        {QStringLiteral("Win32_OperatingSystem/InstallDate"),
         [](const Sources &) { return cimDateTime(QFileInfo(QStringLiteral("/")).birthTime()); }},
        {QStringLiteral("Win32_OperatingSystem/OSArchitecture"),
         [](const Sources &) {
             // Goes by the architecture's name: x86_64 and arm64 contain "64", while i386 and arm
             // count as 32-bit.
             return QStringLiteral("%1-bit").arg(
                 QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? 64 : 32);
         }},
        {QStringLiteral("Win32_OperatingSystem/TotalVisibleMemorySize"),
         [](const Sources &s) { return kiloBytes(s.memInfo, QStringLiteral("MemTotal")); }},
        {QStringLiteral("Win32_OperatingSystem/TotalVirtualMemorySize"),
         [](const Sources &s) {
             return sumOfKiloBytes(s.memInfo, QStringLiteral("MemTotal"),
                                   QStringLiteral("SwapTotal"));
         }},
        {QStringLiteral("Win32_OperatingSystem/TotalSwapSpaceSize"),
         [](const Sources &s) { return kiloBytes(s.memInfo, QStringLiteral("SwapTotal")); }},
        {QStringLiteral("Win32_OperatingSystem/SerialNumber"),
         [](const Sources &) { return readText(QStringLiteral("/etc/machine-id")); }},
        {QStringLiteral("Win32_TimeZone/Caption"),
         [](const Sources &) { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }},
        {QStringLiteral("Win32_PortableBattery/Availability"),
         [](const Sources &s) { return batteryAvailability(s.battery); }},
        {QStringLiteral("Win32_PortableBattery/BatteryStatus"),
         [](const Sources &s) { return batteryStatus(s.battery); }},
        {QStringLiteral("Win32_PortableBattery/Description"),
         [](const Sources &s) { return s.battery.value(QStringLiteral("technology")); }},
        {QStringLiteral("Win32_PortableBattery/Manufacturer"),
         [](const Sources &s) { return s.battery.value(QStringLiteral("manufacturer")); }},
        {QStringLiteral("Win32_PortableBattery/Name"),
         [](const Sources &s) { return s.battery.value(QStringLiteral("model_name")); }},
        {QStringLiteral("Win32_VideoController/Caption"), [](const Sources &s) { return s.gpu; }},
        {QStringLiteral("Win32_VideoController/Name"), [](const Sources &s) { return s.gpu; }},
        {QStringLiteral("Win32_VideoController/VideoModeDescription"),
         [](const Sources &s) { return s.screen.mode; }},
        {QStringLiteral("Win32_VideoController/CurrentHorizontalResolution"),
         [](const Sources &s) { return dimensionText(s.screen.pixels.width()); }},
        {QStringLiteral("Win32_VideoController/CurrentVerticalResolution"),
         [](const Sources &s) { return dimensionText(s.screen.pixels.height()); }},
    };
    return table;
}

// Splits its reading between two threads: the screen during construction, everything else from the
// first collect() on. It has no locking, so calls must come from one thread at a time.
class LinuxCollector : public HwInfoPlatform::Collector
{
public:
    QVariantMap collect(const HwInfo::Query &query) override
    {
        // Put off until now because the constructor runs on the GUI thread, which must not wait
        // for file reads. Later classes reuse the same snapshot.
        if (!m_sources)
            m_sources = std::make_unique<const Sources>(m_screen);
        const QHash<QString, Source> &table = sourceTable();
        QVariantMap properties;
        for (const QString &property : query.properties) {
            // An unknown pair yields an empty std::function, and calling that would throw, hence
            // the test before the call. The property is inserted either way, so the result has
            // every name that was asked for.
            const Source source = table.value(query.className + QLatin1Char('/') + property);
            properties.insert(property, source ? source(*m_sources) : QString());
        }
        return properties;
    }

private:
    // Initialized with the collector itself, which is what ties the screen reading to the thread
    // that calls makeCollector.
    const ScreenFacts m_screen{};
    // Null until the first collect().
    std::unique_ptr<const Sources> m_sources;
};

}  // namespace

// Call it on the GUI thread, since the constructor reads the screen.
std::unique_ptr<HwInfoPlatform::Collector> HwInfoPlatform::makeCollector()
{
    return std::make_unique<LinuxCollector>();
}

quint32 HwInfoPlatform::systemVolumeSerial()
{
    // The word "struct" is needed because a function of the same name hides the type.
    struct statfs root;
    if (statfs("/", &root) != 0)
        return 0;
    // The C library does not offer portable names for the parts of fsid_t, so its bytes are copied
    // out. The assertion stops the build where the size differs.
    int words[2];
    static_assert(sizeof(words) == sizeof(root.f_fsid), "fsid is two 32-bit words");
    std::memcpy(words, &root.f_fsid, sizeof(words));
    // Folds both halves into 32 bits so that each one affects the result: 0x12345678 and
    // 0x0000FFFF give 0x1234A987.
    return static_cast<quint32>(words[0]) ^ static_cast<quint32>(words[1]);
}
