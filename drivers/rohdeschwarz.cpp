/*
 * Drives the DSO through files on its own disk: a setup or screenshot is first written there by
 * the DSO and then read back as a block. Each query's answer passes through returningToLocal(),
 * which releases the DSO before the outcome reaches the caller. Sending a setup runs the other
 * way, as upload, recall and release in one command list. File queries run under a raised timeout,
 * while measurements keep the session's current one.
 */
#include "drivers/rohdeschwarz.h"

#include "drivers/vendorcontract.h"
#include "visa/binaryblock.h"
#include "visa/definiteblock.h"

#include <QDebug>

namespace {

constexpr int SetupTimeoutMs = 6000;
constexpr int ScreenTimeoutMs = 20000;

// Sent ahead of every command list that uses the folder, because the later commands name files
// inside it.
const QString MakeFolder = QStringLiteral("MMEM:MDIR 'C:\\halv'");
const QString GoToLocal = QStringLiteral("&GTL");

}  // namespace

RohdeSchwarz::RohdeSchwarz(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(TypeCode);
    setIcon(VendorContract::icon(TypeCode));
}

QByteArray RohdeSchwarz::setupUploadCommand(const QByteArray &setup)
{
    const QString size = QString::number(setup.size());
    // The block header is "#", the number of digits in the size, then the size: a setup of 1234
    // bytes gets "#41234", an empty one "#10". The setup is appended after toUtf8() so that its
    // bytes never pass through a text conversion.
    return QStringLiteral("MMEM:DATA 'C:\\halv\\velt_setup.dfl', #%1%2")
               .arg(size.size())
               .arg(size)
               .toUtf8() +
           setup;
}

bool RohdeSchwarz::measurementFromAnswer(const QByteArray &answer, double *value)
{
    bool ok = false;
    *value = VendorContract::toNumber(BinaryBlock::toText(answer), &ok);
    if (!ok)
        qDebug() << "No number in measurement answer" << BinaryBlock::toText(answer);
    return ok;
}

VisaDevice::DataCallback RohdeSchwarz::returningToLocal(DataCallback handler)
{
    // The handler hears of the answer once "&GTL" has been written: the
    // request its caller starts next would otherwise run beside it on the
    // same session, and the DSO drops a query's answer when "&GTL" arrives
    // before it is read.
    return [this, handler](bool success, const QByteArray &answer) {
        // The result of "&GTL" is ignored, so the handler gets the outcome of the query itself.
        // The answer is captured by value because the reference may be gone when this second
        // callback runs.
        sendCommand(GoToLocal, [handler, success, answer](bool) { handler(success, answer); });
    };
}

void RohdeSchwarz::privSendSetup(const QByteArray &setup, DoneCallback done)
{
    // The order matters: the file must be written before it is recalled, and local operation comes
    // last. A QVariantList lets the binary upload stay a QByteArray beside the text commands.
    sendCommandList(QVariantList{MakeFolder, setupUploadCommand(setup),
                                 QStringLiteral("MMEM:RCL 'C:\\halv\\velt_setup.dfl'"), GoToLocal},
                    std::move(done));
}

void RohdeSchwarz::privQuerySetup(DataCallback callback)
{
    VendorContract::queryWithTimeout(
        this, SetupTimeoutMs,
        {MakeFolder, QStringLiteral("MMEM:SAV 'C:\\halv\\velt_setup.dfl'"),
         QStringLiteral("MMEM:DATA? 'C:\\halv\\velt_setup.dfl'")},
        returningToLocal([callback](bool success, const QByteArray &answer) {
            // Completeness is checked while the block header is still there, since the header
            // holds the announced length that removeBlockHeader() cuts off.
            if (!success || !DefiniteBlock::arrivedWhole(answer)) {
                callback(false, QByteArray());
                return;
            }
            const QByteArray setup = VendorContract::removeBlockHeader(answer);
            qDebug() << "setup size: " << setup.size();
            callback(true, setup);
        }));
}

void RohdeSchwarz::privQueryScreenDump(ImageCallback callback)
{
    // "*WAI" keeps the DSO from starting the file read before the hard copy is finished. On the
    // answer, the timeout is restored first, then "&GTL" is sent, and only then is the header
    // removed and the image decoded.
    VendorContract::queryWithTimeout(
        this, ScreenTimeoutMs,
        {MakeFolder, QStringLiteral("SYST:DISP:UPD ON"), QStringLiteral("HCOPy:DESTination 'MMEM'"),
         QStringLiteral("HCOPy:DEVice:LANGuage PNG"),
         QStringLiteral("MMEMory:NAME 'C:\\halv\\velt.png'"), QStringLiteral("SYST:DISP:UPD ON"),
         QStringLiteral("HCOPy:DEVice:COLor ON"), QStringLiteral("HCOP:IMMediate"),
         QStringLiteral("*WAI"), QStringLiteral("MMEM:DATA? 'C:\\halv\\velt.png'")},
        returningToLocal(VendorContract::decodingScreenDump(
            std::move(callback), VendorContract::removeBlockHeader, "pic size: ")));
}

void RohdeSchwarz::privQueryMeasure(int channel, ValueCallback callback)
{
    queryCommand(QStringLiteral("MEASUREMENT%1:RESULT?").arg(channel),
                 returningToLocal([callback](bool success, const QByteArray &answer) {
                     double value = 0.0;
                     const bool ok = success && measurementFromAnswer(answer, &value);
                     callback(ok, value);
                 }));
}
