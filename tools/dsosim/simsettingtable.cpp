/*
 * Turns a table of setting rows into commands, queries and learn strings. The constructor builds
 * two patterns per row; apply() finds the row whose pattern fits the received header, checks
 * suffix and arguments, then stores or answers the value. The values themselves live in the
 * SimSettings passed in, under the row's name with the instance filled in, and current() supplies
 * the row's initial value where nothing is stored.
 */
#include "simsettingtable.h"

#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simsettings.h"

namespace {

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

}  // namespace

SimSettingTable::SimSettingTable(const QVector<SimSettingRow> &rows)
{
    m_rows.reserve(rows.size());
    for (const SimSettingRow &row : rows) {
        const QByteArray queryPattern = QByteArray(row.pattern) + '?';
        // The query pattern stays in the row because commands() passes on a pointer into its
        // bytes. The table must therefore outlive any use of that pointer.
        m_rows.append({row, ScpiPattern(row.pattern), ScpiPattern(queryPattern), queryPattern});
    }
}

QVector<SimCommandEntry> SimSettingTable::commands(SimHandler handler) const
{
    QVector<SimCommandEntry> entries;
    for (const Row &row : m_rows) {
        entries.append({row.row.pattern, handler});
        entries.append({row.queryPattern.constData(), handler});
    }
    return entries;
}

SimReply SimSettingTable::apply(SimContext &context) const
{
    const ScpiCommand &command = context.command();
    const bool query = command.isQuery();
    for (const Row &row : m_rows) {
        QVector<int> suffixes;
        // The first fitting row decides, so row order matters if two patterns accept the same
        // header.
        if (!(query ? row.query : row.command).matches(command.header(), &suffixes))
            continue;
        // With no suffix in the list the instance is 1, which suits rows without "#".
        const int instance = suffixes.value(0, 1);
        if (instance < 1 || instance > row.row.instances)
            return context.fail(-114, "Header suffix out of range");
        SimSettings &settings = context.instrument().settings();
        if (query) {
            if (command.argumentCount() > 0)
                return context.fail(-108, "Parameter not allowed");
            return SimReply::text(current(settings, row, instance));
        }
        if (command.argumentCount() != 1)
            return context.fail(
                command.argumentCount() == 0 ? -109 : -108,
                command.argumentCount() == 0 ? "Missing parameter" : "Parameter not allowed");
        QByteArray value;
        // Checked before storing, so a refused argument leaves the old value in place.
        if (!normalized(row.row, command.argument(0), &value))
            return context.fail(-224, "Illegal parameter value");
        settings.setValue(instanceText(row.row.name, instance), value);
        return SimReply::nothing();
    }
    return context.fail(-113, "Undefined header");
}

SimReply SimSettingTable::withHeader(const SimContext &context, const SimReply &reply)
{
    // Failures and empty replies pass through without a header.
    if (reply.kind() != SimReply::Answer)
        return reply;
    QByteArray header = context.command().header().toUpper();
    // Drops the '?', so this may only be used for answers to headers that end in one.
    header.chop(1);
    QVector<QByteArray> parts = reply.answer();
    parts.prepend(header + ' ');
    return SimReply::parts(parts);
}

// Takes the name template, such as "CH%1:SCALE" with instance 2, not the finished "CH2:SCALE". An
// unknown template gives an empty value, which number() turns into 0.
QByteArray SimSettingTable::value(const SimSettings &settings, const char *name, int instance) const
{
    const Row *row = find(name);
    return row ? current(settings, *row, instance) : QByteArray();
}

double SimSettingTable::number(const SimSettings &settings, const char *name, int instance) const
{
    return value(settings, name, instance).toDouble();
}

QList<QByteArray> SimSettingTable::learn(const SimSettings &settings, bool longHeaders) const
{
    QList<QByteArray> units;
    for (const Row &row : m_rows) {
        for (int instance = 1; instance <= row.row.instances; ++instance) {
            units.append(':' + headerText(row.row.pattern, instance, longHeaders) + ' ' +
                         current(settings, row, instance));
        }
    }
    return units;
}

const SimSettingTable::Row *SimSettingTable::find(const QByteArray &name) const
{
    for (const Row &row : m_rows) {
        if (name == row.row.name)
            return &row;
    }
    return nullptr;
}

// "CH%1:SCALE" with instance 3 becomes "CH3:SCALE"; text without "%1" stays as it is.
QByteArray SimSettingTable::instanceText(const char *text, int instance)
{
    return QByteArray(text).replace("%1", QByteArray::number(instance));
}

// The short form drops the lower-case letters of the pattern: "HORizontal:MODe:SCAle" becomes
// "HOR:MOD:SCA", and the long form "HORIZONTAL:MODE:SCALE". Brackets only switch skipping on and
// off, so they must not be nested.
QByteArray SimSettingTable::headerText(const char *pattern, int instance, bool longForm)
{
    QByteArray header;
    bool optional = false;
    for (const char *c = pattern; *c; ++c) {
        // Optional nodes are left out.
        if (*c == '[' || *c == ']')
            optional = *c == '[';
        else if (optional)
            continue;
        else if (*c == '#')
            header += QByteArray::number(instance);
        else if (longForm || !isLower(*c))
            header += *c;
    }
    return header.toUpper();
}

// An empty stored value counts as never set. The initial value is a template too: "CH%1" gives
// "CH2" for instance 2.
QByteArray SimSettingTable::current(const SimSettings &settings, const Row &row, int instance) const
{
    const QByteArray stored = settings.value(instanceText(row.row.name, instance));
    return stored.isEmpty() ? instanceText(row.row.initial, instance) : stored;
}

bool SimSettingTable::normalized(const SimSettingRow &row, const QByteArray &argument,
                                 QByteArray *value) const
{
    switch (row.kind) {
        case SimSettingRow::Number: {
            // Kept as sent, so that a setup written back restores it unchanged.
            bool ok = false;
            argument.toDouble(&ok);
            if (ok)
                *value = argument;
            return ok;
        }
        case SimSettingRow::Word:
            for (const char *choice : row.choices) {
                // Whichever spelling matched, the long form is stored, "PEAKdetect" as
                // "PEAKDETECT", so code reading the setting can compare with one fixed text.
                if (ScpiPattern(choice).matches(argument)) {
                    *value = QByteArray(choice).toUpper();
                    return true;
                }
            }
            return false;
        case SimSettingRow::Switch: {
            const QByteArray word = argument.toUpper();
            if (word == "ON" || word == "1")
                *value = "1";
            else if (word == "OFF" || word == "0")
                *value = "0";
            // Relies on the caller passing an empty value, as apply() does; any other word leaves
            // it empty and is refused.
            return !value->isEmpty();
        }
    }
    return false;
}
