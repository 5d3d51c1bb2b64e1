/*
 * Decides from namespace links and interface names whether a broadcast may go out, and turns a
 * list of durations into one line of text. The two functions share no state.
 */
#include "tests/virtuallan/lanprobesupport.h"

#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>

QString broadcastRefusal()
{
#ifndef Q_OS_WIN
    // A Windows program under Wine sees no namespaces; there the interfaces
    // alone tell, which Wine names after the Linux ones.
    const QString self = QFileInfo("/proc/self/ns/net").symLinkTarget();
    const QString init = QFileInfo("/proc/1/ns/net").symLinkTarget();
    // An own link that cannot be read refuses too, since nothing then shows a separate namespace.
    if (self.isEmpty() || self == init)
        return QStringLiteral("this is the network namespace of process 1");
#endif
    // Unset or blank gives an empty list, so any interface but loopback refuses.
    const QStringList own =
        qEnvironmentVariable("TARVIK_LAN_OWN_INTERFACES").split(' ', Qt::SkipEmptyParts);
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsLoopBack) &&
            !own.contains(interface.name()) && !own.contains(interface.humanReadableName()))
            return QStringLiteral("interface %1 is not one of the virtual LAN's")
                .arg(interface.humanReadableName());
    }
    return QString();
}

QString medianWithSpread(QVector<qint64> milliseconds)
{
    if (milliseconds.isEmpty())
        return QStringLiteral("none");
    std::sort(milliseconds.begin(), milliseconds.end());
    // An even count takes the upper middle: 10, 20, 30, 40 gives index 2, so 30.
    return QStringLiteral("%1 ms (%2 to %3)")
        .arg(milliseconds.at(milliseconds.size() / 2))
        .arg(milliseconds.first())
        .arg(milliseconds.last());
}
