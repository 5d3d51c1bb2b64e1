// The update feed and the version order: any feed gives one of the three
// outcomes, and comparing versions is reflexive and antisymmetric. (It is not
// transitive across number and text parts, "9" < "10" < "5a" < "9", which
// the single comparison of a check does not need.)

#include "fuzz/fuzzsupport.h"
#include "update/halvupdaterversion.h"

#include <QXmlStreamReader>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString a = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QString b = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const std::string feed = input.ConsumeRemainingBytesAsString();

    require(HalvUpdaterVersion::compare(a, a) == 0);
    const int order = HalvUpdaterVersion::compare(a, b);
    require(order >= -1 && order <= 1 && HalvUpdaterVersion::compare(b, a) == -order);

    QXmlStreamReader xml(QByteArray(feed.data(), int(feed.size())));
    HalvUpdaterVersion offered;
    const auto entry =
        HalvUpdaterVersion::findInFeed(xml, QStringLiteral("TARVIK"), QString(), offered);
    if (entry == HalvUpdaterVersion::FeedEntry::Found)
        HalvUpdaterVersion::compare(offered.version, QStringLiteral("1.14"));
    return 0;
}
