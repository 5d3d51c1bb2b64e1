/*
 * Defines the commands of the "tektronix" family and what each one does to the instrument. Plain
 * settings are rows of one SimSettingTable and share the handler setting(); measurements,
 * directories, files and screenshots have handlers of their own, which read that table for their
 * options. A handler reports a problem through context.fail() and otherwise returns an answer or
 * nothing. Queries that follow the HEADer setting send their reply through answer(), while learn()
 * and readFile() return theirs directly.
 */
#include "tektronixfamily.h"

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

// Limits the suffix of the CH# rows. The source choices CH1 to CH4 are spelled out in settings()
// and must be changed along with it.
constexpr int Channels = 4;
// Bounds both the MEAS# rows and the check in measurementValue(), which does not go through the
// table.
constexpr int Measurements = 4;
// Saving a screen image takes the DSO a moment; "*WAI" waits for it.
constexpr int SaveImageMs = 400;
constexpr int LearnMs = 100;

// The second column is the key in SimSettings, shared with code outside this family: the
// horizontal scale is stored as "TIMEBASE:SCALE", which SimSettings already fills at power-on, so
// that value takes precedence over the initial one here.
const SimSettingTable &settings()
{
    // In the order "*LRN?" reports them.
    static const SimSettingTable table({
        {"HEADer", "HEADER", "0", SimSettingRow::Switch, {}, 1},
        {"VERBose", "VERBOSE", "1", SimSettingRow::Switch, {}, 1},
        {"ACQuire:MODe",
         "ACQUIRE:MODE",
         "SAMPLE",
         SimSettingRow::Word,
         {"SAMple", "PEAKdetect", "HIRes", "AVErage", "ENVelope"},
         1},
        {"HORizontal:MODe:SCAle", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CH#:SCAle", "CH%1:SCALE", "0.1", SimSettingRow::Number, {}, Channels},
        {"CH#:POSition", "CH%1:POSITION", "0", SimSettingRow::Number, {}, Channels},
        {"CH#:COUPling",
         "CH%1:COUPLING",
         "DC",
         SimSettingRow::Word,
         {"AC", "DC", "DCREJect"},
         Channels},
        {"TRIGger:A:LEVel:CH#", "TRIGGER:A:LEVEL:CH%1", "0", SimSettingRow::Number, {}, Channels},
        {"MEASUrement:MEAS#:TYPe",
         "MEASUREMENT:MEAS%1:TYPE",
         "FREQUENCY",
         SimSettingRow::Word,
         {"FREQuency", "PERIod", "PK2Pk", "AMPlitude", "MEAN", "RMS", "MAXimum", "MINImum"},
         Measurements},
        {"MEASUrement:MEAS#:SOUrce1",
         "MEASUREMENT:MEAS%1:SOURCE1",
         "CH%1",
         SimSettingRow::Word,
         {"CH1", "CH2", "CH3", "CH4"},
         Measurements},
        {"SAVe:IMAGe:COMPosition",
         "SAVE:IMAGE:COMPOSITION",
         "NORMAL",
         SimSettingRow::Word,
         {"NORMal", "INVErted"},
         1},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({
        {"MSO2", QSize(1280, 800)},
        {"DPO", QSize(1024, 768)},
        {"DSA", QSize(1024, 768)},
        {"", QSize(1920, 1080)},
    });
    return table;
}

// What MEASUrement:MEAS<n>:TYPe names.
const struct
{
    // Spelled as the table stores a Word, in long form and upper case ("PK2Pk" as "PK2PK"). Each
    // TYPe choice in settings() needs a row here, or its value query ends in error -200.
    const char *type;
    SimMeasurement::Quantity quantity;
} MeasurementTypes[] = {
    {"FREQUENCY", SimMeasurement::Frequency}, {"PERIOD", SimMeasurement::Period},
    {"PK2PK", SimMeasurement::PeakToPeak},    {"AMPLITUDE", SimMeasurement::Amplitude},
    {"MEAN", SimMeasurement::Mean},           {"RMS", SimMeasurement::Rms},
    {"MAXIMUM", SimMeasurement::Maximum},     {"MINIMUM", SimMeasurement::Minimum},
};

// Image formats by file name extension.
const struct
{
    const char *extension;
    const char *format;
} ImageFormats[] = {{".PNG", "PNG"}, {".BMP", "BMP"}, {".JPG", "JPG"}};

// The table stores a Switch as "1" or "0", so "ON" needs no case of its own.
bool headersOn(SimContext &context)
{
    return settings().value(context.instrument().settings(), "HEADER") == "1";
}

SimReply answer(SimContext &context, const SimReply &reply)
{
    return headersOn(context) ? SimSettingTable::withHeader(context, reply) : reply;
}

// Accepts exactly one non-empty string argument and leaves path untouched otherwise. The callers
// report every such refusal as -109.
bool pathArgument(SimContext &context, QString *path)
{
    QByteArray text;
    if (context.command().argumentCount() != 1 || !context.command().stringArgument(0, &text) ||
        text.isEmpty())
        return false;
    *path = QString::fromUtf8(text);
    return true;
}

SimReply setting(SimContext &context)
{
    return answer(context, settings().apply(context));
}

// Does not use answer(), since each unit already carries its own header. With HEADER 0 and VERBOSE
// 1 the text starts ":HEADER 0;:VERBOSE 1;:ACQUIRE:MODE SAMPLE"; with VERBOSE 0 it starts ":HEAD
// 0;:VERB 0;:ACQ:MOD SAMPLE". Only headers are shortened, values stay long. The leading colon
// makes each unit start again at the root of the command tree.
SimReply learn(SimContext &context)
{
    const SimSettings &values = context.instrument().settings();
    const bool verbose = settings().value(values, "VERBOSE") == "1";
    context.instrument().occupy(LearnMs);
    return SimReply::text(settings().learn(values, verbose).join(';'));
}

SimReply measurementValue(SimContext &context)
{
    // The suffix is checked here because the table's value() does no range check.
    const int measurement = context.suffix(0);
    if (measurement < 1 || measurement > Measurements)
        return context.fail(-114, "Header suffix out of range");
    const SimSettings &values = context.instrument().settings();
    const QByteArray type = settings().value(values, "MEASUREMENT:MEAS%1:TYPE", measurement);
    const QByteArray source = settings().value(values, "MEASUREMENT:MEAS%1:SOURCE1", measurement);
    // Skips "CH", so "CH3" gives channel 3. A measurement whose source was never set uses the
    // channel of its own number, as the initial value is "CH%1".
    const int channel = source.mid(2).toInt();
    for (const auto &row : MeasurementTypes) {
        if (type == row.type) {
            const double value = SimMeasurement::value(values, channel, row.quantity);
            return answer(context, SimReply::text(SimMeasurement::text(value)));
        }
    }
    return context.fail(-200, "Execution error");
}

SimReply changeDirectory(SimContext &context)
{
    QString path;
    if (!pathArgument(context, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().changeDirectory(path))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

SimReply currentDirectory(SimContext &context)
{
    const QString directory = context.instrument().fileSystem().currentDirectory();
    // The path is sent as a quoted string, in UTF-8 like the paths pathArgument() reads.
    return answer(context, SimReply::text('"' + directory.toUtf8() + '"'));
}

SimReply makeDirectory(SimContext &context)
{
    QString path;
    if (!pathArgument(context, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().makeDirectory(path))
        return context.fail(-257, "File name error");
    return SimReply::nothing();
}

// Lists the current directory as quoted names joined by commas, for example "A.SET","B.PNG". An
// empty directory gives an empty text.
SimReply listDirectory(SimContext &context)
{
    SimFileSystem &files = context.instrument().fileSystem();
    QByteArrayList names;
    for (const QString &name : files.list(files.currentDirectory()))
        names.append('"' + name.toUtf8() + '"');
    return answer(context, SimReply::text(names.join(',')));
}

SimReply deleteFile(SimContext &context)
{
    QString path;
    if (!pathArgument(context, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().removeFile(path))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

// The file's bytes as they are: no block header, no answer header.
SimReply readFile(SimContext &context)
{
    QString path;
    QByteArray data;
    if (!pathArgument(context, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().readFile(path, &data))
        return context.fail(-256, "File name not found");
    // The header of this command has no '?', so withHeader() would cut off its last letter,
    // besides putting text in front of the file's bytes.
    return SimReply::text(data);
}

SimReply saveImage(SimContext &context)
{
    QString path;
    if (!pathArgument(context, &path))
        return context.fail(-109, "Missing parameter");
    // The extension alone picks the format, in either case: "shot.png" is drawn as PNG. An unknown
    // one is refused before anything is drawn or written.
    const char *format = nullptr;
    for (const auto &row : ImageFormats) {
        if (path.endsWith(QLatin1String(row.extension), Qt::CaseInsensitive))
            format = row.format;
    }
    if (!format)
        return context.fail(-257, "File name error");
    SimInstrument &instrument = context.instrument();
    // Compares with the stored long form, so "INVE" and "INVErted" need no separate handling here.
    const bool inverted =
        settings().value(instrument.settings(), "SAVE:IMAGE:COMPOSITION") == "INVERTED";
    const QByteArray image =
        SimScreen::render(instrument.settings(), format, models().look(instrument, inverted));
    if (!instrument.fileSystem().writeFile(path, image))
        return context.fail(-256, "File name not found");
    // Reached only after the file was written, so a failed save does not occupy the instrument.
    instrument.occupy(SaveImageMs);
    return SimReply::nothing();
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"*LRN?", learn},
        {"MEASUrement:MEAS#:VALue?", measurementValue},
        {"FILESystem:CWD", changeDirectory},
        {"FILESystem:CWD?", currentDirectory},
        {"FILESystem:MKDir", makeDirectory},
        {"FILESystem:DIR?", listDirectory},
        {"FILESystem:DELEte", deleteFile},
        {"FILESystem:READFile", readFile},
        {"SAVe:IMAGe", saveImage},
    };
    // Adds a command and a query for each row, all served by setting(), so a new plain setting
    // needs only a row in settings().
    entries += settings().commands(setting);
    return entries;
}

}  // namespace

// Built on the first call and shared afterwards. commands() runs before the family is constructed
// and creates the settings table on the way, so the table is destroyed after the family, and the
// query patterns its entries were made from last as long as the family does.
const SimFamily &TektronixFamily::family()
{
    static const SimFamily family("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433",
                                  {"C:/Users/Public/Tektronix/TekScope"}, commands());
    return family;
}
