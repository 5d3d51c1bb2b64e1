/*
 * Answers the setup, screenshot and measurement requests of a VisaDevice with SCPI queries. Setup
 * and screenshot run under time limits of their own through VendorContract, which also wraps their
 * callbacks; a measurement sends a command list and picks one channel's value out of the
 * comma-separated answer.
 */
#include "drivers/agilent.h"

#include "drivers/vendorcontract.h"
#include "visa/binaryblock.h"

#include <QDebug>

namespace {

constexpr int LearnTimeoutMs = 6000;
constexpr int ScreenTimeoutMs = 10000;

}  // namespace

Agilent::Agilent(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(TypeCode);
    setIcon(VendorContract::icon(TypeCode));
}

void Agilent::privQuerySetup(DataCallback callback)
{
    VendorContract::queryWithTimeout(this, LearnTimeoutMs, {QStringLiteral("*LRN?")},
                                     VendorContract::forwardingSetup(std::move(callback)));
}

void Agilent::privQueryScreenDump(ImageCallback callback)
{
    VendorContract::queryWithTimeout(
        this, ScreenTimeoutMs, {QStringLiteral(":DISPlay:DATA? PNG")},
        VendorContract::decodingScreenDump(std::move(callback), screenshotFromAnswer));
}

void Agilent::privQueryMeasure(int channel, ValueCallback callback)
{
    queryCommandList(QVariant(QStringList{QStringLiteral(":MEASure:STATistics ON"),
                                          QStringLiteral(":MEASure:SENDvalid ON"),
                                          QStringLiteral(":MEASure:RESults?")}),
                     [channel, callback](bool success, const QByteArray &answer) {
                         double value = 0.0;
                         const bool ok = success && measurementFromList(answer, channel, &value);
                         callback(ok, value);
                     });
}

// Parts that are not numbers count as names, and the part after the name numbered channel, from 1,
// is the reading. In "A,1.5,B,2.5" with channel 2, names is 1 after A and 2 after B, so 2.5 is the
// result. Each part tried overwrites *value, which therefore counts only when true is returned.
bool Agilent::measurementFromList(const QByteArray &answer, int channel, double *value)
{
    const QStringList parts = BinaryBlock::toText(answer).split(QLatin1Char(','));
    int names = 0;
    *value = 0.0;
    for (const QString &part : parts) {
        bool number = false;
        *value = VendorContract::toNumber(part, &number);
        // Compared before the count goes up, so that a name is never taken for its own reading.
        if (names == channel) {
            // A name right after the channel's name is no reading of 0.
            if (!number)
                qDebug() << "No value after the name of channel" << channel << "in" << parts;
            return number;
        }
        if (!number)
            ++names;
    }
    qDebug() << "No measurement of channel" << channel << "in" << parts;
    return false;
}

QByteArray Agilent::screenshotFromAnswer(const QByteArray &answer)
{
    // Only an answer that begins with '#' has a block header to remove; any other is passed on
    // whole.
    return answer.startsWith('#') ? VendorContract::removeBlockHeader(answer) : answer;
}
