#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// What the update server learns about this PC: a fixed table of hardware and
// system properties, keyed by WMI class and property names on every platform,
// collected once by the first call of instance(), and a machine ID derived
// from some of them. Read-only after construction; created and used on the
// GUI thread.
class HwInfo : public QObject
{
    Q_OBJECT

public:
    struct Query
    {
        QString className;
        QStringList properties;
    };

    static HwInfo *instance();

    // Class name -> (property name -> value text); empty texts where the
    // platform has no value.
    QVariantMap systemInfo() const;

    // 40 lower-case hexadecimal digits, the same on every call on this PC.
    QString machineId() const;

    // The (class, properties) pairs collected, in the order they are asked.
    static const QVector<Query> &queries();

    // The machine ID made from a system-information map and the serial number
    // of the system volume.
    static QString composeMachineId(const QVariantMap &systemInfo, quint32 volumeSerial);

private:
    HwInfo();

    QVariantMap m_systemInfo;
};
