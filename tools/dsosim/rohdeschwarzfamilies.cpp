/*
 * Simulates six oscilloscope families with one shared set of SCPI handlers. A Family pairs a
 * SimFamily, which lists the commands, with a Profile that holds what the handlers must do
 * differently: number format, picture size, ink saving, quirks and busy times. A handler finds the
 * profile through the instrument's family, works on the instrument's settings and file system, and
 * returns data, nothing or a numbered error. Hardcopies and waveform exports need several commands
 * in order: first the file name, then the command that writes the file, then "MMEMory:DATA?" to
 * fetch it.
 */
#include "rohdeschwarzfamilies.h"

#include <QtMath>

#include <cctype>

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
// Limits the suffix of "MEASurement<n>" in measurementResult and sets the number of MAIN and
// SOURce settings, so both accept 1 to 4.
constexpr int Measurements = 4;
constexpr int Divisions = 10;
// Spread over the whole width of the screen, which makes 50 points for one of the 10 divisions.
constexpr int WaveformPoints = 500;
// Storage slots of "MMEMory:STORe:STATe" and "MMEMory:LOAD:STATe".
constexpr int StateSlots = 10;

// Names in SimSettings that the shared handlers read.
const QByteArray Destination = "HCOPY:DESTINATION";
// The name is kept as UTF-8 bytes and decoded where a file is written. An empty value means that
// no name was set, and hardcopy then refuses to run.
const QByteArray FileName = "MMEMORY:NAME";
const QByteArray ExportName = "EXPORT:WAVEFORM:NAME";
const QByteArray Acquisition = "ACQUIRE:STATE";

// Measurement answers: digits after the point and of the exponent
// ("1.000E+3" with 3 and 1).
struct NumberFormat
{
    int decimals;
    // The least number of digits. A longer exponent is not cut: with 1, the exponent 3 gives "E+3"
    // and 12 gives "E+12".
    int exponentDigits;
};

// The setting and value that make a hardcopy ink-saving; none: never.
struct InkSaving
{
    // The name used in the family's setting table, such as "HCOPY:INVERSE", and not the command
    // pattern. A null pointer keeps hardcopy from looking anything up.
    const char *setting;
    // Compared as text with the stored value, so it has to be spelled as the table stores it:
    // "INVERTED", not "INV".
    const char *value;
};

// How long saving or recalling a setup and drawing a hardcopy keep the DSO
// busy.
struct Durations
{
    // Also the busy time after exportWaveform has written its file.
    int saveMs;
    int hardcopyMs;
};

// Bit flags that a profile joins with "|": AddsExtension | QuotesCsv is 5. A further quirk needs a
// free power of two, or has() would mix it up with another one.
enum Quirk {
    NoQuirks = 0,
    // The DSO adds the format's extension to the hardcopy's file name.
    AddsExtension = 1,
    // A recalled setup file must be exactly as saved: the line end that a
    // download adds is a checksum error.
    ExactRecall = 2,
    // "CHANnel<n>:DATA?" in CSV format puts the values in double quotes.
    QuotesCsv = 4,
};

// What differs between the families beyond their command tables.
struct Profile
{
    // Points to the function that returns the family's table. The command list is built from that
    // same table, so a value set by a command is found again when a handler looks it up by name.
    const SimSettingTable &(*settings)();
    SimModelTable models;
    NumberFormat numbers;
    InkSaving inkSaving;
    int quirks;
    Durations durations;

    // Tests a single bit. NoQuirks has no bits and therefore gives false.
    bool has(Quirk quirk) const { return quirks & quirk; }
};

// Keeps both parts in one static object, so that the address of the SimFamily leads back to its
// profile in profileOf.
struct Family
{
    Profile profile;
    SimFamily family;
};

// Declared ahead because the two sides need each other: the handlers reach the profiles through
// these functions, and the function bodies further down name the handlers in their command lists.
const Family &hmoFamily();
const Family &mxoFamily();
const Family &rthFamily();
const Family &rtoFamily();
const Family &rtbFamily();
const Family &rtpFamily();

// Only the families of this file reach its handlers.
const Profile &profileOf(const SimContext &context)
{
    // Families are told apart by address, not by content. A copy of a SimFamily would match none
    // of the entries below and would get the profile of hmoFamily.
    const SimFamily *family = &context.instrument().family();
    // hmoFamily is not in this list because it is the fallback. A new family has to be added here,
    // or its commands would run with the wrong number format, settings table and busy times.
    // Calling get() builds a family that was not used before.
    for (const Family &(*get)() : {mxoFamily, rthFamily, rtoFamily, rtbFamily, rtpFamily}) {
        if (family == &get().family)
            return get().profile;
    }
    return hmoFamily().profile;
}

