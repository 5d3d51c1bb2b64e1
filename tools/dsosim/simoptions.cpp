/*
 * Turns the command line, and a JSON file if one is named, into a list of instrument
 * configurations. The Settings table drives both routes: each row ties an option name and a JSON
 * key to one function that checks a text value and stores it. parse() applies the options to a
 * base configuration, which is then copied for each --listen address or passed to
 * readConfigFile(). There the file's top-level keys change the base, and each instrument's own
 * keys change a copy of that. The first error ends the work with a message.
 */
#include "simoptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tools/dsosim/simfamilyregistry.h"

namespace {

using Apply = bool (*)(InstrumentConfig &config, const QString &value);

// Accepts whole numbers from minimum to maximum, both included. Text such as "1.5" or "10x", or a
// number too large for 64 bits, fails the conversion, and value is then left as it was.
bool toInteger(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

// Stores a checked number in a field of whatever integer type the configuration uses; the field
// keeps its old value when the text is refused.
template <typename T>
bool setInteger(T &field, const QString &text, qint64 minimum, qint64 maximum)
{
    qint64 value = 0;
    if (!toInteger(text, minimum, maximum, &value))
        return false;
    // The cast does not check anything, so the maximum a caller passes has to fit T.
    field = T(value);
    return true;
}

// 2^40, or 1099511627776. The 1 is widened before the shift because shifting a 32-bit int by 40 is
// undefined.
constexpr qint64 MaxBytes = qint64(1) << 40;
// One day, 86400000 ms, which still fits a 32-bit int.
constexpr qint64 MaxMilliseconds = 24 * 3600 * 1000;

// Every setting of an instrument, as a command-line option and as a key of
// the configuration file ("faults" object when fault is set).
const struct Setting
{
    // Option names become QCommandLineOption objects in table order, and parse() relies on that
    // order to find the row again.
    const char *option;
    const char *key;
    // Decides where the key may stand in the file: inside "faults" when true, directly in the
    // instrument or at the top level when false. The command line makes no such difference.
    bool fault;
    const char *valueName;
    const char *description;
    // Checks the text and stores it; false makes the caller report the value as invalid. It may
    // already have changed the configuration by then, so a refused configuration must not be used.
    Apply apply;
} Settings[] = {
    {"family", "family", false, "NAME", "Instrument family (default generic).",
     [](InstrumentConfig &c, const QString &v) {
         // The name is stored before the lookup; an unknown one still fails because the lookup
         // decides the result.
         c.family = v;
         return SimFamilyRegistry::find(v) != nullptr;
     }},
    {"idn", "idn", false, "TEXT", "Answer to *IDN? (default: the family's).",
     [](InstrumentConfig &c, const QString &v) {
         c.identity = v.toUtf8();
         return true;
     }},
    {"portmapper-port", "portmapperPort", false, "PORT",
     "Portmapper port, TCP and UDP (default 111).",
     [](InstrumentConfig &c, const QString &v) {
         // The portmapper and raw socket ports must be real numbers, from 1 up. The two VXI-11
         // ports also take 0 for a free port, since clients can ask the portmapper for them.
         return setInteger(c.portmapperPort, v, 1, 65535);
     }},
    {"socket-port", "socketPort", false, "PORT", "Raw SCPI socket port (default 5025).",
     [](InstrumentConfig &c, const QString &v) { return setInteger(c.socketPort, v, 1, 65535); }},
    {"core-port", "corePort", false, "PORT", "VXI-11 core channel port (default: a free one).",
     [](InstrumentConfig &c, const QString &v) { return setInteger(c.corePort, v, 0, 65535); }},
    {"abort-port", "abortPort", false, "PORT", "VXI-11 abort channel port (default: a free one).",
     [](InstrumentConfig &c, const QString &v) { return setInteger(c.abortPort, v, 0, 65535); }},
    {"max-recv-size", "maxRecvSize", false, "BYTES",
     "Largest device_write the VXI-11 link accepts (default 1048576).",
     [](InstrumentConfig &c, const QString &v) {
         // The upper bound is 67108864 bytes (64 MiB).
         return setInteger(c.maxRecvSize, v, 1024, 64 * 1024 * 1024);
     }},
    {"delay", "delayMs", true, "MS", "Fault: every answer becomes available MS milliseconds late.",
     [](InstrumentConfig &c, const QString &v) {
         return setInteger(c.faults.answerDelayMs, v, 0, MaxMilliseconds);
     }},
    {"hang-command", "hangCommand", true, "HEADER",
     "Fault: the command with this header (e.g. *IDN?) is never answered; one without an answer "
     "never completes (VXI-11: the device_write of its message times out with error 15).",
     [](InstrumentConfig &c, const QString &v) {
         // The fault is meant for a header alone, so text with a space, such as "*ESE 1", is
         // refused, as is blank text. "*OPC?" passes. The other settings that name a command
         // header follow the same rule.
         c.faults.hangCommand = v.toUtf8();
         return !v.trimmed().isEmpty() && !v.contains(QLatin1Char(' '));
     }},
    {"garbage-command", "garbageCommand", true, "HEADER",
     "Fault: the command with this header (e.g. MEASurement1:RESult?) answers garbage bytes.",
     [](InstrumentConfig &c, const QString &v) {
         c.faults.garbageCommand = v.toUtf8();
         return !v.trimmed().isEmpty() && !v.contains(QLatin1Char(' '));
     }},
    {"drop-command", "dropCommand", true, "HEADER",
     "Fault: a message closes its connection on reaching the command with this header, which "
     "does not run (VXI-11: its device_write gets no reply).",
     [](InstrumentConfig &c, const QString &v) {
         c.faults.dropCommand = v.toUtf8();
         return !v.trimmed().isEmpty() && !v.contains(QLatin1Char(' '));
     }},
    {"silent-command", "silentCommand", true, "HEADER",
     "Fault: from the command with this header on, the instrument answers nothing on any "
     "connection (no VXI-11 reply, no socket answer) while the connections stay open.",
     [](InstrumentConfig &c, const QString &v) {
         c.faults.silentCommand = v.toUtf8();
         return !v.trimmed().isEmpty() && !v.contains(QLatin1Char(' '));
     }},
    {"fault-after", "faultAfter", true, "HEADER",
     "The faults of a command header and --truncate-block act only from the command with this "
     "header on (itself included), so the same command sent earlier is spared.",
     [](InstrumentConfig &c, const QString &v) {
         c.faults.faultAfter = v.toUtf8();
         return !v.trimmed().isEmpty() && !v.contains(QLatin1Char(' '));
     }},
    {"drop-after", "dropAfter", true, "N",
     "Fault: a connection is closed once it served N operations (VXI-11 core calls, raw-socket "
     "messages).",
     [](InstrumentConfig &c, const QString &v) {
         return setInteger(c.faults.dropAfterOperations, v, 0, MaxBytes);
     }},
    {"drop-during-transfer", "dropDuringTransfer", true, "BYTES",
     "Fault: a connection is closed after BYTES bytes of an answer that is longer.",
     [](InstrumentConfig &c, const QString &v) {
         return setInteger(c.faults.dropDuringTransfer, v, 0, MaxBytes);
     }},
    {"stall-during-transfer", "stallDuringTransfer", true, "BYTES",
     "Fault: an answer that is longer stops after BYTES bytes and the connection stays open "
     "(VXI-11: later reads time out with error 15) until the next message.",
     [](InstrumentConfig &c, const QString &v) {
         return setInteger(c.faults.stallDuringTransfer, v, 0, MaxBytes);
     }},
    {"identity-fault", "identity", true, "KIND",
     "Fault: *IDN? answers garbage bytes (garbage) or only its first field (short).",
     [](InstrumentConfig &c, const QString &v) {
         // The names are compared with case respected: "garbage" is accepted, "Garbage" is not.
         // "none" lets a file's instrument cancel an identity fault it would inherit from the
         // defaults.
         const struct
         {
             const char *name;
             InstrumentConfig::IdentityFault fault;
         } kinds[] = {{"none", InstrumentConfig::IdentityFault::None},
                      {"garbage", InstrumentConfig::IdentityFault::Garbage},
                      {"short", InstrumentConfig::IdentityFault::Short}};
         for (const auto &kind : kinds) {
             if (v == QLatin1String(kind.name)) {
                 c.faults.identity = kind.fault;
                 return true;
             }
         }
         return false;
     }},
    {"truncate-block", "truncateBlock", true, "BYTES",
     "Fault: block answers carry at most BYTES data bytes; the header keeps the full length.",
     [](InstrumentConfig &c, const QString &v) {
         return setInteger(c.faults.truncateBlock, v, 0, MaxBytes);
     }},
};

// Appended to the option list that QCommandLineParser generates. This text is written by hand, so
// a key added to or renamed in Settings has to be changed here too.
const char ConfigHelp[] = R"(
Configuration file (--config): a JSON object whose "instruments" array holds
one object per instrument; keys outside the array are defaults for all:
  {
    "portmapperPort": 111,
    "instruments": [
      { "listen": "127.0.0.2", "family": "generic", "idn": "ACME,DSO1,1,1.0" },
      { "listen": "127.0.0.3", "socketPort": 5025, "corePort": 0, "abortPort": 0,
        "maxRecvSize": 1048576,
        "faults": { "delayMs": 500, "hangCommand": "*OPC?", "garbageCommand": "*IDN?",
                    "dropCommand": "*RST", "silentCommand": "*TRG",
                    "faultAfter": "*CLS", "dropAfter": 10,
                    "dropDuringTransfer": 4096, "stallDuringTransfer": 2048,
                    "identity": "garbage",
                    "truncateBlock": 100 } }
    ]
  }
Command-line options other than --listen are the base the file overrides.

A hang command of "*OPC?" models an operation that never completes.

Every family also understands three commands of the simulator itself, for
tests (they are not recorded among the commands received):
  SIMulator:STATe?                 one line of JSON: "identity", "settings"
                                   (name: value), "directory" (the current one),
                                   "files" (absolute path: size), "commands" (the
                                   last 64 received, oldest first, a block shown
                                   by its header alone) and "errors" (the error
                                   queue, left in place)
  SIMulator:CLEar                  forgets the commands received so far
  SIMulator:SETting 'NAME','VALUE' changes one setting, e.g. 'CH1:AMPLITUDE','2'
Commands a family does not know go to its error queue (-113 "Undefined
header") and are logged on standard error.
dsosim prints a line containing "listening" once every port is open, and
exits with code 0 on SIGTERM or SIGINT.
)";

// Accepts a numeric IPv4 address only. Host names are not resolved, so "localhost" fails, and
// "::1" fails the protocol check. The configuration is left alone on failure.
bool setAddress(InstrumentConfig &config, const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    config.address = address;
    return true;
}

// Brings a JSON number or string into the text form that the Settings functions take, so that a
// port may be written as 5025 or "5025".
QString jsonText(const QJsonValue &value)
{
    // With 17 significant digits whole numbers up to MaxBytes come out without an exponent, so
    // toLongLong() can read them. A fraction such as 0.5 stays "0.5" and is refused by the integer
    // settings.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// Applies the keys of one JSON object (instrument keys, "faults") to config.
bool applyObject(InstrumentConfig &config, const QJsonObject &object, const QStringList &skip,
                 QString *error)
{
    // Each key sets a field of its own, so the order of the keys does not matter. On failure the
    // keys handled so far remain applied; readConfigFile() then gives up the whole file.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (skip.contains(it.key()))
            continue;
        // The address has no row in Settings because the command line gives it through --listen,
        // which can be repeated.
        if (it.key() == QLatin1String("listen")) {
            if (!setAddress(config, it.value().toString())) {
                *error = QStringLiteral("invalid IPv4 address in \"listen\": %1")
                             .arg(it.value().toString());
                return false;
            }
            continue;
        }
        const bool faults = it.key() == QLatin1String("faults");
        // A plain key is wrapped in an object of one entry, so that the loop below serves both
        // plain keys and the contents of "faults".
        const QJsonObject values =
            faults ? it.value().toObject() : QJsonObject{{it.key(), it.value()}};
        // toObject() returns an empty object for any other type. Without this check, "faults": 5
        // would pass unnoticed, as the loop would have nothing to do.
        if (faults && !it.value().isObject()) {
            *error = QStringLiteral("\"faults\" must be an object");
            return false;
        }
        for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
            // Both the key and its place must match: "delayMs" outside "faults" is an unknown key,
            // and so is "family" inside it.
            const Setting *found = nullptr;
            for (const Setting &setting : Settings) {
                if (setting.fault == faults && value.key() == QLatin1String(setting.key))
                    found = &setting;
            }
            if (!found) {
                *error = QStringLiteral("unknown key \"%1\"").arg(value.key());
                return false;
            }
            // The type is checked before the conversion because jsonText() turns true, null,
            // arrays and objects into empty text, which a setting like "idn" would accept.
            const QJsonValue::Type type = value.value().type();
            if ((type != QJsonValue::String && type != QJsonValue::Double) ||
                !found->apply(config, jsonText(value.value()))) {
                *error = QStringLiteral("invalid value for \"%1\"").arg(value.key());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Works in a fixed order: declare the options, build the help text, parse, then act on help, stray
// arguments, settings and finally the instruments. After false, the instrument list may hold
// entries from before the error, so callers have to go by the result.
bool SimOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Simulated LAN oscilloscopes: VXI-11 (core and abort channel), a portmapper on TCP and "
            "UDP, and a raw SCPI socket per instrument.\nFamilies: %1.")
            .arg(SimFamilyRegistry::names().join(QStringLiteral(", "))));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("IPv4 address of one instrument; repeat for more instruments."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("JSON file describing the instruments."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every command received to stderr."));
    parser.addOption(help);
    parser.addOption(listen);
    parser.addOption(config);
    parser.addOption(verbose);
    // Kept in the order of Settings, so that index i means the same setting in both when the
    // values are applied.
    QVector<QCommandLineOption> settingOptions;
    for (const Setting &setting : Settings) {
        settingOptions.append(QCommandLineOption(QLatin1String(setting.option),
                                                 QLatin1String(setting.description),
                                                 QLatin1String(setting.valueName)));
        parser.addOption(settingOptions.last());
    }
    // Built before the arguments are parsed, so the text is available even when parsing fails.
    m_helpText = parser.helpText() + QLatin1String(ConfigHelp);

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Help ends the work with success before any value is checked and with no instrument added, so
    // the caller has to ask helpShown() before it uses instruments(). An unknown option is still
    // an error, as parse() above reports it first.
    if (parser.isSet(help)) {
        m_helpShown = true;
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return false;
    }
    m_verbose = parser.isSet(verbose);

    // Holds the built-in defaults plus the options given. Options that are not set never reach
    // their function, and when one is repeated parser.value() returns the last value.
    InstrumentConfig base;
    for (int i = 0; i < settingOptions.size(); ++i) {
        const QCommandLineOption &option = settingOptions.at(i);
        if (parser.isSet(option) && !Settings[i].apply(base, parser.value(option))) {
            *error = QStringLiteral("invalid value for --%1: %2")
                         .arg(QLatin1String(Settings[i].option), parser.value(option));
            return false;
        }
    }

    if (parser.isSet(config)) {
        // The file gives each instrument its address, so --listen would have nothing to apply to.
        if (parser.isSet(listen)) {
            *error = QStringLiteral("--listen and --config exclude each other");
            return false;
        }
        return readConfigFile(parser.value(config), base, error);
    }
    const QStringList addresses = parser.values(listen);
    if (addresses.isEmpty()) {
        *error = QStringLiteral("no instrument: give --listen ADDRESS or --config FILE");
        return false;
    }
    // Each address gets its own copy of the base, so the instruments differ in nothing but their
    // address.
    for (const QString &address : addresses) {
        InstrumentConfig instrument = base;
        if (!setAddress(instrument, address)) {
            *error = QStringLiteral("invalid IPv4 address for --listen: %1").arg(address);
            return false;
        }
        m_instruments.append(instrument);
    }
    return true;
}

// Values are layered: with --socket-port 6000, a top-level "socketPort" of 7000 and 8000 in one
// instrument, that instrument uses 8000 and the others 7000. Without the top-level key the others
// would use 6000.
bool SimOptions::readConfigFile(const QString &path, const InstrumentConfig &base, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Also catches text that is not valid JSON, because fromJson() then returns a null document.
    if (!document.isObject()) {
        *error = QStringLiteral("%1: not a JSON object (%2)").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    const QString instrumentsKey = QStringLiteral("instruments");
    InstrumentConfig defaults = base;
    // "instruments" is handled below. A top-level "listen" is passed over and does not become a
    // default, because each instrument is to name its own address.
    if (!applyObject(defaults, root, {instrumentsKey, QStringLiteral("listen")}, error)) {
        error->prepend(path + QStringLiteral(": "));
        return false;
    }
    // toArray() gives an empty array when the key is absent or holds another type, so those cases
    // share the message for an empty list.
    const QJsonArray instruments = root.value(instrumentsKey).toArray();
    if (instruments.isEmpty()) {
        *error = QStringLiteral("%1: \"instruments\" lists no instrument").arg(path);
        return false;
    }
    for (int i = 0; i < instruments.size(); ++i) {
        InstrumentConfig instrument = defaults;
        QString problem;
        // Either applyObject() fails and fills problem itself, or it succeeds and the address is
        // checked. An empty problem therefore means that the instrument is complete.
        if (!instruments.at(i).isObject())
            problem = QStringLiteral("not a JSON object");
        else if (applyObject(instrument, instruments.at(i).toObject(), {}, &problem) &&
                 instrument.address.isNull())
            problem = QStringLiteral("no \"listen\" address");
        // Instruments are counted from 1 in messages, so the first array entry is "instrument 1".
        if (!problem.isEmpty()) {
            *error = QStringLiteral("%1: instrument %2: %3").arg(path).arg(i + 1).arg(problem);
            return false;
        }
        m_instruments.append(instrument);
    }
    return true;
}
