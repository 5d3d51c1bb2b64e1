/*
 * Simulates two older Tektronix DSO families that differ in how the screen reaches the client.
 * Both start from sharedCommands, whose entries pass the call on to the newer family; each adds
 * its own settings table and screen commands. A hard copy renders the screen straight into the
 * reply. An export takes three steps in order: a file name is stored, the export writes the
 * rendered image to the instrument's file system, and a print command sends that file back. The
 * handlers keep no state of their own: it all lives in the instrument's settings and file system.
 */
#include "tektronixtdsfamily.h"

#include "tools/dsosim/simborrowedcommand.h"
#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simmodeltable.h"
#include "tools/dsosim/simscreen.h"
#include "tools/dsosim/simsettings.h"
#include "tools/dsosim/simsettingtable.h"
#include "tools/dsosim/tektronixfamily.h"

namespace {

// Drawing and sending the screen takes the DSO a moment.
constexpr int HardCopyMs = 300;
constexpr int ExportMs = 400;

// What the families answer exactly as the newer Tektronix DSOs do.
const char *const SharedCommands[] = {
    "*LRN?",
    "MEASUrement:MEAS#:VALue?",
    "HEADer",
    "HEADer?",
    "VERBose",
    "VERBose?",
    "ACQuire:MODe",
    "ACQuire:MODe?",
    "HORizontal:MODe:SCAle",
    "HORizontal:MODe:SCAle?",
    "CH#:SCAle",
    "CH#:SCAle?",
    "CH#:POSition",
    "CH#:POSition?",
    "CH#:COUPling",
    "CH#:COUPling?",
    "TRIGger:A:LEVel:CH#",
    "TRIGger:A:LEVel:CH#?",
    "MEASUrement:MEAS#:TYPe",
    "MEASUrement:MEAS#:TYPe?",
    "MEASUrement:MEAS#:SOUrce1",
    "MEASUrement:MEAS#:SOUrce1?",
    "SAVe:IMAGe:COMPosition",
    "SAVe:IMAGe:COMPosition?",
};

const SimSettingTable &hardCopySettings()
{
    static const SimSettingTable table({
        {"HARDCopy:PORT",
         "HARDCOPY:PORT",
         "CENTRONICS",
         SimSettingRow::Word,
         {"GPIb", "CENtronics", "RS232", "USB", "ETHernet"},
         1},
        {"HARDCopy:FORMat",
         "HARDCOPY:FORMAT",
         "EPSIMAGE",
         SimSettingRow::Word,
         {"BMP", "BMPColor", "EPSImage", "PCX", "PNG", "TIFF"},
         1},
        {"HARDCopy:PALEtte",
         "HARDCOPY:PALETTE",
         "NORMAL",
         SimSettingRow::Word,
         {"NORMal", "INKSaver"},
         1},
        {"HARDCopy:INKSaver", "HARDCOPY:INKSAVER", "0", SimSettingRow::Switch, {}, 1},
    });
    return table;
}

const SimSettingTable &exportSettings()
{
    static const SimSettingTable table({
        {"EXPort:FORMat", "EXPORT:FORMAT", "BMP", SimSettingRow::Word, {"BMP", "JPEG", "PNG"}, 1},
        {"EXPort:PALEtte",
         "EXPORT:PALETTE",
         "COLOR",
         SimSettingRow::Word,
         {"COLOr", "GRAYscale", "BLACKANDWhite"},
         1},
        {"EXPort:VIEW",
         "EXPORT:VIEW",
         "FULLSCREEN",
         SimSettingRow::Word,
         {"FULLSCREEN", "GRAticule", "FULLNOmenu"},
         1},
        {"EXPort:IMAGe",
         "EXPORT:IMAGE",
         "NORMAL",
         SimSettingRow::Word,
         {"NORMal", "INVErted", "ENHANcedwfm"},
         1},
    });
    return table;
}

// The file name has its own key outside exportSettings() because it is free text, not one of a
// list of words. exportFileName writes it, exportFileNameQuery and exportImage read it.
const QByteArray ExportFileName = "EXPORT:FILENAME";

const SimModelTable &hardCopyModels()
{
    static const SimModelTable table({{"", QSize(640, 480)}});
    return table;
}

const SimModelTable &exportModels()
{
    static const SimModelTable table({{"TDS5", QSize(640, 480)}, {"", QSize(1024, 768)}});
    return table;
}

// Image formats by the setting that names them.
const struct
{
    // This is the stored upper-case word, not the pattern a client may send: "BMPColor" in the
    // settings table is looked up here as "BMPCOLOR".
    const char *setting;
    const char *format;
} ImageFormats[] = {
    {"BMP", "BMP"},
    {"BMPCOLOR", "BMP"},
    {"PNG", "PNG"},
    {"JPEG", "JPG"},
};

const char *imageFormat(const QByteArray &setting)
{
    for (const auto &row : ImageFormats) {
        // The comparison is exact and case-sensitive, so an abbreviated or mixed-case word finds
        // no row.
        if (setting == row.setting)
            return row.format;
    }
    // EPSIMAGE, PCX and TIFF are words the hard copy table lists but that have no row here.
    // Callers must check for null, which they answer with -221.
    return nullptr;
}

// One handler serves every pattern in SharedCommands: the context goes on unchanged, so the newer
// family has to find the command in it again.
SimReply newerFamilyCommand(SimContext &context)
{
    return SimBorrowedCommand::run(TektronixFamily::family(), context);
}

// Tests the count first, so a missing argument gives false instead of being read.
bool argumentIs(const SimContext &context, int index, const char *pattern)
{
    return context.command().argumentCount() > index &&
           ScpiPattern(pattern).matches(context.command().argument(index));
}

SimReply hardCopySetting(SimContext &context)
{
    return hardCopySettings().apply(context);
}

SimReply exportSetting(SimContext &context)
{
    return exportSettings().apply(context);
}

// "HARDCopy STARt": the image file itself, no block header.
SimReply hardCopy(SimContext &context)
{
    if (context.command().argumentCount() != 1 || !argumentIs(context, 0, "STARt"))
        return context.fail(-224, "Illegal parameter value");
    SimInstrument &instrument = context.instrument();
    const SimSettings &values = instrument.settings();
    // A null format is not reported at once; the next check handles it together with the port.
    const char *format = imageFormat(hardCopySettings().value(values, "HARDCOPY:FORMAT"));
    if (hardCopySettings().value(values, "HARDCOPY:PORT") != "GPIB" || !format)
        return context.fail(-221, "Settings conflict");
    // Switch settings are compared as text, "1" meaning on.
    const bool inkSaver = hardCopySettings().value(values, "HARDCOPY:INKSAVER") == "1";
    // Reached only after every check has passed, so a refused hard copy does not keep the
    // instrument busy.
    instrument.occupy(HardCopyMs);
    return SimReply::text(
        SimScreen::render(values, format, hardCopyModels().look(instrument, inkSaver)));
}

SimReply exportFileName(SimContext &context)
{
    QByteArray path;
    // The order matters: path is filled by stringArgument and only then tested for being empty. A
    // refused command leaves the earlier file name in place.
    if (context.command().argumentCount() != 1 || !context.command().stringArgument(0, &path) ||
        path.isEmpty())
        return context.fail(-109, "Missing parameter");
    context.instrument().settings().setValue(ExportFileName, path);
    return SimReply::nothing();
}

SimReply exportFileNameQuery(SimContext &context)
{
    return SimReply::text('"' + context.instrument().settings().value(ExportFileName) + '"');
}

// "EXPort STArt": the screen into the file named before.
SimReply exportImage(SimContext &context)
{
    if (context.command().argumentCount() != 1 || !argumentIs(context, 0, "STArt"))
        return context.fail(-224, "Illegal parameter value");
    SimInstrument &instrument = context.instrument();
    const SimSettings &values = instrument.settings();
    const QByteArray path = values.value(ExportFileName);
    const char *format = imageFormat(exportSettings().value(values, "EXPORT:FORMAT"));
    // An export needs a name from an earlier EXPort:FILEName and a format with a row in
    // ImageFormats; lacking either is a conflict of settings, not a bad parameter.
    if (path.isEmpty() || !format)
        return context.fail(-221, "Settings conflict");
    // Only INVERTED changes the look; NORMAL and ENHANCEDWFM give the same picture.
    const bool inverted = exportSettings().value(values, "EXPORT:IMAGE") == "INVERTED";
    const QByteArray image =
        SimScreen::render(values, format, exportModels().look(instrument, inverted));
    // The write comes before occupy, so a path the file system refuses gives an error without the
    // export delay.
    if (!instrument.fileSystem().writeFile(QString::fromUtf8(path), image))
        return context.fail(-256, "File name not found");
    instrument.occupy(ExportMs);
    return SimReply::nothing();
}

// "FILESystem:PRINT '<file>', GPIb": the file's bytes as they are.
SimReply printFile(SimContext &context)
{
    QByteArray path;
    QByteArray data;
    if (context.command().argumentCount() != 2 || !context.command().stringArgument(0, &path))
        return context.fail(-109, "Missing parameter");
    // The destination must be the bus. It is checked before the file is read, so a wrong
    // destination gives -221 even when the file does not exist.
    if (!argumentIs(context, 1, "GPIb"))
        return context.fail(-221, "Settings conflict");
    if (!context.instrument().fileSystem().readFile(QString::fromUtf8(path), &data))
        return context.fail(-256, "File name not found");
    return SimReply::text(data);
}

QVector<SimCommandEntry> sharedCommands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    for (const char *pattern : SharedCommands)
        entries.append({pattern, newerFamilyCommand});
    return entries;
}