// The types of "MEASurement<n>:MAIN" and what they measure.
const struct
{
    // The full word in capitals, as the settings hold it. A word that a MAIN setting accepts needs
    // a row here, otherwise measurementResult ends in error -200.
    const char *type;
    SimMeasurement::Quantity quantity;
} MeasurementTypes[] = {
    {"FREQUENCY", SimMeasurement::Frequency}, {"PERIOD", SimMeasurement::Period},
    {"PEAK", SimMeasurement::PeakToPeak},     {"AMPLITUDE", SimMeasurement::Amplitude},
    {"MEAN", SimMeasurement::Mean},           {"RMS", SimMeasurement::Rms},
    {"UPEAKVALUE", SimMeasurement::Maximum},  {"LPEAKVALUE", SimMeasurement::Minimum},
    {"PDCYCLE", SimMeasurement::DutyCycle},   {"HIGH", SimMeasurement::Maximum},
    {"LOW", SimMeasurement::Minimum},
};

// The channel of a source: "CH2", "C2" and the RTP's "C2W1" are channel 2.
int channelOf(const QByteArray &source)
{
    // Takes the first run of digits and ignores what follows, so "C2W1" gives 2 and not 21. A
    // source without digits leaves an empty text, which toInt() turns into 0, a number no channel
    // has.
    int start = 0;
    while (start < source.size() && !std::isdigit(static_cast<unsigned char>(source.at(start))))
        ++start;
    int end = start;
    while (end < source.size() && std::isdigit(static_cast<unsigned char>(source.at(end))))
        ++end;
    return source.mid(start, end - start).toInt();
}

