#pragma once

#include <QString>
#include <QVector>

// Shared by the programs that broadcast on the virtual LAN of
// scripts/virtual-lan.sh.

// Why discovery must not broadcast here, or an empty string: refuses the
// network namespace of process 1 and any interface that is neither loopback
// nor named in TARVIK_LAN_OWN_INTERFACES.
QString broadcastRefusal();

// "median ms (min to max)" of durations in milliseconds; "none" when empty.
QString medianWithSpread(QVector<qint64> milliseconds);
