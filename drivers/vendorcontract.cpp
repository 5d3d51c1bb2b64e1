/*
 * Wraps the callbacks of the vendor drivers in layers, each of which handles one concern and then
 * calls the next. queryWithTimeout() raises the timeout and puts its restoring layer outermost, so
 * a driver's own handler runs with the default back in place. The inner layers check a setup or
 * decode a screenshot before the page's callback hears of it. No state is kept between requests;
 * what a layer needs is captured in its closure.
 */
#include "drivers/vendorcontract.h"

#include "visa/definiteblock.h"

#include <QDebug>
#include <QVariant>

namespace {

// Item icons of the vendor classes by type code.
const struct
{
    int type;
    const char *path;
} VendorIcons[] = {
    {1, ":/img/tektronix.png"},
    {2, ":/img/lecroy.png"},
    {3, ":/img/rohde.png"},
    {4, ":/img/agilent.png"},
};

// The smallest answer that block header removal touches.
constexpr int MinimumBlockSize = 4;

}  // namespace

void VendorContract::queryWithTimeout(VisaDevice *device, int timeoutMs,
                                      const QStringList &commands, VisaDevice::DataCallback handler)
{
    device->changeTimeout(timeoutMs);
    device->queryCommandList(QVariant(commands), restoringTimeout(device, std::move(handler)));
}

VisaDevice::DataCallback VendorContract::restoringTimeout(VisaDevice *device,
                                                          VisaDevice::DataCallback handler)
{
    return [device, handler](bool success, const QByteArray &answer) {
        // Restored before the handler runs, because the handler may start a request that raises
        // the timeout again, and a later reset would undo that.
        device->changeTimeout(DefaultTimeoutMs);
        handler(success, answer);
    };
}

VisaDevice::DataCallback VendorContract::forwardingSetup(VisaDevice::DataCallback callback)
{
    return [callback](bool success, const QByteArray &answer) {
        const bool whole = success && DefiniteBlock::arrivedWhole(answer);
        callback(whole, whole ? answer : QByteArray());
    };
}

VisaDevice::DataCallback VendorContract::decodingScreenDump(VisaDevice::ImageCallback callback,
                                                            Preparation prepare,
                                                            const char *sizeMessage)
{
    return [callback, prepare, sizeMessage](bool success, const QByteArray &answer) {
        if (!success) {
            callback(false, QImage());
            return;
        }
        callback(true, decodeImage(prepare ? prepare(answer) : answer, sizeMessage));
    };
}

QImage VendorContract::decodeImage(const QByteArray &bytes, const char *sizeMessage)
{
    qDebug() << sizeMessage << bytes.size();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        qWarning() << "image is null";
    return image;
}

QByteArray VendorContract::removeBlockHeader(const QByteArray &answer)
{
    if (answer.size() < MinimumBlockSize)
        return answer;
    // For "#41234" followed by data the digit is 4, so 6 bytes go: "#", the digit and the four
    // size digits. The size check above makes index 1 valid, and mid() returns an empty array when
    // the header would reach past the end.
    const char digit = answer.at(1);
    const int digits = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    return answer.mid(digits + 2);
}

double VendorContract::toNumber(const QString &text, bool *ok)
{
    // QString::toDouble() reads the C locale whatever the default is.
    bool converted = false;
    const double number = text.toDouble(&converted);
    if (ok)
        *ok = converted;
    return converted ? number : 0.0;
}

QIcon VendorContract::icon(int type)
{
    for (const auto &entry : VendorIcons) {
        if (entry.type == type)
            return QIcon(QLatin1String(entry.path));
    }
    return QIcon();
}
