#pragma once

#include <QByteArray>
#include <QMap>
#include <QVector>

// The adjustable state of an instrument as named values ("CH1:AMPLITUDE"),
// the source of its setups, measurements and screenshots. Names are stored in
// upper case. A setup is a text that restore() accepts only unchanged: a
// magic first line, one "NAME VALUE" line per setting and a checksum line, so
// that a setup corrupted on its way back is refused like a real DSO does.
class SimSettings
{
public:
    SimSettings();

    QByteArray value(const QByteArray &name) const;
    double number(const QByteArray &name) const;
    void setValue(const QByteArray &name, const QByteArray &value);
    const QMap<QByteArray, QByteArray> &values() const { return m_values; }
    // Back to the power-on state (*RST).
    void reset();

    QByteArray serialize() const;
    bool restore(const QByteArray &setup);

private:
    QMap<QByteArray, QByteArray> m_values;
};
