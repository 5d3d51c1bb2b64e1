#pragma once

#include "update/hwinfoplatform.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <memory>

// A hardware collector that answers the first classes at once, each property
// with "<class>.<property>", and then waits at its gate, as a WMI that stops
// answering does, until the test opens it. Tells when the worker is done
// with it (its destructor runs on the worker, after its last answer).
class FakeHwCollector : public HwInfoPlatform::Collector
{
public:
    struct Control
    {
        QSemaphore gate;
        QSemaphore destroyed;
        void open() { gate.release(1000); }
    };

    FakeHwCollector(int classesAnswered, std::shared_ptr<Control> control)
        : m_classesAnswered(classesAnswered), m_control(std::move(control))
    {
    }
    ~FakeHwCollector() override { m_control->destroyed.release(); }

    static QString valueOf(const QString &className, const QString &property)
    {
        return className + QLatin1Char('.') + property;
    }

    QVariantMap collect(const HwInfo::Query &query) override
    {
        if (m_asked++ >= m_classesAnswered)
            m_control->gate.acquire();
        QVariantMap properties;
        for (const QString &property : query.properties)
            properties.insert(property, valueOf(query.className, property));
        return properties;
    }

private:
    const int m_classesAnswered;
    int m_asked = 0;
    std::shared_ptr<Control> m_control;
};

// Waits until the process-wide table is collected, for tests that compare
// what was sent with it.
inline bool waitUntilHardwareCollected()
{
    HwInfo *hwInfo = HwInfo::instance();
    QSignalSpy collected(hwInfo, &HwInfo::collectedChanged);
    return hwInfo->isCollected() || collected.wait(HwInfo::CollectionDeadlineMs * 3);
}
