/*
 * Answers a simulated X-Stream scope's commands from the instrument's SimSettings. One table ties
 * automation objects to stored settings, the other ties a parameter engine to a measured quantity
 * and unit. VBS writes settings through the first table, PNSU? prints that whole table as a
 * script, and PAVA? takes a measurement's engine and source from it before looking the engine up
 * in the second. Values keep their VBScript notation, quotes included, from storing to use. Hard
 * copy commands go to the WaveAce family.
 */
#include "lecroywaverunnerfamily.h"

#include "tools/dsosim/lecroywaveacefamily.h"
#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/simborrowedcommand.h"
#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simmeasurement.h"
#include "tools/dsosim/simsettings.h"

namespace {

constexpr int PanelSetupMs = 100;
constexpr int SetupBlockDigits = 9;

// The settings that the panel script holds, by their automation object.
const struct VbsSetting
{
    const char *object;
    const char *name;
    // Used while the stored setting is missing or empty. Texts carry their VBScript quotes, so the
    // empty label is two quote characters, not an empty string.
    const char *initial;
} VbsSettings[] = {
    {"app.Acquisition.Horizontal.HorScale", "TIMEBASE:SCALE", "0.0005"},
    {"app.Acquisition.C1.VerScale", "C1:VOLT_DIV", "0.5"},
    // Free text in the DSO's code page, in VBScript's double quotes.
    {"app.Acquisition.C1.LabelsText", "C1:LABEL", "\"\""},
    {"app.Acquisition.C2.VerScale", "C2:VOLT_DIV", "0.5"},
    {"app.Acquisition.C3.VerScale", "C3:VOLT_DIV", "0.5"},
    {"app.Acquisition.C4.VerScale", "C4:VOLT_DIV", "0.5"},
    {"app.Measure.P1.ParamEngine", "P1:PARAMENGINE", "\"Amplitude\""},
    {"app.Measure.P1.Source1", "P1:SOURCE1", "\"C1\""},
    {"app.Measure.P2.ParamEngine", "P2:PARAMENGINE", "\"Amplitude\""},
    {"app.Measure.P2.Source1", "P2:SOURCE1", "\"C2\""},
};

// The parameters a measurement can compute, with the unit of its value.
const struct
{
    // Compared with the stored value as it stands, so the quotes belong to the key.
    const char *engine;
    SimMeasurement::Quantity quantity;
    const char *unit;
} ParamEngines[] = {
    {"\"Amplitude\"", SimMeasurement::Amplitude, "V"},
    {"\"PeakPeak\"", SimMeasurement::PeakToPeak, "V"},
    {"\"Maximum\"", SimMeasurement::Maximum, "V"},
    {"\"Minimum\"", SimMeasurement::Minimum, "V"},
    {"\"Mean\"", SimMeasurement::Mean, "V"},
    {"\"RMS\"", SimMeasurement::Rms, "V"},
    {"\"Frequency\"", SimMeasurement::Frequency, "Hz"},
    {"\"Period\"", SimMeasurement::Period, "S"},
};

// Hard copies work as on the WaveAce.
const char *const SharedCommands[] = {
    "HCSU", "HARDCOPY_SETUP", "HCSU?", "HARDCOPY_SETUP?", "SCDP", "SCREEN_DUMP",
};

const QByteArray PanelComments =
    "' XStreamDSO ConfigurationVBScript ...\r\n"
    "' Created by dsosim\r\n"
    "\r\n";

const VbsSetting *vbsSetting(const QByteArray &object)
{
    for (const VbsSetting &setting : VbsSettings) {
        if (object.compare(setting.object, Qt::CaseInsensitive) == 0)
            return &setting;
    }
    return nullptr;
}

QByteArray vbsValue(const SimSettings &values, const VbsSetting &setting)
{
    const QByteArray stored = values.value(setting.name);
    return stored.isEmpty() ? QByteArray(setting.initial) : stored;
}

SimReply waveAceCommand(SimContext &context)
{
    return SimBorrowedCommand::run(LecroyWaveAceFamily::family(), context);
}

SimReply panelSetup(SimContext &context)
{
    const SimSettings &values = context.instrument().settings();
    QByteArray script = PanelComments;
    for (const VbsSetting &setting : VbsSettings)
        script += setting.object + QByteArray(" = ") + vbsValue(values, setting) + "\r\n";
    context.instrument().occupy(PanelSetupMs);
    return context.blockReply(script, SetupBlockDigits, "PNSU ");
}

// "VBS '<lines>'": each line assigns a value to an automation object; the
// first line the DSO does not understand stops the script with an error.
SimReply runScript(SimContext &context)
{
    QByteArray script;
    if (context.command().argumentCount() != 1 || !context.command().stringArgument(0, &script))
        return context.fail(-109, "Missing parameter");
    SimSettings &values = context.instrument().settings();
    // Splitting at line feeds leaves the carriage return of a CRLF on the line; trimmed() drops it
    // below. Each line is stored as it is read, so the lines before a failing one stay in effect.
    for (const QByteArray &line : script.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // The first '=' divides the line, so a value may hold more of them: a label "a=b" is
        // stored whole, with its quotes. Without '=', or with nothing before it, setting is null
        // and the script fails.
        const int assignment = line.indexOf('=');
        const VbsSetting *setting =
            assignment > 0 ? vbsSetting(line.left(assignment).trimmed()) : nullptr;
        const QByteArray value = line.mid(assignment + 1).trimmed();
        // An empty value fails here; if stored, vbsValue() would read it back as the initial
        // value.
        if (!setting || value.isEmpty())
            return context.fail(-224, "Illegal parameter value");
        values.setValue(setting->name, value);
    }
    return SimReply::nothing();
}

// "PAVA? CUST<n>": the value of measurement P<n>.
SimReply parameterValue(SimContext &context)
{
    QVector<int> suffixes;
    if (context.command().argumentCount() != 1 ||
        !ScpiPattern("CUST#").matches(context.command().argument(0), &suffixes))
        return context.fail(-224, "Illegal parameter value");
    // CUST2 becomes P2. A number without rows in VbsSettings, such as CUST3, finds no setting and
    // fails below.
    const QByteArray measurement = 'P' + QByteArray::number(suffixes.value(0));
    const VbsSetting *engineSetting = vbsSetting("app.Measure." + measurement + ".ParamEngine");
    const VbsSetting *sourceSetting = vbsSetting("app.Measure." + measurement + ".Source1");
    if (!engineSetting || !sourceSetting)
        return context.fail(-224, "Illegal parameter value");
    const SimSettings &values = context.instrument().settings();
    const QByteArray engine = vbsValue(values, *engineSetting);
    const QByteArray source = vbsValue(values, *sourceSetting);
    // The stored source still has its quotes: in "C2" position 0 is the quote, so mid(2, 1) gives
    // channel 2 and mid(1, 2) below gives the answer's prefix C2.
    const int channel = source.mid(2, 1).toInt();
    for (const auto &row : ParamEngines) {
        if (engine.compare(row.engine, Qt::CaseInsensitive) == 0) {
            const double value = SimMeasurement::value(values, channel, row.quantity);
            // Three decimals in exponent form: 1000 Hz measured by P2 on C2 reads "C2:PAVA
            // CUST2,1.000E+03 Hz,OK".
            return SimReply::text(source.mid(1, 2) + ":PAVA CUST" +
                                  QByteArray::number(suffixes.value(0)) + ',' +
                                  QByteArray::number(value, 'E', 3) + ' ' + row.unit + ",OK");
        }
    }
    // Reached when the stored engine has no row in ParamEngines. runScript() stores engine names
    // unchecked, so an unknown one shows up only at this query.
    return context.fail(-221, "Settings conflict");
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"PNSU?", panelSetup},     {"PANEL_SETUP?", panelSetup},         {"VBS", runScript},
        {"PAVA?", parameterValue}, {"PARAMETER_VALUE?", parameterValue},
    };
    for (const char *pattern : SharedCommands)
        entries.append({pattern, waveAceCommand});
    return entries;
}

}  // namespace

const SimFamily &LecroyWaveRunnerFamily::family()
{
    // Built once, on the first call; the reference stays valid until the program ends.
    static const SimFamily family("LECROY,WAVERUNNER 8104,LCRY4751N60123,9.6.0", {}, commands());
    return family;
}
