#include "drivers/lecroy.h"

#include "drivers/vendorcontract.h"
#include "visa/binaryblock.h"

#include <QDebug>

namespace {

constexpr int MeasureTimeoutMs = 10000;
constexpr int ScreenTimeoutMs = 20000;
// The answer's header, the value with its unit, the value's state.
constexpr int ValueAnswerParts = 3;

const QLatin1String PanelHeader("PNSU");
const QLatin1String ValueHeader("PAVA");

}  // namespace

Lecroy::Lecroy(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(TypeCode);
    setIcon(VendorContract::icon(TypeCode));
}

bool Lecroy::setupFromPanel(const QByteArray &answer, QByteArray *setup)
{
    // The lines stay bytes: the panel's labels and strings are in the DSO's
    // own code page, and only the same bytes restore them.
    QByteArray panel = BinaryBlock::textBytes(answer);
    setup->clear();
    if (!panel.startsWith(PanelHeader.data()))
        return false;
    for (const QByteArray &line : panel.replace('\r', '\n').split('\n')) {
        if (!line.isEmpty() && !line.startsWith(PanelHeader.data()) && !line.startsWith('\''))
            *setup += line + '\n';
    }
    return true;
}

QByteArray Lecroy::setupCommand(const QByteArray &setup)
{
    // A setup line may hold an apostrophe (in a label, or a comment after a
    // setting), which would otherwise end the argument there.
    return "VBS '" + QByteArray(setup).replace('\'', "''") + '\'';
}

bool Lecroy::measurementFromAnswer(const QByteArray &answer, double *value)
{
    const QString text = BinaryBlock::toText(answer);
    *value = 0.0;
    if (!text.contains(ValueHeader))
        return false;
    const QStringList parts = text.split(QLatin1Char(','));
    // Without its three parts the answer holds no value to read, not a 0.
    if (parts.size() < ValueAnswerParts) {
        qDebug() << "No value in measurement answer" << text;
        return false;
    }
    bool ok = false;
    *value = VendorContract::toNumber(parts.at(1).section(QLatin1Char(' '), 0, 0), &ok);
    if (!ok)
        qDebug() << "No number in measurement answer" << text;
    return ok;
}

void Lecroy::privSendSetup(const QByteArray &setup, DoneCallback done)
{
    sendCommand(setupCommand(BinaryBlock::textBytes(setup)), std::move(done));
}

void Lecroy::privQuerySetup(DataCallback callback)
{
    queryCommand(QStringLiteral("PNSU?"), [callback](bool success, const QByteArray &answer) {
        QByteArray setup;
        const bool ok = success && setupFromPanel(answer, &setup);
        callback(ok, setup);
    });
}

void Lecroy::privQueryScreenDump(ImageCallback callback)
{
    VendorContract::queryWithTimeout(
        this, ScreenTimeoutMs,
        {QStringLiteral("HARDCOPY_SETUP "
                        "DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,FULLSCREEN"),
         QStringLiteral("SCREEN_DUMP")},
        VendorContract::decodingScreenDump(std::move(callback)));
}

void Lecroy::privQueryMeasure(int channel, ValueCallback callback)
{
    VendorContract::queryWithTimeout(
        this, MeasureTimeoutMs, {QStringLiteral("PAVA? CUST%1").arg(channel)},
        [callback](bool success, const QByteArray &answer) {
            double value = 0.0;
            const bool ok = success && measurementFromAnswer(answer, &value);
            callback(ok, value);
        });
}
