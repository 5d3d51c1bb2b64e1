/*
 * Simulates the Infiniium commands on top of the instrument's stored settings. Plain settings go
 * through a table, while the measurements on screen are kept as one text entry in the same store,
 * which the measuring commands extend, the clearing command empties and the results query turns
 * into names and values. Setups and screen pictures are made from that store as well, so a change
 * by one command shows in the answers of the others. Bad arguments are refused before anything is
 * stored.
 */
#include "keysightinfiniiumfamily.h"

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
// Eight measurements on four channels make 32 possible entries, so this limit can be reached.
constexpr int MaxMeasurements = 20;
// The Windows-based DSO takes its time over setups and screens.
constexpr int SetupMs = 200;
constexpr int ScreenMs = 400;
// How many acquisitions the statistics have seen.
constexpr int StatisticsCount = 100;
// The result state of a correct measurement.
const QByteArray ResultValid = "0";
// The measurements on screen, as "<key>:<channel>" joined by ','.
const QByteArray MeasurementList = "MEASURE:LIST";
const QByteArray InitialMeasurements = "FREQUENCY:1,VPP:2,VRMS:3";

const SimSettingTable &settings()
{
    // A row holds the command pattern, the storage key, the power-on value, the kind of value, the
    // allowed words and the number of channels. "%1" in a key takes the channel number, so channel
    // 2 has its scale under "CHANNEL2:SCALE".
    static const SimSettingTable table({
        {"TIMebase:SCALe", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CHANnel#:SCALe", "CHANNEL%1:SCALE", "0.1", SimSettingRow::Number, {}, Channels},
        {"CHANnel#:DISPlay", "CHANNEL%1:DISPLAY", "1", SimSettingRow::Switch, {}, Channels},
        {"MEASure:STATistics",
         "MEASURE:STATISTICS",
         "ON",
         SimSettingRow::Word,
         {"ON", "1", "CURRent", "MAXimum", "MEAN", "MINimum", "STDDev", "COUNt"},
         1},
        {"MEASure:SENDvalid", "MEASURE:SENDVALID", "0", SimSettingRow::Switch, {}, 1},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({{"", QSize(1024, 768)}});
    return table;
}

// The measurements that can be put on screen: command, key in the list,
// name in the results.
const struct Measurement
{
    const char *pattern;
    // Must be free of ':' and ',', which separate the key from the channel and one entry from the
    // next in the stored list.
    const char *key;
    const char *name;
    SimMeasurement::Quantity quantity;
} Measurements[] = {
    {"MEASure:FREQuency", "FREQUENCY", "Frequency", SimMeasurement::Frequency},
    {"MEASure:PERiod", "PERIOD", "Period", SimMeasurement::Period},
    {"MEASure:VPP", "VPP", "V p-p", SimMeasurement::PeakToPeak},
    {"MEASure:VAMPlitude", "VAMPLITUDE", "V amptd", SimMeasurement::Amplitude},
    {"MEASure:VMAX", "VMAX", "V max", SimMeasurement::Maximum},
    {"MEASure:VMIN", "VMIN", "V min", SimMeasurement::Minimum},
    {"MEASure:VAVerage", "VAVERAGE", "V avg", SimMeasurement::Mean},
    {"MEASure:VRMS", "VRMS", "V rms", SimMeasurement::Rms},
};

// ":DISPlay:DATA?" formats.
const struct
{
    const char *choice;
    const char *format;
} ImageFormats[] = {{"BMP", "BMP"}, {"PNG", "PNG"}, {"JPG", "JPG"}};

QByteArrayList measurementsShown(const SimSettings &values)
{
    // Three cases are told apart: nothing stored means the power-on measurements, "NONE" means
    // that the list was emptied, and anything else is the list itself. Storing an empty text for
    // an emptied list would bring the power-on measurements back.
    const QByteArray stored = values.value(MeasurementList);
    if (stored == "NONE")
        return {};
    return (stored.isEmpty() ? InitialMeasurements : stored).split(',');
}

void setMeasurementsShown(SimSettings &values, const QByteArrayList &list)
{
    values.setValue(MeasurementList, list.isEmpty() ? QByteArray("NONE") : list.join(','));
}

// Finds the row by matching the command header against the patterns. measure() uses the result
// without a null check, so it may only be registered for patterns that stand in Measurements.
const Measurement *measurementFor(const QByteArray &header)
{
    for (const Measurement &measurement : Measurements) {
        if (ScpiPattern(measurement.pattern).matches(header))
            return &measurement;
    }
    return nullptr;
}

const Measurement *measurementKeyed(const QByteArray &key)
{
    for (const Measurement &measurement : Measurements) {
        if (key == measurement.key)
            return &measurement;
    }
    return nullptr;
}

SimReply settingCommand(SimContext &context)
{
    return settings().apply(context);
}

SimReply setup(SimContext &context)
{
    // The list of measurements lives in the settings, so a changed list is part of the setup that
    // is sent.
    context.instrument().occupy(SetupMs);
    return context.blockReply(context.instrument().settings().serialize());
}

SimReply restoreSetup(SimContext &context)
{
    return SimCommonCommands::restoreSetupBlock(context, SetupMs);
}

// ":MEASure:<item> [<other options>,]CHANnel<n>" puts a measurement on screen.
SimReply measure(SimContext &context)
{
    const ScpiCommand &command = context.command();
    const Measurement *measurement = measurementFor(command.header());
    QVector<int> suffixes;
    if (command.argumentCount() == 0)
        return context.fail(-109, "Missing parameter");
    // The source is the last argument; options before it are accepted unread. An empty suffix list
    // reads as 0 here and fails the range check.
    if (!ScpiPattern("CHANnel#")
             .matches(command.argument(command.argumentCount() - 1), &suffixes) ||
        suffixes.value(0) < 1 || suffixes.value(0) > Channels)
        return context.fail(-224, "Illegal parameter value");
    const int channel = suffixes.value(0);
    SimSettings &values = context.instrument().settings();
    QByteArrayList shown = measurementsShown(values);
    // ":MEASure:VPP CHANnel2" gives the entry "VPP:2".
    const QByteArray entry = measurement->key + QByteArray(":") + QByteArray::number(channel);
    // A measurement already on screen is not added twice, and asking for it again succeeds even
    // when the list is full.
    if (!shown.contains(entry)) {
        if (shown.size() == MaxMeasurements)
            return context.fail(-221, "Settings conflict");
        shown.append(entry);
    }
    setMeasurementsShown(values, shown);
    return SimReply::nothing();
}

SimReply clearMeasurements(SimContext &context)
{
    setMeasurementsShown(context.instrument().settings(), {});
    return SimReply::nothing();
}

SimReply results(SimContext &context)
{
    const SimSettings &values = context.instrument().settings();
    // The comparisons below expect the stored word in capitals and at full length, "STDDEV" for
    // "STDDev". Words not compared, such as "MEAN" or "MAXIMUM", leave the current value in place,
    // which is right for a steady signal.
    const QByteArray statistics = settings().value(values, "MEASURE:STATISTICS");
    const bool sendValid = settings().value(values, "MEASURE:SENDVALID") == "1";
    QByteArrayList fields;
    for (const QByteArray &entry : measurementsShown(values)) {
        const QByteArrayList parts = entry.split(':');
        const Measurement *measurement = measurementKeyed(parts.value(0));
        const int channel = parts.value(1).toInt();
        // The list is read back from stored text, so an entry with an unknown key or channel is
        // left out of the answer; without this check the null row would be dereferenced below.
        if (!measurement || channel < 1 || channel > Channels)
            continue;
        const QByteArray value =
            SimMeasurement::text(SimMeasurement::value(values, channel, measurement->quantity));
        QByteArray first = value;
        if (statistics == "STDDEV")
            first = SimMeasurement::text(0);
        else if (statistics == "COUNT")
            first = QByteArray::number(StatisticsCount);
        // The order of the fields is the answer's format. With statistics "ON" and result states
        // on, "VPP:2" gives "V p-p(2)", the value, "0", then minimum, maximum, mean, standard
        // deviation and the count 100.
        fields << measurement->name + QByteArray("(") + QByteArray::number(channel) + ')' << first;
        if (sendValid)
            fields << ResultValid;
        // A steady signal: minimum, maximum and mean equal the current value.
        if (statistics == "ON" || statistics == "1")
            fields << value << value << value << SimMeasurement::text(0)
                   << QByteArray::number(StatisticsCount);
    }
    return SimReply::text(fields.join(','));
}

// ":DISPlay:DATA? [<format>[,<area>[,<palette>]]]"
SimReply screen(SimContext &context)
{
    const ScpiCommand &command = context.command();
    QByteArray format = "BMP";
    if (command.argumentCount() > 3)
        return context.fail(-108, "Parameter not allowed");
    if (command.argumentCount() > 0) {
        // The default holds only when no format is given. Clearing it first leaves an unknown
        // format empty, which is refused below.
        format.clear();
        for (const auto &row : ImageFormats) {
            if (command.argument(0).compare(row.choice, Qt::CaseInsensitive) == 0)
                format = row.format;
        }
    }
    // Area and palette are optional and are checked only for a known word; the rendering is given
    // the format alone.
    const bool area = command.argumentCount() < 2 ||
                      ScpiPattern("SCReen").matches(command.argument(1)) ||
                      ScpiPattern("GRATicule").matches(command.argument(1));
    const bool palette = command.argumentCount() < 3 ||
                         ScpiPattern("COLor").matches(command.argument(2)) ||
                         ScpiPattern("GRAYscale").matches(command.argument(2));
    if (format.isEmpty() || !area || !palette)
        return context.fail(-224, "Illegal parameter value");
    SimInstrument &instrument = context.instrument();
    // Comes after the checks, so a refused command does not occupy the instrument.
    instrument.occupy(ScreenMs);
    return context.blockReply(
        SimScreen::render(instrument.settings(), format, models().look(instrument, false)));
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"*LRN?", setup},
        {"SYSTem:SETup?", setup},
        {"SYSTem:SETup", restoreSetup},
        {"MEASure:CLEar", clearMeasurements},
        {"MEASure:RESults?", results},
        {"DISPlay:DATA?", screen},
    };
    // One handler serves all the measurements and finds its row again from the header. A pattern
    // added to this table is not passed on to the InfiniiVision by itself, as that family keeps
    // its own list.
    for (const Measurement &measurement : Measurements) {
        entries.append({measurement.pattern, measure});
    }
    entries += settings().commands(settingCommand);
    return entries;
}

}  // namespace

const SimFamily &KeysightInfiniiumFamily::family()
{
    static const SimFamily family("KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102", {},
                                  commands());
    return family;
}
