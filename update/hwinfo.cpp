#include "update/hwinfo.h"

#include "update/hwinfoplatform.h"

#include <QCryptographicHash>
#include <QStringList>

HwInfo::HwInfo() : m_systemInfo(HwInfoPlatform::collect(queries())) {}

HwInfo *HwInfo::instance()
{
    static HwInfo hwInfo;
    return &hwInfo;
}

QVariantMap HwInfo::systemInfo() const
{
    return m_systemInfo;
}

QString HwInfo::machineId() const
{
    return composeMachineId(m_systemInfo, HwInfoPlatform::systemVolumeSerial());
}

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
    const QByteArray text = parts.join(QLatin1Char('-')).toLocal8Bit();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}