QVector<SimCommandEntry> hardCopyCommands()
{
    QVector<SimCommandEntry> entries = sharedCommands();
    // STARt is an argument, not part of the header, so this entry is the bare "HARDCopy" and the
    // handler checks the word itself.
    entries.append({"HARDCopy", hardCopy});
    entries += hardCopySettings().commands(hardCopySetting);
    return entries;
}

QVector<SimCommandEntry> exportCommands()
{
    QVector<SimCommandEntry> entries = sharedCommands();
    entries += {
        {"EXPort:FILEName", exportFileName},
        {"EXPort:FILEName?", exportFileNameQuery},
        {"EXPort", exportImage},
        {"FILESystem:PRINT", printFile},
    };
    entries += exportSettings().commands(exportSetting);
    return entries;
}

}  // namespace

// The family is built on the first call and lives until the program ends, so callers may keep the
// reference. Building it inside the function also avoids depending on the initialization order of
// other files.
const SimFamily &TektronixTdsFamily::hardCopy()
{
    static const SimFamily family("TEKTRONIX,TDS3054C,C012345,CF:91.1CT FV:v3.41", {"C:"},
                                  hardCopyCommands());
    return family;
}

const SimFamily &TektronixTdsFamily::exporting()
{
    static const SimFamily family("TEKTRONIX,TDS5104B,B020145,CF:91.1CT FV:3.0.2", {"C:"},
                                  exportCommands());
    return family;
}
