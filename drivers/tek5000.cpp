/*
 * Supplies the screenshot through a file on the DSO; setup and measurements come from the base
 * class.
 */
#include "drivers/tek5000.h"

#include "drivers/vendorcontract.h"

namespace {

constexpr int ExportTimeoutMs = 20000;

}  // namespace

Tek5000::Tek5000(const QString &resource, QObject *parent) : Tektronix(resource, parent) {}

void Tek5000::privQueryScreenDump(ImageCallback callback)
{
    // "*WAI" holds back the print until the export has finished, so the file is complete when its
    // bytes are sent as the answer.
    VendorContract::queryWithTimeout(
        this, ExportTimeoutMs,
        {QStringLiteral("EXPort:FILEName 'c:/velt.png'"), QStringLiteral("EXPort:FORMat PNG"),
         QStringLiteral("EXPort:PALEtte COLOr"), QStringLiteral("EXPort:VIEW FULLSCREEN"),
         QStringLiteral("EXPort:IMAGe ENHANcedwfm"), QStringLiteral("EXPort STArt"),
         QStringLiteral("*WAI"), QStringLiteral("FILESystem:PRINT 'c:/velt.png', GPIb")},
        VendorContract::decodingScreenDump(std::move(callback)));
}
