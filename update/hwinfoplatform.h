#pragma once

#include "update/hwinfo.h"

#include <QVariantMap>

#include <memory>

// The platform side of HwInfo: one implementation per operating system
// (WMI on Windows, sysfs/procfs and friends elsewhere).
namespace HwInfoPlatform {

// Asks the platform for one class at a time. Made on the GUI thread, the
// only one that may read what the window system knows; then used, and
// destroyed, on one worker thread, where a call may block for as long as the
// platform's service takes.
class Collector
{
public:
    virtual ~Collector() = default;

    // Property name -> value text for every property of the query; a value
    // is empty when the platform cannot tell (also when its information
    // service is unavailable).
    virtual QVariantMap collect(const HwInfo::Query &query) = 0;
};

std::unique_ptr<Collector> makeCollector();

// A stable 32-bit number of the system volume (drive C: on Windows, the root
// file system elsewhere); 0 when it cannot be read.
quint32 systemVolumeSerial();

}  // namespace HwInfoPlatform
