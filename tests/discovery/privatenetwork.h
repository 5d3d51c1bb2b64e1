#pragma once

#include <QNetworkInterface>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

// For tests that make LAN discovery broadcast: they run only inside the
// private networks that lan_namespace_test.sh builds.
namespace PrivateNetwork {

inline QString linkTarget(const char *path)
{
    char target[256];
    const ssize_t length = ::readlink(path, target, sizeof target);
    return length > 0 ? QString::fromLatin1(target, int(length)) : QString();
}

// Why broadcasting here would be unsafe, or an empty text when the test runs
// in the script's namespace and every interface but loopback is one the
// script created (TARVIK_TEST_OWN_INTERFACES).
inline QString refusal()
{
    const QStringList own =
        qEnvironmentVariable("TARVIK_TEST_OWN_INTERFACES").split(' ', Qt::SkipEmptyParts);
    if (own.isEmpty() || qEnvironmentVariable("TARVIK_TEST_LAN_NAMESPACE").isEmpty())
        return QStringLiteral(
            "LAN discovery broadcasts: run this test through "
            "lan_namespace_test.sh only");
    const QString hostNamespace = linkTarget("/proc/1/ns/net");
    if (!hostNamespace.isEmpty() && hostNamespace == linkTarget("/proc/self/ns/net"))
        return QStringLiteral(
            "refusing to broadcast: the test runs in the network namespace "
            "of process 1");
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsLoopBack) && !own.contains(interface.name()))
            return QStringLiteral(
                       "refusing to broadcast: interface %1 was not created by the "
                       "test")
                .arg(interface.name());
    }
    return QString();
}

// Runs the calling thread in the instruments' LAN namespace while it lives:
// sockets bound and processes started meanwhile belong to that namespace.
class InLan
{
public:
    InLan() : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        const int target =
            ::open(qgetenv("TARVIK_TEST_LAN_NAMESPACE").constData(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~InLan()
    {
        if (m_entered && ::setns(m_home, CLONE_NEWNET) != 0)
            qFatal("cannot return to the test's network namespace");
        if (m_home >= 0)
            ::close(m_home);
    }
    InLan(const InLan &) = delete;
    InLan &operator=(const InLan &) = delete;

    bool entered() const { return m_entered; }

private:
    int m_home;
    bool m_entered = false;
};

}  // namespace PrivateNetwork
