#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

#include "tools/dsosim/scpipattern.h"
#include "tools/dsosim/simfamily.h"

class SimContext;
class SimSettings;

// One adjustable setting of a DSO family, set by a command and read by its
// query.
struct SimSettingRow
{
    enum Kind {
        Number,  // a decimal number, kept as sent
        Word,    // one of choices, kept as its long form in upper case
        Switch,  // ON, OFF, 1 or 0, kept as "1" or "0"
    };

    const char *pattern;  // ScpiPattern without '?'; "#" numbers the instance ("CH#:SCAle")
    const char *name;     // name in SimSettings; "%1" stands for the instance ("CH%1:SCALE")
    const char *initial;  // power-on value; "%1" stands for the instance ("CH%1")
    Kind kind;
    QVector<const char *> choices;  // mnemonics of a Word ("FREQuency", "PK2Pk")
    int instances;                  // 1 to instances are valid
};

// The settings a family's commands set and query. They live in the
// instrument's SimSettings, so setups, screens and the state report see them;
// a setting never set has its power-on value.
class SimSettingTable
{
public:
    explicit SimSettingTable(const QVector<SimSettingRow> &rows);

    // Every row as a command and as a query, both served by handler, which
    // passes the command on to apply().
    QVector<SimCommandEntry> commands(SimHandler handler) const;

    // Runs one command of the table: a setting is checked and stored, a query
    // answers the value alone.
    SimReply apply(SimContext &context) const;
    // An answer as DSOs give it while their answer headers are on: the
    // command's header as sent, without '?', in front (":CH1:SCALE 0.1").
    static SimReply withHeader(const SimContext &context, const SimReply &reply);

    // The value of a row's instance, by the row's name template.
    QByteArray value(const SimSettings &settings, const char *name, int instance = 1) const;
    double number(const SimSettings &settings, const char *name, int instance = 1) const;

    // Every setting as a program message unit that restores it, in table
    // order: ":CH1:SCALE 0.5" with long headers, ":CH1:SCA 0.5" with short
    // ones.
    QList<QByteArray> learn(const SimSettings &settings, bool longHeaders) const;

private:
    struct Row
    {
        SimSettingRow row;
        ScpiPattern command;
        ScpiPattern query;
        QByteArray queryPattern;
    };

    const Row *find(const QByteArray &name) const;
    static QByteArray instanceText(const char *text, int instance);
    static QByteArray headerText(const char *pattern, int instance, bool longForm);
    QByteArray current(const SimSettings &settings, const Row &row, int instance) const;
    bool normalized(const SimSettingRow &row, const QByteArray &argument, QByteArray *value) const;

    QVector<Row> m_rows;
};
