// DNS-SD replies as the fake DNS-SD library plays them to a browser and a
// resolver: browse replies that add and remove services, resolve replies,
// address records of any type and length, errors and dropped connections,
// in any order. The browser's list never holds a service twice, every
// resolved address is one IPv4 address, and once both objects are gone no
// DNS-SD operation is left running.

#include "discovery/bonjourservicebrowser.h"
#include "discovery/bonjourserviceresolver.h"
#include "fuzz/fuzzsupport.h"
#include "tests/discovery/fakednssdcontrol.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString Type = QStringLiteral("_lxi._tcp");

// Lets the objects read what the fake has queued, and run what they queued.
void deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

DNSServiceErrorType errorCode(FuzzedDataProvider &input)
{
    return input.ConsumeBool() ? kDNSServiceErr_NoError : input.ConsumeIntegral<std::int32_t>();
}

QString text(FuzzedDataProvider &input)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeDnsSd fake(QStringLiteral(FAKEDNSSD_FULL));
    {
        BonjourServiceBrowser browser(nullptr, fake.library());
        BonjourServiceResolver resolver(nullptr, fake.library());
        QObject::connect(&browser, &BonjourServiceBrowser::currentBonjourRecordsChanged,
                         [](const QList<BonjourRecord> &records) {
                             for (int i = 0; i < records.size(); ++i)
                                 require(records.indexOf(records.at(i)) == i);
                         });
        QObject::connect(
            &resolver, &BonjourServiceResolver::bonjourRecordResolved,
            [](const QHostInfo &host, int port) {
                require(host.addresses().size() == 1 &&
                        host.addresses().first().protocol() == QAbstractSocket::IPv4Protocol &&
                        port >= 0 && port <= 0xFFFF);
            });
        browser.browse(Type);
        QString service = QStringLiteral("Scope");
        QString host = QStringLiteral("scope.local.");
        resolver.resolve({service, QStringLiteral("_lxi._tcp."), QStringLiteral("local.")});

        for (int step = 0; step < 24 && input.remaining_bytes() > 0; ++step) {
            switch (input.ConsumeIntegralInRange(0, 5)) {
                case 0: {
                    const DNSServiceFlags flags = input.ConsumeIntegral<std::uint8_t>();
                    const QString name = text(input);
                    fake.browseReply(flags, name, text(input), errorCode(input));
                    break;
                }
                case 1: {
                    const DNSServiceErrorType error = errorCode(input);
                    host = text(input);
                    fake.resolveReply(service, host, input.ConsumeIntegral<std::uint16_t>(), error);
                    break;
                }
                case 2: {
                    const DNSServiceErrorType error = errorCode(input);
                    const std::uint16_t type = input.ConsumeBool()
                                                   ? kDNSServiceType_A
                                                   : input.ConsumeIntegral<std::uint16_t>();
                    const std::string record = input.ConsumeRandomLengthString(20);
                    fake.queryReply(host, type, QByteArray(record.data(), int(record.size())),
                                    error);
                    break;
                }
                case 3:
                    fake.dropConnection(
                        input.ConsumeBool() ? Type : (input.ConsumeBool() ? service : host));
                    break;
                case 4:
                    service = text(input);
                    resolver.resolve(
                        {service, QStringLiteral("_lxi._tcp."), QStringLiteral("local.")});
                    break;
                default:
                    fake.setResult(input.ConsumeBool() ? kDNSServiceErr_NoError
                                                       : kDNSServiceErr_Unknown);
                    break;
            }
            deliver();
        }
        fake.setResult(kDNSServiceErr_NoError);
    }
    deliver();
    require(fake.liveOperations() == 0);
    return 0;
}
