/*
 * Implements what the Tektronix series classes share, the setup query and the measurement query,
 * and leaves the screenshot to them. The setup runs under a raised timeout and is passed on as
 * received once it proves complete. A measurement is a single query whose answer is parsed by
 * measurementFromAnswer(), with or without a header.
 */
#include "drivers/tektronix.h"

#include "drivers/vendorcontract.h"
#include "visa/binaryblock.h"

#include <QDebug>

namespace {

constexpr int LearnTimeoutMs = 10000;
// An answer with its header: the header, one space, the value.
constexpr int HeaderFormParts = 2;

}  // namespace

Tektronix::Tektronix(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(TypeCode);
    setIcon(VendorContract::icon(TypeCode));
}

void Tektronix::privQuerySetup(DataCallback callback)
{
    // "VERBOSE ON" has to precede "*LRN?" because it shapes the headers in that answer, which is
    // later sent back as commands.
    VendorContract::queryWithTimeout(this, LearnTimeoutMs,
                                     {QStringLiteral("VERBOSE ON"), QStringLiteral("*LRN?")},
                                     VendorContract::forwardingSetup(std::move(callback)));
}

void Tektronix::privQueryMeasure(int channel, ValueCallback callback)
{
    queryCommand(QStringLiteral("MEASUREMENT:MEAS%1:VALUE?").arg(channel),
                 [callback](bool success, const QByteArray &answer) {
                     if (!success) {
                         qDebug() << "Wrong answer";
                         callback(false, 0.0);
                         return;
                     }
                     double value = 0.0;
                     const bool ok = measurementFromAnswer(answer, &value);
                     callback(ok, value);
                 });
}

bool Tektronix::measurementFromAnswer(const QByteArray &answer, double *value)
{
    const QString text = BinaryBlock::toText(answer);
    // "MEASUREMENT:MEAS1:VALUE 1.25E-3" splits into two parts and the second is read; "1.25E-3" is
    // one part, so the whole text is read.
    const QStringList parts = text.split(QLatin1Char(' '));
    bool ok = false;
    // A header form whose value is no number fails too, rather than reading 0.
    const QString number = parts.size() == HeaderFormParts ? parts.at(1) : text;
    *value = VendorContract::toNumber(number.trimmed(), &ok);
    if (!ok)
        qDebug() << "Wrong answer";
    return ok;
}
