#pragma once

#include <QByteArray>
#include <QSize>
#include <QVector>

#include "tools/dsosim/simscreen.h"

class SimInstrument;

// The screen size of a DSO model.
struct SimModelRow
{
    const char *prefix;  // model names that begin with it, case ignored; "" for any
    QSize screen;
};

// What differs between the models of one family, looked up by the model name
// in the instrument's "*IDN?" answer (its second field). The first row that
// matches wins, so the table ends with a row for any model.
class SimModelTable
{
public:
    explicit SimModelTable(const QVector<SimModelRow> &rows) : m_rows(rows) {}

    static QByteArray modelName(const SimInstrument &instrument);
    // The instrument's screen as its hardcopy shows it.
    SimScreenLook look(const SimInstrument &instrument, bool inverted) const;

private:
    QVector<SimModelRow> m_rows;
};
