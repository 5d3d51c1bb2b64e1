/*
 * Simulates an oscilloscope that answers SCPI commands about its setup, measurement statistics and
 * screen. One static family object ties command patterns to handlers. A handler takes its
 * arguments and the instrument's settings from the SimContext and returns either a reply or a
 * numbered error through fail(). The settings written by the plain setting commands are the same
 * ones that the setup block, the measurements and the drawing read. The tables are built on first
 * use and shared afterwards.
 */
#include "rigol1000zfamily.h"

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

// Serves twice: as the count of the CHANnel# rows and as the upper limit for the source that
// statisticItem accepts.
constexpr int Channels = 4;
// The DS1000Z sends every block with nine length digits.
constexpr int BlockDigits = 9;
// Drawing a PNG and applying a setup keep the DSO busy for a while.
constexpr int ScreenMs = 600;
// Passed to the common restore handler, while the setup query adds no busy time of its own.
constexpr int SetupMs = 300;

const SimSettingTable &settings()
{
    // A row holds the command pattern, the name in the settings, the initial value, the kind, the
    // accepted words and the number of suffixes. With suffix 2, "CHANNEL%1:SCALE" becomes
    // "CHANNEL2:SCALE".
    static const SimSettingTable table({
        {"TIMebase[:MAIN]:SCALe", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CHANnel#:SCALe", "CHANNEL%1:SCALE", "1", SimSettingRow::Number, {}, Channels},
        {"CHANnel#:DISPlay", "CHANNEL%1:DISPLAY", "1", SimSettingRow::Switch, {}, Channels},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({{"", QSize(800, 480)}});
    return table;
}

// The items of ":MEASure:STATistic:ITEM?"; for a sine the top and base are
// its maximum and minimum.
const struct
{
    const char *item;
    SimMeasurement::Quantity quantity;
} Items[] = {
    {"VMAX", SimMeasurement::Maximum},   {"VMIN", SimMeasurement::Minimum},
    {"VPP", SimMeasurement::PeakToPeak}, {"VTOP", SimMeasurement::Maximum},
    {"VBASe", SimMeasurement::Minimum},  {"VAMP", SimMeasurement::Amplitude},
    {"VAVG", SimMeasurement::Mean},      {"VRMS", SimMeasurement::Rms},
    {"PERiod", SimMeasurement::Period},  {"FREQuency", SimMeasurement::Frequency},
};

// The statistics of a steady signal: every one but the deviation is the
// current value.
const struct
{
    const char *type;
    // True selects the answer 0, because a signal that does not change has no spread.
    bool deviation;
} Types[] = {
    {"MAXimum", false},  {"MINimum", false},  {"CURRent", false},
    {"AVERages", false}, {"DEViation", true},
};

const struct
{
    const char *choice;
    // The name passed to SimScreen::render. Both BMP depths lead to the same format, so they give
    // the same kind of picture.
    const char *format;
} ImageFormats[] = {{"BMP24", "BMP"}, {"BMP8", "BMP"}, {"PNG", "PNG"}, {"JPEG", "JPG"}};

bool isSwitch(const QByteArray &text)
{
    const QByteArray word = text.toUpper();
    return word == "ON" || word == "OFF" || word == "1" || word == "0";
}

SimReply settingCommand(SimContext &context)
{
    return settings().apply(context);
}

// Sends the serialized settings as a block. With nine length digits, 5000 bytes start with
// "#9000005000".
SimReply setup(SimContext &context)
{
    return context.blockReply(context.instrument().settings().serialize(), BlockDigits);
}

SimReply restoreSetup(SimContext &context)
{
    return SimCommonCommands::restoreSetupBlock(context, SetupMs);
}

// ":MEASure:STATistic:ITEM? <type>,<item>[,CHANnel<n>]"; without a source,
// channel 1.
SimReply statisticItem(SimContext &context)
{
    const ScpiCommand &command = context.command();
    if (command.argumentCount() < 2 || command.argumentCount() > 3)
        return context.fail(-109, "Missing parameter");
    bool deviation = false;
    bool typeKnown = false;
    for (const auto &type : Types) {
        if (ScpiPattern(type.type).matches(command.argument(0))) {
            typeKnown = true;
            deviation = type.deviation;
        }
    }
    const SimMeasurement::Quantity *quantity = nullptr;
    for (const auto &item : Items) {
        if (ScpiPattern(item.item).matches(command.argument(1)))
            quantity = &item.quantity;
    }
    // Channel 1 stands unless a third argument is given. An argument that is no channel turns into
    // 0, which the range check below refuses together with unknown types and items.
    QVector<int> suffixes{1};
    if (command.argumentCount() == 3 &&
        !ScpiPattern("CHANnel#").matches(command.argument(2), &suffixes))
        suffixes = {0};
    const int channel = suffixes.value(0);
    if (!typeKnown || !quantity || channel < 1 || channel > Channels)
        return context.fail(-224, "Illegal parameter value");
    const double value =
        deviation ? 0 : SimMeasurement::value(context.instrument().settings(), channel, *quantity);
    // Six decimals and a small "e": -0.9 becomes "-9.000000e-01", and a deviation "0.000000e+00".
    return SimReply::text(QByteArray::number(value, 'e', 6));
}

// ":DISPlay:DATA? [<colour>,<invert>,<format>]"
SimReply screen(SimContext &context)
{
    const ScpiCommand &command = context.command();
    QByteArray format = "BMP";
    bool inverted = false;
    if (command.argumentCount() != 0) {
        if (command.argumentCount() != 3)
            return context.fail(-109, "Missing parameter");
        // Emptied so that a format name missing from ImageFormats can be told from the default: it
        // stays empty and ends in error -224.
        format.clear();
        for (const auto &row : ImageFormats) {
            if (command.argument(2).compare(row.choice, Qt::CaseInsensitive) == 0)
                format = row.format;
        }
        if (format.isEmpty() || !isSwitch(command.argument(0)) || !isSwitch(command.argument(1)))
            return context.fail(-224, "Illegal parameter value");
        inverted = command.argument(1).toUpper() == "ON" || command.argument(1) == "1";
    }
    SimInstrument &instrument = context.instrument();
    // Reached after the arguments have passed, so a refused command does not make the instrument
    // busy.
    instrument.occupy(ScreenMs);
    return context.blockReply(
        SimScreen::render(instrument.settings(), format, models().look(instrument, inverted)),
        BlockDigits);
}

QVector<SimCommandEntry> commands()
{
    // The common commands come first, then the handlers above, then one entry set for the settings
    // table, which settingCommand serves.
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"SYSTem:SETup?", setup},
        {"SYSTem:SETup", restoreSetup},
        {"MEASure:STATistic:ITEM?", statisticItem},
        {"DISPlay:DATA?", screen},
    };
    entries += settings().commands(settingCommand);
    return entries;
}

}  // namespace

const SimFamily &Rigol1000zFamily::family()
{
    // The command list is built once, with the object. The empty list stands for the storage
    // folders, as none of the handlers here works on files.
    static const SimFamily family("RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4", {},
                                  commands());
    return family;
}