// Settings every family has; sources are named "CH<n>" or "C<n>".
QVector<SimSettingRow> commonRows(const char *sourceInitial, const QVector<const char *> &sources)
{
    // In a row, "#" in the pattern is the command's suffix and "%1" in the name takes its number,
    // so "CHANnel2:SCALe" is kept as "CHANNEL2:SCALE". The handlers look values up by these names,
    // so renaming one here means changing the lookups too.
    return {
        {"TIMebase:SCALe", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CHANnel#:SCALe", "CHANNEL%1:SCALE", "0.5", SimSettingRow::Number, {}, Channels},
        {"CHANnel#:STATe", "CHANNEL%1:STATE", "1", SimSettingRow::Switch, {}, Channels},
        {"MEASurement#:MAIN",
         "MEASUREMENT%1:MAIN",
         "FREQUENCY",
         SimSettingRow::Word,
         {"FREQuency", "PERiod", "PEAK", "AMPLitude", "MEAN", "RMS", "UPEakvalue", "LPEakvalue",
          "PDCYcle"},
         Measurements},
        {"MEASurement#:SOURce", "MEASUREMENT%1:SOURCE", sourceInitial, SimSettingRow::Word, sources,
         Measurements},
    };
}

// These lists are created at program start, unlike the tables, which are created on first use and
// copy them. A family may therefore be requested from main() onwards, but not from a static object
// of another file.
const QVector<const char *> ChSources{"CH1", "CH2", "CH3", "CH4"};
const QVector<const char *> CSources{"C1", "C2", "C3", "C4"};

// "1.000000E+03" as the family writes it.
QByteArray numberText(double value, const Profile &profile)
{
    // With 3 decimals and 1 exponent digit, 1000 is first "1.000E+03". The mark is at index 5, the
    // exponent after the sign is "03", its zero is removed, and the result is "1.000E+3". With 9
    // decimals and 3 exponent digits the same value ends as "1.000000000E+003".
    QByteArray text = QByteArray::number(value, 'E', profile.numbers.decimals);
    const int e = text.indexOf('E');
    QByteArray exponent = text.mid(e + 2);
    // Stops at one digit, so the exponent "00" of the value 0 becomes "0" and not an empty text.
    while (exponent.size() > 1 && exponent.startsWith('0'))
        exponent.remove(0, 1);
    // The first e + 2 characters include the "E" and the sign, so a negative exponent keeps its
    // minus.
    return text.left(e + 2) + exponent.rightJustified(profile.numbers.exponentDigits, '0');
}

// The sine a channel sees over the screen's divisions, as (time, volts).
QVector<QPair<double, double>> samples(const SimSettings &values, int channel)
{
    // The signal is stored under "CH<n>:" for the families that call their sources "C<n>" as well,
    // which is why the callers pass a number and not the source's name.
    const QByteArray prefix = "CH" + QByteArray::number(channel) + ':';
    const double amplitude = values.number(prefix + "AMPLITUDE");
    const double frequency = values.number(prefix + "FREQUENCY");
    const double offset = values.number(prefix + "OFFSET");
    // The time base is the time for one division, so the initial 0.0005 s makes a screen of 0.005
    // s.
    const double span = Divisions * values.number("TIMEBASE:SCALE");
    QVector<QPair<double, double>> points;
    points.reserve(WaveformPoints);
    for (int i = 0; i < WaveformPoints; ++i) {
        // Time 0 is the middle of the screen. For a span of 0.005 s, point 0 is at -0.0025 s,
        // point 250 at 0 and point 499 at 0.00249 s; the right edge itself is not a point.
        const double time = span * (double(i) / WaveformPoints - 0.5);
        points.append({time, offset + amplitude * std::sin(2 * M_PI * frequency * time)});
    }
    return points;
}

// Returns false for an argument that is missing, is no string or is empty, and leaves *path as it
// was. The callers report this as error -109.
bool pathArgument(const SimContext &context, int index, QString *path)
{
    QByteArray text;
    if (!context.command().stringArgument(index, &text) || text.isEmpty())
        return false;
    *path = QString::fromUtf8(text);
    return true;
}

// "<slot>,<file>" of the state commands; the file is what counts.
bool stateArguments(const SimContext &context, QString *path)
{
    // The slot must lie between 1 and 10 and is then dropped. Storing to slots 1 and 2 with the
    // same file name writes the same file twice.
    qint64 slot = 0;
    return context.command().argumentCount() == 2 &&
           context.command().integerArgument(0, 1, StateSlots, &slot) &&
           pathArgument(context, 1, path);
}

// Accepts a command that has no effect on the simulated state, such as "&GTL". Without an entry
// that leads here, the command would not be in the family's list.
SimReply noOperation(SimContext &)
{
    return SimReply::nothing();
}

// Serves the setting commands of all six families. The entry does not say which table it came
// from, so the table is found again through the profile.
SimReply settingCommand(SimContext &context)
{
    return profileOf(context).settings().apply(context);
}

// Common part of the two name commands. An empty string is refused with -109 before anything is
// stored, so the earlier name stays in force.
SimReply storeString(SimContext &context, const QByteArray &name)
{
    QByteArray text;
    if (context.command().argumentCount() != 1 || !context.command().stringArgument(0, &text) ||
        text.isEmpty())
        return context.fail(-109, "Missing parameter");
    context.instrument().settings().setValue(name, text);
    return SimReply::nothing();
}

// The name is not checked against the file system here. A path that cannot be written is reported
// later, by the hardcopy.
SimReply setFileName(SimContext &context)
{
    return storeString(context, FileName);
}

SimReply setExportName(SimContext &context)
{
    return storeString(context, ExportName);
}

// "HCOPy:DESTination 'MMEM'": hardcopies go to a file only with "MMEM",
// which is also the power-on choice.
SimReply setDestination(SimContext &context)
{
    QByteArray text;
    if (context.command().argumentCount() != 1 || !context.command().stringArgument(0, &text))
        return context.fail(-109, "Missing parameter");
    // Changed to capitals before the check and the storing, so 'mmem' is accepted and hardcopy can
    // compare with "MMEM" exactly.
    text = text.toUpper();
    if (text != "MMEM" && text != "PRINTER" && text != "CLIPBOARD")
        return context.fail(-224, "Illegal parameter value");
    context.instrument().settings().setValue(Destination, text);
    return SimReply::nothing();
}

SimReply changeDirectory(SimContext &context)
{
    QString path;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().changeDirectory(path))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

// The drivers make their folder before every use; one that exists is kept.
SimReply makeDirectory(SimContext &context)
{
    QString path;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    SimFileSystem &files = context.instrument().fileSystem();
    // The order matters: for a folder that exists, the second call is skipped and the command
    // succeeds. Error -257 is left for a folder that is missing and cannot be made.
    if (!files.directoryExists(path) && !files.makeDirectory(path))
        return context.fail(-257, "File name error");
    return SimReply::nothing();
}

// Common end of saveSetup and storeState, which differ in how they get the path. The file holds
// the serialized settings, the form that recallFrom expects.
SimReply saveSetupTo(SimContext &context, const QString &path)
{
    SimInstrument &instrument = context.instrument();
    if (!instrument.fileSystem().writeFile(path, instrument.settings().serialize()))
        return context.fail(-256, "File name not found");
    // Comes after the write, so a failed save reports its error without a busy time.
    instrument.occupy(profileOf(context).durations.saveMs);
    return SimReply::nothing();
}

// "MMEMory:SAV '<file>'"
SimReply saveSetup(SimContext &context)
{
    QString path;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    return saveSetupTo(context, path);
}

// "MMEMory:STORe:STATe <slot>,'<file>'"
SimReply storeState(SimContext &context)
{
    QString path;
    if (!stateArguments(context, &path))
        return context.fail(-109, "Missing parameter");
    return saveSetupTo(context, path);
}

// Common end of recall and loadState: read the file, remove surplus line ends, restore. The line
// ends have to go before restore(), which refuses a text that does not pass its check. Recalling
// takes as long as saving, since both use saveMs.
SimReply recallFrom(SimContext &context, const QString &path)
{
    SimInstrument &instrument = context.instrument();
    const Profile &profile = profileOf(context);
    QByteArray setup;
    if (!instrument.fileSystem().readFile(path, &setup))
        return context.fail(-256, "File name not found");
    // A setup that went through a download carries the line end of the
    // transfer; all but the MXO read over it.
    while (!profile.has(ExactRecall) && setup.endsWith("\n\n"))
        setup.chop(1);
    // A file that exists but holds no valid setup ends here with -200, while a missing file has
    // already ended with -256.
    if (!instrument.settings().restore(setup))
        return context.fail(-200, "Execution error;Setup checksum");
    instrument.occupy(profile.durations.saveMs);
    return SimReply::nothing();
}

// "MMEMory:RCL '<file>'"
SimReply recall(SimContext &context)
{
    QString path;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    return recallFrom(context, path);
}

// "MMEMory:LOAD:STATe <slot>,'<file>'"
SimReply loadState(SimContext &context)
{
    QString path;
    if (!stateArguments(context, &path))
        return context.fail(-109, "Missing parameter");
    return recallFrom(context, path);
}

// "MMEMory:DATA? '<file>'": the file as a definite-length block.
SimReply readFile(SimContext &context)
{
    QString path;
    QByteArray data;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    // Returns the bytes as stored, whether they are a setup, a picture or an exported waveform.
    // The length digits are left to blockReply, as no count is passed.
    if (!context.instrument().fileSystem().readFile(path, &data))
        return context.fail(-256, "File name not found");
    return context.blockReply(data);
}

// "MMEMory:DATA '<file>',<block>"
SimReply writeFile(SimContext &context)
{
    QString path;
    QByteArray data;
    if (context.command().argumentCount() != 2 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    // Checked after the path, so a command with both arguments wrong reports -109. With readFile
    // this gives the round trip of a setup: it is downloaded, sent back later and then recalled,
    // which is where an added line end matters.
    if (!context.command().blockArgument(1, &data))
        return context.fail(-104, "Data type error");
    if (!context.instrument().fileSystem().writeFile(path, data))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

// rtoFamily and rtpFamily do not list a delete command, so files written there stay until
// something else replaces them.
SimReply deleteFile(SimContext &context)
{
    QString path;
    if (context.command().argumentCount() != 1 || !pathArgument(context, 0, &path))
        return context.fail(-109, "Missing parameter");
    if (!context.instrument().fileSystem().removeFile(path))
        return context.fail(-256, "File name not found");
    return SimReply::nothing();
}

// Draws the screen into the file "MMEMory:NAME" names.
SimReply hardcopy(SimContext &context)
{
    // The checks for destination and name come first, then format and ink saving are read from the
    // settings, and the picture is drawn and written. The busy time starts when the file has been
    // written; a failure at an earlier step leaves the instrument free.
    SimInstrument &instrument = context.instrument();
    const Profile &profile = profileOf(context);
    const SimSettings &values = instrument.settings();
    const QByteArray destination = values.value(Destination);
    QString path = QString::fromUtf8(values.value(FileName));
    // An empty destination counts as "MMEM". rthFamily and rtbFamily depend on this, because their
    // command lists have no "HCOPy:DESTination".
    if ((!destination.isEmpty() && destination != "MMEM") || path.isEmpty())
        return context.fail(-221, "Settings conflict");
    // Read by its name in the settings, which is the same for all families although their commands
    // for it differ.
    const QByteArray format = profile.settings().value(values, "HCOPY:LANGUAGE");
    // The name "/INT/SHOT" with format PNG becomes "/INT/SHOT.PNG". A script has to send the name
    // without extension and ask for the file with it.
    if (profile.has(AddsExtension))
        path += QLatin1Char('.') + QString::fromLatin1(format);
    const InkSaving &ink = profile.inkSaving;
    // The test of the pointer has to come first: a family without ink saving has null in both
    // fields, and neither may reach the lookup or the comparison.
    const bool inverted = ink.setting && profile.settings().value(values, ink.setting) == ink.value;
    const QByteArray image =
        SimScreen::render(values, format, profile.models.look(instrument, inverted));
    if (!instrument.fileSystem().writeFile(path, image))
        return context.fail(-256, "File name not found");
    instrument.occupy(profile.durations.hardcopyMs);
    return SimReply::nothing();
}

// "MEASurement<n>:RESult[:ACTual]?": the value of its MAIN type on its SOURce.
SimReply measurementResult(SimContext &context)
{
    // The number at the first "#" of the command pattern, which counts from 1.
    const int measurement = context.suffix(0);
    if (measurement < 1 || measurement > Measurements)
        return context.fail(-114, "Header suffix out of range");
    const Profile &profile = profileOf(context);
    const SimSettings &values = context.instrument().settings();
    const QByteArray type = profile.settings().value(values, "MEASUREMENT%1:MAIN", measurement);
    const QByteArray source = profile.settings().value(values, "MEASUREMENT%1:SOURCE", measurement);
    // The settings hold the source as a word, while the signal is stored by number, so "C3" or
    // "CH3" has to become 3 first.
    const int channel = channelOf(source);
    // Picks the quantity by the stored word. After "MEASurement2:MAIN PEAK", for example, the row
    // "PEAK" gives PeakToPeak, and numberText writes the result in the family's own format.
    for (const auto &row : MeasurementTypes) {
        if (type == row.type) {
            const double value = SimMeasurement::value(values, channel, row.quantity);
            return SimReply::text(numberText(value, profile));
        }
    }
    return context.fail(-200, "Execution error");
}

// "CHANnel<n>:DATA?": the samples as text in "FORMat ASCii" or "CSV", with
// their times first while "EXPort:WAVeform:INCXvalues" is on.
SimReply channelData(SimContext &context)
{
    const int channel = context.suffix(0);
    if (channel < 1 || channel > Channels)
        return context.fail(-114, "Header suffix out of range");
    const Profile &profile = profileOf(context);
    const SimSettings &values = context.instrument().settings();
    // The table of rtoFamily starts with REAL, so a script has to send "FORMat ASCii" first or
    // gets -221. The table of rtbFamily starts with ASCII and answers right away.
    const QByteArray format = profile.settings().value(values, "FORMAT");
    if (format != "ASCII" && format != "CSV")
        return context.fail(-221, "Settings conflict");
    // A switch that is on is compared as the text "1", the form in which the tables write their
    // switch values.
    const bool withTimes = profile.settings().value(values, "EXPORT:WAVEFORM:INCXVALUES") == "1";
    QByteArrayList numbers;
    // Time and voltage alternate in one flat list: t0,v0,t1,v1 and so on. With times the answer
    // has 1000 numbers, without them 500.
    for (const auto &point : samples(values, channel)) {
        if (withTimes)
            numbers.append(numberText(point.first, profile));
        numbers.append(numberText(point.second, profile));
    }
    const QByteArray text = numbers.join(',');
    // One pair of quotes encloses the whole list, not the single values. This needs both the quirk
    // and the CSV format; the same family sends ASCII without quotes.
    return SimReply::text(profile.has(QuotesCsv) && format == "CSV" ? '"' + text + '"' : text);
}

// "EXPort:WAVeform:SAVE": the source's samples with their times as a CSV
// file named by "EXPort:WAVeform:NAME".
SimReply exportWaveform(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    const Profile &profile = profileOf(context);
    const SimSettings &values = instrument.settings();
    const QString path = QString::fromUtf8(values.value(ExportName));
    // The name has to be set with "EXPort:WAVeform:NAME" first; the command itself carries no
    // path.
    if (path.isEmpty())
        return context.fail(-221, "Settings conflict");
    // The word is used twice: as the column title, "Time [s],C2 [V]" for C2, and through channelOf
    // as the number of the signal to compute.
    const QByteArray source = profile.settings().value(values, "EXPORT:WAVEFORM:SOURCE");
    QByteArray csv = "Time [s]," + source + " [V]\n";
    // One line for a sample, so the file has 500 lines below its title line. Unlike channelData,
    // this does not look at the format or the setting for times.
    for (const auto &point : samples(values, channelOf(source)))
        csv += numberText(point.first, profile) + ',' + numberText(point.second, profile) + '\n';
    if (!instrument.fileSystem().writeFile(path, csv))
        return context.fail(-256, "File name not found");
    instrument.occupy(profile.durations.saveMs);
    return SimReply::nothing();
}

// "STOP" and "RUN"
SimReply acquisition(SimContext &context)
{
    // One handler serves both commands and stores the header itself as the new state. The leading
    // colon is removed and the text put in capitals, so "run" and ":RUN" are both kept as "RUN".
    QByteArray header = context.command().header().toUpper();
    if (header.startsWith(':'))
        header.remove(0, 1);
    context.instrument().settings().setValue(Acquisition, header);
    return SimReply::nothing();
}

// The common commands, a family's own and its settings.
QVector<SimCommandEntry> withSettings(const QVector<SimCommandEntry> &own,
                                      const SimSettingTable &settings)
{
    // The table passed here has to be the one that the family's profile points to. The new entries
    // lead to settingCommand, which looks in the profile's table and would not find rows of
    // another one.
    return SimCommonCommands::entries() + own + settings.commands(settingCommand);
}

const SimSettingTable &hmoSettings()
{
    // Adds the hardcopy settings to the common rows. "INVerted" is the word that the ink saving of
    // hmoFamily looks for, so a change here has to be made there too.
    static const SimSettingTable table(commonRows("CH%1", ChSources) +
                                       QVector<SimSettingRow>{
                                           {"HCOPy:DEVice:LANGuage",
                                            "HCOPY:LANGUAGE",
                                            "BMP",
                                            SimSettingRow::Word,
                                            {"PNG", "BMP"},
                                            1},
                                           {"HCOPy:COLor:SCHeme",
                                            "HCOPY:COLOR:SCHEME",
                                            "COLOR",
                                            SimSettingRow::Word,
                                            {"COLor", "GRAYscale", "INVerted"},
                                            1},
                                       });
    return table;
}

const Family &hmoFamily()
{
    // The inner braces fill Profile by position: settings, models, numbers, ink saving, quirks,
    // durations. A field added to the struct has to be added at the same place in all six
    // families. This family stores a setup with slot and file, but recalls it with "MMEMory:RCL"
    // and the file alone.
    static const Family family{
        {hmoSettings,
         SimModelTable({{"", QSize(640, 480)}}),
         {3, 1},                              // answers like "1.000E+3"
         {"HCOPY:COLOR:SCHEME", "INVERTED"},  // ink saving
         NoQuirks,
         {200, 800}},  // busy after a save, after a hardcopy
        SimFamily("HAMEG,HMO3054,018150513,05.450", {"/INT", "/USB_FRONT"},
                  withSettings(
                      {
                          // The HMO takes "MEM" for "MMEM" in these two.
                          {"MEMory:CDIRectory", changeDirectory},
                          {"MMEMory:CDIRectory", changeDirectory},
                          {"MEMory:STORe:STATe", storeState},
                          {"MMEMory:STORe:STATe", storeState},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:DELete", deleteFile},
                          {"MMEMory:RCL", recall},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:DESTination", setDestination},
                          {"HCOPy:IMMediate", hardcopy},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                          {"&GTL", noOperation},
                      },
                      hmoSettings()))};
    return family;
}

const SimSettingTable &mxoSettings()
{
    // The hardcopy patterns take a device number, but their names in the settings have no "%1".
    // The language and the inversion are therefore single values, shared by whatever device a
    // script names.
    static const SimSettingTable table(
        commonRows("C%1", CSources) +
        QVector<SimSettingRow>{
            {"HCOPy:DEVice#:LANGuage",
             "HCOPY:LANGUAGE",
             "BMP",
             SimSettingRow::Word,
             {"PNG", "BMP"},
             1},
            {"HCOPy:DEVice#:INVerse", "HCOPY:INVERSE", "0", SimSettingRow::Switch, {}, 1},
            {"HCOPy:WBKG", "HCOPY:WBKG", "1", SimSettingRow::Switch, {}, 1},
            {"SYSTem:DISPlay:UPDate", "SYSTEM:DISPLAY:UPDATE", "0", SimSettingRow::Switch, {}, 1},
            {"EXPort:WAVeform:SOURce", "EXPORT:WAVEFORM:SOURCE", "C1", SimSettingRow::Word,
             CSources, 1},
            {"EXPort:WAVeform:SCOPe",
             "EXPORT:WAVEFORM:SCOPE",
             "DISPLAY",
             SimSettingRow::Word,
             {"DISPlay", "ALL", "CURSor", "GATE", "MANual"},
             1},
        });
    return table;
}

const Family &mxoFamily()
{
    // The one family with ExactRecall: recallFrom keeps surplus line ends, and restore() gets the
    // file as it is. A script has to send a setup back byte for byte, or the recall ends in -200.
    // It is also the one that lists the waveform export commands, so its table has the source they
    // read.
    static const Family family{
        {mxoSettings,
         SimModelTable({{"", QSize(1920, 1080)}}),
         {4, 2},                  // answers like "1.0000E+03"
         {"HCOPY:INVERSE", "1"},  // ink saving
         ExactRecall,
         {150, 500}},  // busy after a save, after a hardcopy
        SimFamily("Rohde&Schwarz,MXO44,1335.5050k04/201234,2.4.2.1", {"/home/storage/userData"},
                  withSettings(
                      {
                          {"MMEMory:SAV", saveSetup},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:DELete", deleteFile},
                          {"MMEMory:RCL", recall},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:DESTination#", setDestination},
                          {"HCOPy:IMMediate#", hardcopy},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                          {"EXPort:WAVeform:NAME", setExportName},
                          {"EXPort:WAVeform:SAVE", exportWaveform},
                          {"&GTL", noOperation},
                      },
                      mxoSettings()))};
    return family;
}

const SimSettingTable &rthSettings()
{
    // The hardcopy language has no device part in this family's command, but is kept under the
    // same name as elsewhere, so that hardcopy finds it.
    static const SimSettingTable table(
        commonRows("C%1", CSources) +
        QVector<SimSettingRow>{
            {"HCOPy:LANGuage", "HCOPY:LANGUAGE", "BMP", SimSettingRow::Word, {"PNG", "BMP"}, 1},
        });
    return table;
}

const Family &rthFamily()
{
    // With null in the ink saving, hardcopy draws the picture without inversion whatever the
    // settings are. There is no destination command either, so the file name is what a hardcopy
    // needs.
    static const Family family{
        {rthSettings,
         SimModelTable({{"", QSize(800, 480)}}),
         {3, 2},              // answers like "1.000E+03"
         {nullptr, nullptr},  // ink saving
         NoQuirks,
         {300, 1000}},  // busy after a save, after a hardcopy
        SimFamily("Rohde&Schwarz,RTH1004,1317.5000K04/104321,1.80.3.2", {"/media/SD"},
                  withSettings(
                      {
                          {"MMEMory:SAV", saveSetup},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:DELete", deleteFile},
                          {"MMEMory:RCL", recall},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:IMMediate", hardcopy},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                      },
                      rthSettings()))};
    return family;
}

const SimSettingTable &rtoSettings()
{
    // FORMAT and EXPORT:WAVEFORM:INCXVALUES are what channelData reads. The words for FORMat do
    // not include CSV, so here the samples can be read in ASCII alone.
    static const SimSettingTable table(
        commonRows("C%1", CSources) +
        QVector<SimSettingRow>{
            {"SYSTem:DISPlay:UPDate", "SYSTEM:DISPLAY:UPDATE", "0", SimSettingRow::Switch, {}, 1},
            {"HCOPy:DEVice#:LANGuage",
             "HCOPY:LANGUAGE",
             "BMP",
             SimSettingRow::Word,
             {"PNG", "BMP"},
             1},
            {"HCOPy:DEVice#:COLor", "HCOPY:COLOR", "0", SimSettingRow::Switch, {}, 1},
            {"FORMat[:DATA]", "FORMAT", "REAL", SimSettingRow::Word, {"ASCii", "REAL", "INT"}, 1},
            {"EXPort:WAVeform:INCXvalues",
             "EXPORT:WAVEFORM:INCXVALUES",
             "0",
             SimSettingRow::Switch,
             {},
             1},
        });
    return table;
}

const Family &rtoFamily()
{
    // Numbers have nine decimals and at least three exponent digits, so 1000 is answered as
    // "1.000000000E+003". A driver has to cope with the longer exponent. This is one of the two
    // families with makeDirectory, next to rtpFamily.
    static const Family family{
        {rtoSettings,
         SimModelTable({{"RTE", QSize(1024, 768)}, {"", QSize(1280, 800)}}),
         {9, 3},              // answers like "1.000000000E+003"
         {nullptr, nullptr},  // ink saving
         NoQuirks,
         {200, 600}},  // busy after a save, after a hardcopy
        SimFamily("Rohde&Schwarz,RTO2044,1329.7002k44/200873,4.70.1.0",
                  {"C:/Users/Public/Documents/Rohde-Schwarz/RTx"},
                  withSettings(
                      {
                          // Local and remote control of the front panel.
                          {"&NREN", noOperation},
                          {"&GTL", noOperation},
                          {"MMEMory:MDIRectory", makeDirectory},
                          {"MMEMory:SAV", saveSetup},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:RCL", recall},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:DESTination", setDestination},
                          {"HCOPy:IMMediate", hardcopy},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                          {"CHANnel#:DATA[:VALues]?", channelData},
                      },
                      rtoSettings()))};
    return family;
}

const SimSettingTable &rtbSettings()
{
    // Two patterns write the same name "HCOPY:LANGUAGE", so hardcopy sees the format whichever
    // command set it. Their initial value and words have to stay equal, as both rows describe one
    // stored value.
    static const SimSettingTable table(
        commonRows("CH%1", ChSources) +
        QVector<SimSettingRow>{
            // The RTA names the hardcopy format with "FORMat".
            {"HCOPy[:DEVice]:LANGuage",
             "HCOPY:LANGUAGE",
             "BMP",
             SimSettingRow::Word,
             {"PNG", "BMP"},
             1},
            {"HCOPy:FORMat", "HCOPY:LANGUAGE", "BMP", SimSettingRow::Word, {"PNG", "BMP"}, 1},
            {"HCOPy:COLor:SCHeme",
             "HCOPY:COLOR:SCHEME",
             "COLOR",
             SimSettingRow::Word,
             {"COLor", "GRAYscale", "INVerted"},
             1},
            {"FORMat[:DATA]",
             "FORMAT",
             "ASCII",
             SimSettingRow::Word,
             {"ASCii", "REAL", "UINT", "CSV"},
             1},
        });
    return table;
}

const Family &rtbFamily()
{
    // "RTM3" stands before "RTM", which is its beginning, and the empty name comes last. Keep new
    // models in this order, from the longer name to the shorter, because a search by beginning
    // that takes the first hit would otherwise stop too early.
    static const Family family{
        {rtbSettings,
         SimModelTable(
             {{"RTM3", QSize(1280, 800)}, {"RTM", QSize(1024, 768)}, {"", QSize(1280, 800)}}),
         {5, 2},                              // answers like "1.00000E+03"
         {"HCOPY:COLOR:SCHEME", "INVERTED"},  // ink saving
         AddsExtension | QuotesCsv,
         {400, 1000}},  // busy after a save, after a hardcopy
        SimFamily("Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300",
                  {"/INT", "/INT/SETTINGS", "/USB_FRONT"},
                  withSettings(
                      {
                          {"MMEMory:CDIRectory", changeDirectory},
                          {"MMEMory:STORe:STATe", storeState},
                          {"MMEMory:LOAD:STATe", loadState},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:DELete", deleteFile},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:IMMediate", hardcopy},
                          {"STOP", acquisition},
                          {"RUN", acquisition},
                          {"DISPlay:CLEar:SCReen", noOperation},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                          {"CHANnel#:DATA?", channelData},
                      },
                      rtbSettings()))};
    return family;
}

const SimSettingTable &rtpSettings()
{
    // Written out in full instead of using commonRows: the highest and lowest values are called
    // HIGH and LOW here, the sources carry a waveform number as in "C1W1", and pictures start as
    // PNG with JPG as a further choice. A row added to commonRows does not appear here.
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
         "HCOPY:LANGUAGE",
         "PNG",
         SimSettingRow::Word,
         {"PNG", "BMP", "JPG"},
         1},
        {"HCOPy:DEVice:COLor", "HCOPY:DEVICE:COLOR", "1", SimSettingRow::Switch, {}, 1},
    });
    return table;
}

