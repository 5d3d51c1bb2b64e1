#pragma once

#include "visa/visadevice.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// What every built-in vendor driver does the same way: the request with a
// raised timeout, the handlers that turn the answer of a query request into
// the page's callback, block header removal, number conversion and the item
// icon.
//
// The handlers returned here run on the GUI thread as the completion callback
// of VisaDevice::queryCommand or queryCommandList and answer their callback
// exactly once. device must outlive the request (as for every request).
class VendorContract
{
public:
    // The session timeout that every handler of an operation that raised it
    // sets back as its first step, whether the request succeeded or not.
    static constexpr int DefaultTimeoutMs = 2000;

    // Turns answer bytes into the bytes to decode (e.g. removes a block header).
    using Preparation = std::function<QByteArray(const QByteArray &)>;

    // Sets device's timeout to timeoutMs, writes commands and reads one
    // answer; handler receives the outcome after the timeout is back at
    // DefaultTimeoutMs.
    static void queryWithTimeout(VisaDevice *device, int timeoutMs, const QStringList &commands,
                                 VisaDevice::DataCallback handler);

    // Setup forwarding: (true, the answer bytes unchanged) on success and
    // (false, empty) on failure, or when the answer is a block that ended
    // early (DefiniteBlock::arrivedWhole).
    static VisaDevice::DataCallback forwardingSetup(VisaDevice::DataCallback callback);

    // Screen-dump handling: on success the answer, passed through prepare when
    // one is given, decoded by decodeImage and handed on as (true, image) even
    // when the image is null; on failure (false, null image).
    static VisaDevice::DataCallback decodingScreenDump(
        VisaDevice::ImageCallback callback, Preparation prepare = {},
        const char *sizeMessage = "received picture data: ");

    // IEEE 488.2 definite-length block header removal: an answer of at least
    // 4 bytes loses n + 2 bytes, n being the digit at index 1 (a non-digit
    // counts as 0). The first byte is not checked; shorter answers stay as
    // they are, and so does whatever follows the data (a line end).
    static QByteArray removeBlockHeader(const QByteArray &answer);

    // Converts text to a number in the C locale, the DSOs' syntax (leading
    // and trailing white space allowed); ok tells whether it was one. 0 when
    // it was not. The process-wide default locale, which the GUI thread reads,
    // stays as it is.
    static double toNumber(const QString &text, bool *ok = nullptr);

    // The icon of the device item of the vendor class with type code type
    // (1 Tektronix, 2 LeCroy, 3 Rohde & Schwarz, 4 Agilent); a null icon for
    // any other code.
    static QIcon icon(int type);

private:
    // A handler that sets device's timeout back to DefaultTimeoutMs and then
    // hands the outcome to handler unchanged.
    static VisaDevice::DataCallback restoringTimeout(VisaDevice *device,
                                                     VisaDevice::DataCallback handler);

    // Logs sizeMessage with the number of bytes, decodes an image whose format
    // is recognised from the content and logs the warning "image is null"
    // when that fails.
    static QImage decodeImage(const QByteArray &bytes, const char *sizeMessage);
};
