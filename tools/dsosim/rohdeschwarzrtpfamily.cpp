/*
 * Serves the commands of a simulated DSO that works through files. The handlers check their
 * arguments, act on the instrument's file system or settings, and return a reply or an SCPI error.
 * Plain settings go through one table, whose values the hardcopy and the measurement reply read
 * back. A hardcopy depends on earlier commands: destination and file name must be set before it is
 * triggered.
 */
#include "rohdeschwarzrtpfamily.h"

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
constexpr int Measurements = 8;
constexpr int SaveMs = 100;
constexpr int HardCopyMs = 400;

// Keys of the two values hardCopy() needs; their own handlers store them, since settings() has no
// row for either.
const QByteArray HardCopyDestination = "HCOPY:DESTINATION";
const QByteArray HardCopyFile = "MMEMORY:NAME";
// Where a setup file ends: the checksum line of SimSettings::serialize().
const QByteArray SetupEnd = "\nCHECKSUM ";

// Shared by commands(), which takes the table's entries, and by the handlers that read values, so
// both use the same keys.
const SimSettingTable &settings()
{
    static const SimSettingTable table({
        {"TIMebase:SCALe", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CHANnel#:SCALe", "CHANNEL%1:SCALE", "0.1", SimSettingRow::Number, {}, Channels},
        {"MEASurement#:MAIN",
         "MEASUREMENT%1:MAIN",
         "FREQUENCY",
         SimSettingRow::Word,
         {"FREQuency", "PERiod", "PEAK", "AMPLitude", "MEAN", "RMS", "HIGH", "LOW"},
         Measurements},
        {"MEASurement#:SOURce",
         "MEASUREMENT%1:SOURCE",
         "C%1W1",
         SimSettingRow::Word,
         {"C1W1", "C2W1", "C3W1", "C4W1"},
         Measurements},
        {"SYSTem:DISPlay:UPDate", "SYSTEM:DISPLAY:UPDATE", "0", SimSettingRow::Switch, {}, 1},
        {"HCOPy:DEVice:LANGuage",
         "HCOPY:DEVICE:LANGUAGE",
         "PNG",
         SimSettingRow::Word,
         {"PNG", "BMP", "JPG"},
         1},
        {"HCOPy:DEVice:COLor", "HCOPY:DEVICE:COLOR", "1", SimSettingRow::Switch, {}, 1},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({{"HMO", QSize(640, 480)}, {"", QSize(1280, 800)}});
    return table;
}

// Ties each word of the "MEASurement#:MAIN" row to the quantity to compute. The strings are the
// upper-case long forms, such as "AMPLITUDE" for "AMPLitude"; a word added to the table needs a
// row here too, or its result ends in error -200.
const struct
{
    const char *main;
    SimMeasurement::Quantity quantity;
} MainMeasurements[] = {
    {"FREQUENCY", SimMeasurement::Frequency}, {"PERIOD", SimMeasurement::Period},
    {"PEAK", SimMeasurement::PeakToPeak},     {"AMPLITUDE", SimMeasurement::Amplitude},
    {"MEAN", SimMeasurement::Mean},           {"RMS", SimMeasurement::Rms},
    {"HIGH", SimMeasurement::Maximum},        {"LOW", SimMeasurement::Minimum},
};

// Takes argument 0 as a path, quoted or plain, and requires exactly count arguments, so a surplus
// one is refused as well. An empty string in quotes is refused here, since stringArgument()
// accepts it.
bool pathArgument(const SimContext &context, int count, QString *path)
{
    QByteArray text;
    if (context.command().argumentCount() != count || !context.command().stringArgument(0, &text) ||
        text.isEmpty())
        return false;
    *path = QString::fromUtf8(text);
    return true;
}

SimReply setting(SimContext &context)
{
    return settings().apply(context);
}

// An existing directory is no error: drivers make their folder every time.
SimReply makeDirectory(SimContext &context)
{
    QString path;
    if (!pathArgument(context, 1, &path))
        return context.fail(-109, "Missing parameter");
    SimFileSystem &files = context.instrument().fileSystem();
    // Changing into the directory serves as the test that it exists, so the current one is
    // remembered and put back; otherwise the command would leave the instrument in another
    // directory.
    const QString current = files.currentDirectory();
    if (files.changeDirectory(path))
        files.changeDirectory(current);
    else if (!files.makeDirectory(path))
        return context.fail(-257, "File name error");
    return SimReply::nothing();
}

SimReply saveSetup(SimContext &context)
{
    QString path;
    if (!pathArgument(context, 1, &path))
        return context.fail(-109, "Missing parameter");
    SimInstrument &instrument = context.instrument();
    if (!instrument.fileSystem().writeFile(path, instrument.settings().serialize()))
        return context.fail(-256, "File name not found");
    instrument.occupy(SaveMs);
    return SimReply::nothing();
}

SimReply recallSetup(SimContext &context)
{
    QString path;
    QByteArray setup;
    if (!pathArgument(context, 1, &path))
        return context.fail(-109, "Missing parameter");
    SimInstrument &instrument = context.instrument();
    if (!instrument.fileSystem().readFile(path, &setup))
        return context.fail(-256, "File name not found");
    // Finds the line feed that ends the last checksum line and cuts after it. A file ending in
    // "\nCHECKSUM 7\n\r\n" is restored up to and including the line feed after the 7; if that line
    // feed is missing, end is -1 and the recall fails with -161.
    const int end = setup.indexOf('\n', setup.lastIndexOf(SetupEnd) + SetupEnd.size());
    if (end < 0 || !instrument.settings().restore(setup.left(end + 1)))
        return context.fail(-161, "Invalid block data");
    instrument.occupy(SaveMs);
    return SimReply::nothing();
}

SimReply fileData(SimContext &context)
{
    QString path;
    QByteArray data;
    if (!pathArgument(context, 1, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().readFile(path, &data))
        return context.fail(-256, "File name not found");
    return context.blockReply(data);
}

SimReply writeFileData(SimContext &context)
{
    QString path;
    QByteArray data;
    if (!pathArgument(context, 2, &path))
        return context.fail(-109, "Missing parameter");
    // Checked before the write, so a block with fewer bytes than it announces leaves the file
    // untouched.
    if (!context.command().blockArgument(1, &data))
        return context.fail(-104, "Data type error");
    if (!context.instrument().fileSystem().writeFile(path, data))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

SimReply hardCopyFile(SimContext &context)
{
    QString path;
    if (!pathArgument(context, 1, &path))
        return context.fail(-109, "Missing parameter");
    context.instrument().settings().setValue(HardCopyFile, path.toUtf8());
    return SimReply::nothing();
}

SimReply hardCopyDestination(SimContext &context)
{
    QString destination;
    if (!pathArgument(context, 1, &destination))
        return context.fail(-109, "Missing parameter");
    // Upper case because hardCopy() compares with "MMEM" exactly, so 'mmem' works too. Other words
    // are accepted here and refused only when the hardcopy is triggered.
    context.instrument().settings().setValue(HardCopyDestination, destination.toUpper().toUtf8());
    return SimReply::nothing();
}

SimReply hardCopy(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    const SimSettings &values = instrument.settings();
    // The name is not cleared afterwards, so a second hardcopy without a new "MMEMory:NAME" goes
    // to the same path.
    const QString path = QString::fromUtf8(values.value(HardCopyFile));
    if (values.value(HardCopyDestination) != "MMEM" || path.isEmpty())
        return context.fail(-221, "Settings conflict");
    const QByteArray format = settings().value(values, "HCOPY:DEVICE:LANGUAGE");
    const QByteArray image = SimScreen::render(values, format, models().look(instrument, false));
    if (!instrument.fileSystem().writeFile(path, image))
        return context.fail(-256, "File name not found");
    instrument.occupy(HardCopyMs);
    return SimReply::nothing();
}

SimReply measurementResult(SimContext &context)
{
    // The number of the "#" node. It needs the range check because the pattern itself takes
    // suffixes of up to six digits: "MEAS9:RES?" gets this far and fails with -114.
    const int measurement = context.suffix(0);
    if (measurement < 1 || measurement > Measurements)
        return context.fail(-114, "Header suffix out of range");
    const SimSettings &values = context.instrument().settings();
    const QByteArray main = settings().value(values, "MEASUREMENT%1:MAIN", measurement);
    const QByteArray source = settings().value(values, "MEASUREMENT%1:SOURCE", measurement);
    // The source has the form "C<n>W1", so the character at index 1 is the channel: "C3W1" gives
    // 3.
    const int channel = source.mid(1, 1).toInt();
    for (const auto &row : MainMeasurements) {
        if (main == row.main)
            return SimReply::text(
                SimMeasurement::text(SimMeasurement::value(values, channel, row.quantity)));
    }
    return context.fail(-200, "Execution error");
}

SimReply goToLocal(SimContext &)
{
    return SimReply::nothing();
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    // The "?" is part of a pattern, so "MMEMory:DATA?" and "MMEMory:DATA" are separate entries and
    // a header can match just one of them.
    entries += {
        {"MMEMory:MDIRectory", makeDirectory},
        {"MMEMory:SAV", saveSetup},
        {"MMEMory:RCL", recallSetup},
        {"MMEMory:DATA?", fileData},
        {"MMEMory:DATA", writeFileData},
        {"MMEMory:NAME", hardCopyFile},
        {"HCOPy:DESTination", hardCopyDestination},
        {"HCOPy[:IMMediate]", hardCopy},
        {"MEASurement#:RESult[:ACTual]?", measurementResult},
        {"&GTL", goToLocal},
    };
    entries += settings().commands(setting);
    return entries;
}

}  // namespace

const SimFamily &RohdeSchwarzRtpFamily::family()
{
    static const SimFamily family("Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0", {"C:"},
                                  commands());
    return family;
}
