/*
 * Supplies the screenshot for the Tektronix models served here; setup and measurements come from
 * the base class.
 */
#include "drivers/tek3000.h"

#include "drivers/vendorcontract.h"

namespace {

constexpr int HardCopyTimeoutMs = 7000;

}  // namespace

Tek3000::Tek3000(const QString &resource, QObject *parent) : Tektronix(resource, parent) {}

void Tek3000::privQueryScreenDump(ImageCallback callback)
{
    // The port, format and palette are set before the start command, whose output is read as the
    // answer and decoded without header removal.
    VendorContract::queryWithTimeout(
        this, HardCopyTimeoutMs,
        {QStringLiteral("HARDCopy:PORT GPIb"), QStringLiteral("HARDCopy:FORMat BMPColor"),
         QStringLiteral("HARDCopy:PALEtte NORMal"), QStringLiteral("HARDCopy:INKSaver ON"),
         QStringLiteral("HARDCopy STARt")},
        VendorContract::decodingScreenDump(std::move(callback)));
}
