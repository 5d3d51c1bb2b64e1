#pragma once

#include "discovery/dnssdlibrary.h"

#include <QLibrary>
#include <QString>

// The test's side of the fake DNS-SD library: a binding loaded over it, in
// serving mode while this object lives, and the scripting functions that
// play the DNS-SD service's replies (see fakednssd.cpp).
class FakeDnsSd
{
public:
    explicit FakeDnsSd(const QString &libraryPath) : m_path(libraryPath), m_library(libraryPath)
    {
        m_library.load();
        function<void (*)(std::intptr_t)>("fakeDnsSdSetResult")(0);
        function<void (*)(int)>("fakeDnsSdWithoutSocket")(0);
        function<void (*)(int)>("fakeDnsSdServe")(1);
    }
    ~FakeDnsSd()
    {
        function<void (*)(int)>("fakeDnsSdServe")(0);
        setResult(0);
    }
    FakeDnsSd(const FakeDnsSd &) = delete;
    FakeDnsSd &operator=(const FakeDnsSd &) = delete;

    DnsSdLibrary *library() { return &m_library; }

    // What the next browse, resolve or query answers; 0 starts it.
    void setResult(DNSServiceErrorType result)
    {
        function<void (*)(std::intptr_t)>("fakeDnsSdSetResult")(result);
    }
    void setWithoutSocket(bool on) { function<void (*)(int)>("fakeDnsSdWithoutSocket")(on); }
    // The call that started the newest live operation about subject.
    QString startCall(const QString &subject)
    {
        return QString::fromUtf8(function<const char *(*)(const char *)>("fakeDnsSdStartCall")(
            subject.toUtf8().constData()));
    }
    // Live operations about a browsed type, service name or host; all for null.
    int liveOperations(const char *subject = nullptr)
    {
        return function<int (*)(const char *)>("fakeDnsSdLiveOperations")(subject);
    }

    // True while the fake runs a reply callback.
    bool insideCallback() { return function<int (*)()>("fakeDnsSdInsideCallback")(); }

    bool browseReply(DNSServiceFlags flags, const QString &serviceName,
                     const QString &domain = QStringLiteral("local."),
                     DNSServiceErrorType errorCode = kDNSServiceErr_NoError)
    {
        using Fn = int (*)(const char *, DNSServiceFlags, DNSServiceErrorType, const char *,
                           const char *, const char *);
        return function<Fn>("fakeDnsSdBrowseReply")("_lxi._tcp", flags, errorCode,
                                                    serviceName.toUtf8().constData(), "_lxi._tcp.",
                                                    domain.toUtf8().constData());
    }
    bool resolveReply(const QString &serviceName, const QString &hostTarget, quint16 port,
                      DNSServiceErrorType errorCode = kDNSServiceErr_NoError)
    {
        using Fn = int (*)(const char *, DNSServiceErrorType, const char *, std::uint16_t);
        return function<Fn>("fakeDnsSdResolveReply")(serviceName.toUtf8().constData(), errorCode,
                                                     hostTarget.toUtf8().constData(), port);
    }
    bool queryReply(const QString &hostTarget, std::uint16_t rrtype, const QByteArray &data,
                    DNSServiceErrorType errorCode = kDNSServiceErr_NoError)
    {
        using Fn =
            int (*)(const char *, DNSServiceErrorType, std::uint16_t, std::uint16_t, const void *);
        return function<Fn>("fakeDnsSdQueryReply")(hostTarget.toUtf8().constData(), errorCode,
                                                   rrtype, std::uint16_t(data.size()),
                                                   data.constData());
    }
    bool dropConnection(const QString &subject)
    {
        return function<int (*)(const char *)>("fakeDnsSdDropConnection")(
            subject.toUtf8().constData());
    }

private:
    template <typename Fn>
    Fn function(const char *name)
    {
        return reinterpret_cast<Fn>(QLibrary::resolve(m_path, name));
    }

    QString m_path;
    DnsSdLibrary m_library;
};