// Served by the vendor driver, not by a script: an RTP, and an HMO that
// reports its maker in mixed case.
const Family &rtpFamily()
{
    // The brackets in "HCOPy[:IMMediate]" make the second word optional, so plain "HCOPy" draws as
    // well. Setups are saved and recalled by file name, without a slot.
    static const Family family{
        {rtpSettings,
         SimModelTable({{"HMO", QSize(640, 480)}, {"", QSize(1280, 800)}}),
         {6, 2},              // answers like "1.000000E+03"
         {nullptr, nullptr},  // ink saving
         NoQuirks,
         {100, 400}},  // busy after a save, after a hardcopy
        SimFamily("Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0", {"C:"},
                  withSettings(
                      {
                          {"MMEMory:MDIRectory", makeDirectory},
                          {"MMEMory:SAV", saveSetup},
                          {"MMEMory:RCL", recall},
                          {"MMEMory:DATA?", readFile},
                          {"MMEMory:DATA", writeFile},
                          {"MMEMory:NAME", setFileName},
                          {"HCOPy:DESTination", setDestination},
                          {"HCOPy[:IMMediate]", hardcopy},
                          {"MEASurement#:RESult[:ACTual]?", measurementResult},
                          {"&GTL", noOperation},
                      },
                      rtpSettings()))};
    return family;
}

}  // namespace

// Hands out a reference to the SimFamily inside the static Family, and so do the functions below.
// It has to be passed on as a reference, because profileOf compares its address.
const SimFamily &RohdeSchwarzFamilies::hmo()
{
    return hmoFamily().family;
}

const SimFamily &RohdeSchwarzFamilies::mxo()
{
    return mxoFamily().family;
}

const SimFamily &RohdeSchwarzFamilies::rth()
{
    return rthFamily().family;
}

const SimFamily &RohdeSchwarzFamilies::rto()
{
    return rtoFamily().family;
}

const SimFamily &RohdeSchwarzFamilies::rtb()
{
    return rtbFamily().family;
}

// The first call builds the family together with its command list and settings table; later calls
// return the same object.
const SimFamily &RohdeSchwarzFamilies::rtp()
{
    return rtpFamily().family;
}
