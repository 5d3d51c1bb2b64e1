/*
 * Turns an instrument's identity answer into the label and screen size of its hardcopy.
 */
#include "simmodeltable.h"

#include "tools/dsosim/siminstrument.h"

QByteArray SimModelTable::modelName(const SimInstrument &instrument)
{
    // value(1) yields an empty name when the identity has no second field, so only an empty prefix
    // matches then.
    return instrument.identity().split(',').value(1).trimmed();
}

SimScreenLook SimModelTable::look(const SimInstrument &instrument, bool inverted) const
{
    SimScreenLook look;
    look.label = modelName(instrument);
    look.inverted = inverted;
    const QByteArray model = look.label.toUpper();
    for (const SimModelRow &row : m_rows) {
        if (model.startsWith(QByteArray(row.prefix).toUpper())) {
            look.size = row.screen;
            break;
        }
    }
    return look;
}
