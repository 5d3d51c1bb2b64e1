/*
 * Holds an instrument's settings in one map sorted by name, so equal settings serialize to the
 * same text. value() and setValue() convert names to upper case, while reset() and restore()
 * insert them as they stand and need them in upper case already. serialize() puts a checksum over
 * everything before its last line, and restore() checks it before parsing.
 */
#include "simsettings.h"

#include <QList>

namespace {

const QByteArray Magic = "DSOSIM-SETUP 1";
const QByteArray ChecksumTag = "CHECKSUM ";

// Power-on state: the signal each channel sees.
const struct
{
    const char *name;
    const char *value;
} Defaults[] = {
    {"CH1:AMPLITUDE", "1"},       {"CH1:FREQUENCY", "1000"},  {"CH1:OFFSET", "0"},
    {"CH2:AMPLITUDE", "0.5"},     {"CH2:FREQUENCY", "2000"},  {"CH2:OFFSET", "0.1"},
    {"CH3:AMPLITUDE", "0.25"},    {"CH3:FREQUENCY", "5000"},  {"CH3:OFFSET", "0"},
    {"CH4:AMPLITUDE", "0.1"},     {"CH4:FREQUENCY", "10000"}, {"CH4:OFFSET", "0"},
    {"TIMEBASE:SCALE", "0.0005"},
};

// qChecksum() yields 16 bits, padded here to four hex digits: 0x2f becomes "002f".
QByteArray checksum(const QByteArray &text)
{
    return QByteArray::number(qChecksum(text.constData(), uint(text.size())), 16)
        .rightJustified(4, '0');
}

}  // namespace

SimSettings::SimSettings()
{
    reset();
}

QByteArray SimSettings::value(const QByteArray &name) const
{
    return m_values.value(name.toUpper());
}

double SimSettings::number(const QByteArray &name) const
{
    return value(name).toDouble();
}

void SimSettings::setValue(const QByteArray &name, const QByteArray &value)
{
    m_values.insert(name.toUpper(), value);
}

void SimSettings::reset()
{
    m_values.clear();
    for (const auto &entry : Defaults)
        m_values.insert(entry.name, entry.value);
}

QByteArray SimSettings::serialize() const
{
    QByteArray text = Magic + '\n';
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        text += it.key() + ' ' + it.value() + '\n';
    return text + ChecksumTag + checksum(text) + '\n';
}

bool SimSettings::restore(const QByteArray &setup)
{
    // The last tag counts, so a value that happens to contain the tag text does not cut the body
    // short.
    const int tag = setup.lastIndexOf(ChecksumTag);
    if (!setup.startsWith(Magic + '\n') || tag < 0 || !setup.endsWith('\n'))
        return false;
    const QByteArray body = setup.left(tag);
    if (!body.endsWith('\n') || setup.mid(tag + ChecksumTag.size()) != checksum(body) + '\n')
        return false;
    QMap<QByteArray, QByteArray> values;
    const QList<QByteArray> lines = body.split('\n');
    for (int i = 1; i < lines.size() - 1; ++i) {
        const int space = lines.at(i).indexOf(' ');
        if (space <= 0)
            return false;
        values.insert(lines.at(i).left(space), lines.at(i).mid(space + 1));
    }
    // Assigned only once every line has parsed, so a refused setup leaves the current settings
    // untouched.
    m_values = values;
    return true;
}
