#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "tools/dsosim/instrumentconfig.h"

// The command line and the JSON configuration file of dsosim.
//
// One instrument per --listen address, all with the options given; or
// --config FILE with
//   { <instrument keys as defaults>, "instruments": [ { <instrument keys> }, ... ] }
// where the instrument keys are "listen", "family", "idn", "portmapperPort",
// "socketPort", "corePort", "abortPort", "maxRecvSize" and "faults":
//   { "delayMs", "hangCommand", "garbageCommand", "dropCommand", "silentCommand",
//   "faultAfter", "dropAfter", "dropDuringTransfer",
//   "stallDuringTransfer",
//     "identity": "garbage" | "short", "truncateBlock" }.
// Options given on the command line are the base the file's values override.
class SimOptions
{
public:
    // False with a message in error when the arguments or the file are wrong.
    bool parse(const QStringList &arguments, QString *error);

    const QVector<InstrumentConfig> &instruments() const { return m_instruments; }
    bool verbose() const { return m_verbose; }
    bool helpShown() const { return m_helpShown; }
    QString helpText() const { return m_helpText; }

private:
    bool readConfigFile(const QString &path, const InstrumentConfig &base, QString *error);

    QVector<InstrumentConfig> m_instruments;
    bool m_verbose = false;
    bool m_helpShown = false;
    QString m_helpText;
};
