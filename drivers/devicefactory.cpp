/*
 * Picks the driver class for a DSO by scanning a table that pairs each type code with a function
 * that builds the device. Those functions share one signature, so the lookup needs no knowledge of
 * the classes behind it. Only type 1 looks at the model name, which decides between the two
 * Tektronix classes. A code that is not in the table ends in the plain base class, so construct()
 * always returns a device.
 */
#include "drivers/devicefactory.h"

#include "drivers/agilent.h"
#include "drivers/lecroy.h"
#include "drivers/rohdeschwarz.h"
#include "drivers/tek3000.h"
#include "drivers/tek5000.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

namespace {

using Constructor = VisaDevice *(*)(const QString &resource, const QString &model);

// Fits a driver that needs only the resource to the Constructor signature; the model is dropped
// here.
template <typename Driver>
VisaDevice *construct(const QString &resource, const QString &)
{
    return new Driver(resource);
}

VisaDevice *constructTektronix(const QString &resource, const QString &model)
{
    if (DeviceFactory::isTek5000Model(model))
        return new Tek5000(resource);
    return new Tek3000(resource);
}

// Driver classes by type code; any other code gets a plain VisaDevice.
const struct
{
    int type;
    Constructor construct;
} DriverClasses[] = {
    {1, constructTektronix},
    {2, construct<Lecroy>},
    {3, construct<RohdeSchwarz>},
    {4, construct<Agilent>},
};

// Model names of the Tek5000 families begin like this (spaces removed).
const char *const Tek5000Prefixes[] = {"DPO7", "MSO5", "DPO5", "DSA",
                                       "MSO7", "TDS5", "TDS6", "TDS7"};
const QLatin1String TdsPrefix("TDS");

// The model number after "TDS": its leading decimal digits; 0 when there
// are none or too many.
int tdsNumber(const QString &model)
{
    const QString rest = model.mid(TdsPrefix.size());
    const auto end = std::find_if(rest.cbegin(), rest.cend(), [](QChar c) {
        return c < QLatin1Char('0') || c > QLatin1Char('9');
    });
    // toInt() gives 0 both for an empty string and for digits that overflow an int. "TDS5104B"
    // leaves "5104B" and yields 5104.
    return rest.left(int(std::distance(rest.cbegin(), end))).toInt();
}

}  // namespace

VisaDevice *DeviceFactory::construct(int type, const QString &model, const QString &resource)
{
    for (const auto &entry : DriverClasses) {
        if (entry.type == type)
            return entry.construct(resource, model);
    }
    return new VisaDevice(resource);
}

bool DeviceFactory::isTek5000Model(const QString &model)
{
    QString name = model;
    name.remove(QLatin1Char(' '));
    int number = 0;
    if (name.startsWith(TdsPrefix)) {
        number = tdsNumber(name);
        qDebug() << "TDS Value:" << number;
    }
    const bool family =
        std::any_of(std::begin(Tek5000Prefixes), std::end(Tek5000Prefixes),
                    [&name](const char *prefix) { return name.startsWith(QLatin1String(prefix)); });
    // "TDS 754D" matches the prefix TDS7, but its number 754 sends it to Tek3000; "TDS7104" passes
    // with 7104, and "DPO7054" passes because a name without TDS keeps 0.
    return family && (number == 0 || number > 1000);
}
