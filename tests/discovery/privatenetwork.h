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

// Runs the calling thread in another network namespace while it lives:
// sockets bound and processes started meanwhile belong to that namespace.
class InNetworkNamespace
{
public:
    struct Empty
    {
    };

    // The namespace that path (a /proc/PID/ns/net link) stands for.
    explicit InNetworkNamespace(const QByteArray &path)
        : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        const int target = path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    // A new namespace of the thread's own, with no interface but a loopback
    // that is down.
    explicit InNetworkNamespace(Empty)
        : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        m_entered = m_home >= 0 && ::unshare(CLONE_NEWNET) == 0;
    }
    ~InNetworkNamespace()
    {
        if (m_entered && ::setns(m_home, CLONE_NEWNET) != 0)
            qFatal("cannot return to the test's network namespace");
        if (m_home >= 0)
            ::close(m_home);
    }
    InNetworkNamespace(const InNetworkNamespace &) = delete;
    InNetworkNamespace &operator=(const InNetworkNamespace &) = delete;

    bool entered() const { return m_entered; }

private:
    int m_home;
    bool m_entered = false;
};

// The instruments' LAN that the script made.
class InLan : public InNetworkNamespace
{
public:
    InLan() : InNetworkNamespace(qgetenv("TARVIK_TEST_LAN_NAMESPACE")) {}
};

}  // namespace PrivateNetwork
