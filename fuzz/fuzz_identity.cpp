// The identity read from an "*IDN?" answer: any bytes give either no
// identity or at least four fields, none of which holds the comma that
// separates them.

#include "fuzz/fuzzsupport.h"
#include "visa/visadevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList fields =
        VisaDevice::identityFields(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (fields.isEmpty())
        return 0;
    require(fields.size() >= 4);
    for (const QString &field : fields)
        require(!field.contains(QLatin1Char(',')));
    return 0;
}
