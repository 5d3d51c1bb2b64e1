#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

namespace HwInfoPlatform {
class Collector;
}

// What the update server learns about this PC: a fixed table of hardware and
// system properties, keyed by WMI class and property names on every platform,
// and a machine ID derived from some of them.
//
// The table is collected once, on a worker thread of its own, because the
// platform's information service may take minutes to answer (WMI on a busy
// or broken PC) and nothing may wait for it on the GUI thread. Until the
// collection ends, and for whatever it has not delivered by its deadline,
// the values are empty; every class and property is always there. The
// object lives on the GUI thread and is used there only.
class HwInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool collected READ isCollected NOTIFY collectedChanged)

public:
    struct Query
    {
        QString className;
        QStringList properties;
    };

    // How long the collection may take: past it, the update check goes out
    // with what there is.
    static constexpr int CollectionDeadlineMs = 10000;

    // The process-wide table; the first call starts collecting it with the
    // platform's collector.
    static HwInfo *instance();
    // Makes the first instance() collect with this collector instead of the
    // platform's; for tests that need an information service that does not
    // answer. No effect once instance() was called.
    static void collectFirstInstanceWith(std::unique_ptr<HwInfoPlatform::Collector> collector);

    // Starts collecting with the collector; the collection ends when the
    // collector has answered for every class or when the deadline passes,
    // whichever comes first.
    explicit HwInfo(std::unique_ptr<HwInfoPlatform::Collector> collector,
                    int deadlineMs = CollectionDeadlineMs);
    ~HwInfo() override;

    // True once the collection has ended, by its collector or its deadline.
    bool isCollected() const;
    // Calls the function once the collection has ended: at once when it has,
    // else when collectedChanged is signalled, unless the context is gone.
    void whenCollected(QObject *context, std::function<void()> function);

    // Class name -> (property name -> value text); empty texts where the
    // platform has no value or has not answered (yet).
    QVariantMap systemInfo() const;

    // 40 lower-case hexadecimal digits, the same on every call on this PC
    // once the collection has ended.
    QString machineId() const;

    // The (class, properties) pairs collected, in the order they are asked.
    static const QVector<Query> &queries();

    // The machine ID made from a system-information map and the serial number
    // of the system volume.
    static QString composeMachineId(const QVariantMap &systemInfo, quint32 volumeSerial);

signals:
    void collectedChanged();

private:
    struct Delivery;

    void classCollected(const QString &className, const QVariantMap &properties);
    void endCollection();
    void deadlinePassed();

    QVariantMap m_systemInfo;
    QStringList m_classesMissing;
    bool m_collected = false;
    QTimer m_deadline;
    // Shared with the worker, which may outlive this object while the
    // platform's service keeps it waiting.
    std::shared_ptr<Delivery> m_delivery;
};
