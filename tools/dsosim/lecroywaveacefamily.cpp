/*
 * Simulates the WaveAce commands, nearly all of them registered under a short and a long name that
 * share one handler. Simple settings go through a table; custom parameters and hardcopy options
 * are stored under keys of their own and fall back to power-on values while nothing is stored.
 * Queries read this store, compute a measurement, a setup block or a picture from it, and most put
 * a header before the answer in the form that the COMM_HEADER setting asks for. The screen dump
 * alone goes out as bare image bytes.
 */
#include "lecroywaveacefamily.h"

#include "tools/dsosim/scpipattern.h"
#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simmeasurement.h"
#include "tools/dsosim/simmodeltable.h"
#include "tools/dsosim/simscreen.h"
#include "tools/dsosim/simsettings.h"
#include "tools/dsosim/simsettingtable.h"

namespace {

constexpr int Channels = 4;
constexpr int CustomParameters = 5;
constexpr int ScreenDumpMs = 300;
constexpr int PanelSetupMs = 100;
// The WaveAce sends every block with nine length digits.
constexpr int BlockDigits = 9;

// Each command by its short name, then by its long one.
const SimSettingTable &settings()
{
    // The short and the long name of a setting share one storage key, so what "TDIV" sets,
    // "TIME_DIV?" reads. Both rows must therefore agree in power-on value, kind and allowed words;
    // otherwise the two names would answer differently.
    static const SimSettingTable table({
        {"CHDR", "COMM_HEADER", "SHORT", SimSettingRow::Word, {"SHORT", "LONG", "OFF"}, 1},
        {"COMM_HEADER", "COMM_HEADER", "SHORT", SimSettingRow::Word, {"SHORT", "LONG", "OFF"}, 1},
        {"TDIV", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"TIME_DIV", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"C#:VDIV", "C%1:VOLT_DIV", "0.5", SimSettingRow::Number, {}, Channels},
        {"C#:VOLT_DIV", "C%1:VOLT_DIV", "0.5", SimSettingRow::Number, {}, Channels},
        {"C#:TRA", "C%1:TRACE", "ON", SimSettingRow::Word, {"ON", "OFF"}, Channels},
        {"C#:TRACE", "C%1:TRACE", "ON", SimSettingRow::Word, {"ON", "OFF"}, Channels},
        {"PASTAT", "PARAMETER_STATISTICS", "OFF", SimSettingRow::Word, {"ON", "OFF"}, 1},
        {"PARAMETER_STATISTICS",
         "PARAMETER_STATISTICS",
         "OFF",
         SimSettingRow::Word,
         {"ON", "OFF"},
         1},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({{"", QSize(320, 240)}});
    return table;
}

// The parameters a custom parameter can measure, with the unit the value
// carries.
const struct Parameter
{
    const char *name;
    SimMeasurement::Quantity quantity;
    // Appended to the answer as it stands; "%" also selects the number format in valueText().
    const char *unit;
} Parameters[] = {
    {"PKPK", SimMeasurement::PeakToPeak, "V"}, {"AMPL", SimMeasurement::Amplitude, "V"},
    {"MAX", SimMeasurement::Maximum, "V"},     {"MIN", SimMeasurement::Minimum, "V"},
    {"MEAN", SimMeasurement::Mean, "V"},       {"RMS", SimMeasurement::Rms, "V"},
    {"FREQ", SimMeasurement::Frequency, "Hz"}, {"PER", SimMeasurement::Period, "S"},
    {"DUTY", SimMeasurement::DutyCycle, "%"},
};

// Power-on definitions of CUST1 to CUST5.
const struct
{
    // Has to be a name from Parameters, or reading the custom parameter at power-on would be
    // refused.
    const char *parameter;
    const char *source;
} CustomDefaults[CustomParameters] = {
    {"PKPK", "C1"}, {"FREQ", "C2"}, {"PER", "C1"}, {"MEAN", "C2"}, {"DUTY", "C1"},
};

// The hardcopy settings: key, power-on value, allowed values.
const struct HardcopyKey
{
    const char *key;
    // Should be one of the allowed values, as it is answered and used just like a stored one.
    const char *initial;
    QVector<const char *> values;
} HardcopyKeys[] = {
    {"DEV", "BMP", {"BMP", "JPEG", "PNG"}},
    {"FORMAT", "PORTRAIT", {"PORTRAIT", "LANDSCAPE"}},
    {"BCKG", "BLACK", {"BLACK", "WHITE"}},
    {"DEST", "REMOTE", {"REMOTE", "PRINTER", "FILE"}},
    {"AREA", "FULLSCREEN", {"FULLSCREEN", "GRIDAREAONLY"}},
};

// Translates the hardcopy device into the format name the renderer is given. Every value allowed
// for "DEV" needs a row here, since screenDump() would otherwise pass on an empty format.
const struct
{
    const char *device;
    const char *format;
} ImageFormats[] = {{"BMP", "BMP"}, {"JPEG", "JPG"}, {"PNG", "PNG"}};

// Ignores case and returns null for an unknown name, which the callers use as their validity
// check.
const Parameter *parameterNamed(const QByteArray &name)
{
    for (const Parameter &parameter : Parameters) {
        if (name.compare(parameter.name, Qt::CaseInsensitive) == 0)
            return &parameter;
    }
    return nullptr;
}

QByteArray headerMode(const SimContext &context)
{
    return settings().value(context.instrument().settings(), "COMM_HEADER");
}

// prefix, e.g. "C1:", and the short or long name of the command, as the
// header mode asks; empty when headers are off.
QByteArray answerHeader(const SimContext &context, const QByteArray &prefix,
                        const QByteArray &shortName, const QByteArray &longName)
{
    const QByteArray mode = headerMode(context);
    if (mode == "OFF")
        return QByteArray();
    // For the prefix "C1:" and the parameter query this gives "C1:PAVA " in short mode and
    // "C1:PARAMETER_VALUE " in long mode. The trailing space separates the header from the data.
    return prefix + (mode == "LONG" ? longName : shortName) + ' ';
}

QByteArray setting(SimInstrument &instrument, const QByteArray &name)
{
    return instrument.settings().value(name);
}

// The number counts from 1 and must be checked by the caller, because it indexes the table of
// defaults without a test. Parameter and source fall back separately; with nothing stored, number
// 2 is "FREQ" on "C2".
QByteArray customSetting(SimInstrument &instrument, int custom, const char *field)
{
    const QByteArray stored =
        setting(instrument, "CUST" + QByteArray::number(custom) + ':' + field);
    if (!stored.isEmpty())
        return stored;
    const auto &initial = CustomDefaults[custom - 1];
    return qstrcmp(field, "PARAMETER") == 0 ? initial.parameter : initial.source;
}

QByteArray hardcopySetting(SimInstrument &instrument, const HardcopyKey &key)
{
    const QByteArray stored = setting(instrument, QByteArray("HARDCOPY:") + key.key);
    return stored.isEmpty() ? QByteArray(key.initial) : stored;
}

SimReply settingCommand(SimContext &context)
{
    const SimReply reply = settings().apply(context);
    // Only an answer to a query gets a header. Errors and the empty reply to a set command pass
    // unchanged.
    if (reply.kind() != SimReply::Answer || headerMode(context) == "OFF")
        return reply;
    return SimSettingTable::withHeader(context, reply);
}

// Accepts "C1" to "C4". The output is written only on success, so a caller must not use it after a
// false result.
bool parseChannel(const QByteArray &text, int *channel)
{
    QVector<int> suffixes;
    if (!ScpiPattern("C#").matches(text, &suffixes) || suffixes.value(0) < 1 ||
        suffixes.value(0) > Channels)
        return false;
    *channel = suffixes.value(0);
    return true;
}

// "PACU <n>,<parameter>,<source>"
SimReply defineCustom(SimContext &context)
{
    const ScpiCommand &command = context.command();
    qint64 custom = 0;
    int channel = 0;
    if (command.argumentCount() != 3)
        return context.fail(-109, "Missing parameter");
    // All three arguments are checked before the first is stored, so a refused command leaves the
    // old definition whole.
    if (!command.integerArgument(0, 1, CustomParameters, &custom) ||
        !parameterNamed(command.argument(1)) || !parseChannel(command.argument(2), &channel))
        return context.fail(-224, "Illegal parameter value");
    SimSettings &values = context.instrument().settings();
    const QByteArray prefix = "CUST" + QByteArray::number(custom) + ':';
    // Stored in one spelling, whatever the client sent, because the definition query repeats it:
    // "PACU 2,rms,C1" is later answered with "RMS" and "C1".
    values.setValue(prefix + "PARAMETER", command.argument(1).toUpper());
    values.setValue(prefix + "SOURCE", "C" + QByteArray::number(channel));
    return SimReply::nothing();
}

// "PACU? <n>"
SimReply customDefinition(SimContext &context)
{
    qint64 custom = 0;
    if (!context.command().integerArgument(0, 1, CustomParameters, &custom))
        return context.fail(-224, "Illegal parameter value");
    SimInstrument &instrument = context.instrument();
    // At power-on with short headers, "PACU? 2" answers "PACU 2,FREQ,C2"; with headers off it is
    // "2,FREQ,C2".
    return SimReply::text(answerHeader(context, QByteArray(), "PACU", "PARAMETER_CUSTOM") +
                          QByteArray::number(custom) + ',' +
                          customSetting(instrument, int(custom), "PARAMETER") + ',' +
                          customSetting(instrument, int(custom), "SOURCE"));
}

QByteArray valueText(double value, const char *unit)
{
    // A duty cycle of 50 becomes "50.00", while a frequency of 1000 becomes "1.00E+03".
    if (qstrcmp(unit, "%") == 0)
        return QByteArray::number(value, 'f', 2);
    return QByteArray::number(value, 'E', 2);
}

// "[C<n>:]PAVA? CUST<m>" or "[C<n>:]PAVA? <parameter>"
SimReply parameterValue(SimContext &context)
{
    const ScpiCommand &command = context.command();
    if (command.argumentCount() != 1)
        return context.fail(-109, "Missing parameter");
    SimInstrument &instrument = context.instrument();
    const QByteArray name = command.argument(0).toUpper();
    QVector<int> suffixes;
    QByteArray parameterName;
    QByteArray source;
    // A custom parameter brings its own source, so a channel prefix in the command has no effect
    // on it. For a named parameter the prefix decides the channel.
    if (ScpiPattern("CUST#").matches(name, &suffixes)) {
        const int custom = suffixes.value(0);
        if (custom < 1 || custom > CustomParameters)
            return context.fail(-224, "Illegal parameter value");
        parameterName = customSetting(instrument, custom, "PARAMETER");
        source = customSetting(instrument, custom, "SOURCE");
    } else {
        parameterName = name;
        source = "C" + QByteArray::number(context.suffix(0));
    }
    const Parameter *parameter = parameterNamed(parameterName);
    int channel = 0;
    // Both ways of naming the source meet here, so a channel outside the range is refused even
    // when it came in as a command prefix.
    if (!parameter || !parseChannel(source, &channel))
        return context.fail(-224, "Illegal parameter value");

    const bool shown = settings().value(instrument.settings(), "C%1:TRACE", channel) == "ON";
    const double value = SimMeasurement::value(instrument.settings(), channel, parameter->quantity);
    QByteArray text = answerHeader(context, source + ':', "PAVA", "PARAMETER_VALUE");
    // The name is repeated only together with a header; with headers off the answer starts at the
    // value.
    if (!text.isEmpty())
        text += name + ',';
    // A channel whose trace is off has no value but keeps its unit. With statistics on, "C1:PAVA
    // PKPK,1.00E+00V,OK" turns into "C1:PAVA PKPK,****V,IV" when the trace of C1 is switched off.
    text += (shown ? valueText(value, parameter->unit) : QByteArray("****")) + parameter->unit;
    if (settings().value(instrument.settings(), "PARAMETER_STATISTICS") == "ON")
        text += shown ? ",OK" : ",IV";
    return SimReply::text(text);
}

SimReply panelSetupQuery(SimContext &context)
{
    context.instrument().occupy(PanelSetupMs);
    // With short headers, a setup of 1234 bytes starts "PNSU #9000001234".
    return context.blockReply(context.instrument().settings().serialize(), BlockDigits,
                              answerHeader(context, QByteArray(), "PNSU", "PANEL_SETUP"));
}

SimReply panelSetup(SimContext &context)
{
    return SimCommonCommands::restoreSetupBlock(context, PanelSetupMs);
}

// "HCSU <key>,<value>[,<key>,<value>...]"
SimReply hardcopySetup(SimContext &context)
{
    const ScpiCommand &command = context.command();
    // Arguments come in pairs, so an odd number means that a key has lost its value.
    if (command.argumentCount() == 0 || command.argumentCount() % 2 != 0)
        return context.fail(-109, "Missing parameter");
    // Checked whole before anything changes.
    QVector<QPair<QByteArray, QByteArray>> changes;
    for (int i = 0; i < command.argumentCount(); i += 2) {
        const QByteArray key = command.argument(i).toUpper();
        const QByteArray value = command.argument(i + 1).toUpper();
        bool known = false;
        // Key and value must match in the same row: "DEV,PNG" is accepted, "DEV,WHITE" is not,
        // although "WHITE" is allowed for "BCKG".
        for (const HardcopyKey &row : HardcopyKeys) {
            for (const char *allowed : row.values)
                known = known || (key == row.key && value == allowed);
        }
        if (!known)
            return context.fail(-224, "Illegal parameter value");
        changes.append({"HARDCOPY:" + key, value});
    }
    // Applied in the order given, so the last value wins when a key is repeated.
    for (const auto &change : qAsConst(changes))
        context.instrument().settings().setValue(change.first, change.second);
    return SimReply::nothing();
}

SimReply hardcopySetupQuery(SimContext &context)
{
    QByteArrayList pairs;
    // Lists every key in table order, changed or not. The power-on answer begins
    // "DEV,BMP,FORMAT,PORTRAIT".
    for (const HardcopyKey &row : HardcopyKeys)
        pairs << row.key << hardcopySetting(context.instrument(), row);
    return SimReply::text(answerHeader(context, QByteArray(), "HCSU", "HARDCOPY_SETUP") +
                          pairs.join(','));
}

// The image file's bytes, no block header.
SimReply screenDump(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    // Reads a hardcopy option with its power-on value as fallback. Within this function it hides
    // the helper of the same name, which has no such fallback.
    const auto setting = [&](const char *key) {
        for (const HardcopyKey &row : HardcopyKeys) {
            if (qstrcmp(row.key, key) == 0)
                return hardcopySetting(instrument, row);
        }
        return QByteArray();
    };
    // Only the remote destination sends the picture to the client, so "PRINTER" and "FILE" end in
    // an error before any time is spent on rendering.
    if (setting("DEST") != "REMOTE")
        return context.fail(-221, "Settings conflict");
    const QByteArray device = setting("DEV");
    QByteArray format;
    for (const auto &row : ImageFormats) {
        if (device == row.device)
            format = row.format;
    }
    // A white background selects the inverted look of the screen.
    const bool inverted = setting("BCKG") == "WHITE";
    instrument.occupy(ScreenDumpMs);
    return SimReply::text(
        SimScreen::render(instrument.settings(), format, models().look(instrument, inverted)));
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    // A new command needs an entry for each of its names, and queries are entries separate from
    // the set commands. "[C#:]" makes the channel prefix optional.
    entries += {
        {"PNSU?", panelSetupQuery},     {"PANEL_SETUP?", panelSetupQuery},
        {"PNSU", panelSetup},           {"PANEL_SETUP", panelSetup},
        {"PACU", defineCustom},         {"PARAMETER_CUSTOM", defineCustom},
        {"PACU?", customDefinition},    {"PARAMETER_CUSTOM?", customDefinition},
        {"[C#:]PAVA?", parameterValue}, {"[C#:]PARAMETER_VALUE?", parameterValue},
        {"HCSU", hardcopySetup},        {"HARDCOPY_SETUP", hardcopySetup},
        {"HCSU?", hardcopySetupQuery},  {"HARDCOPY_SETUP?", hardcopySetupQuery},
        {"SCDP", screenDump},           {"SCREEN_DUMP", screenDump},
    };
    entries += settings().commands(settingCommand);
    return entries;
}

}  // namespace

const SimFamily &LecroyWaveAceFamily::family()
{
    // Built once, on the first call; later calls return the same object, so the reference may be
    // kept.
    static const SimFamily family("LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27", {}, commands());
    return family;
}
