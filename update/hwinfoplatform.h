#pragma once

#include "update/hwinfo.h"

#include <QVariantMap>
#include <QVector>

// The platform side of HwInfo: one implementation per operating system
// (WMI on Windows, sysfs/procfs and friends elsewhere).
namespace HwInfoPlatform {

// Class name -> (property name -> value text) for every pair asked. Every
// class and property is there, its value empty when the platform cannot tell
// (also when its information service is unavailable).
QVariantMap collect(const QVector<HwInfo::Query> &queries);

// A stable 32-bit number of the system volume (drive C: on Windows, the root
// file system elsewhere); 0 when it cannot be read.
quint32 systemVolumeSerial();

}  // namespace HwInfoPlatform
