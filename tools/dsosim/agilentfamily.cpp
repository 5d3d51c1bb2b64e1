/*
 * Builds the InfiniiVision command table from the common commands, an own "*LRN?" and a list of
 * patterns handed to the Infiniium family. A handed-on command runs with the context of the
 * calling instrument, so both kinds of handler work on that instrument's settings. The family
 * object is built on the first call and shared afterwards.
 */
#include "agilentfamily.h"

#include "tools/dsosim/keysightinfiniiumfamily.h"
#include "tools/dsosim/simborrowedcommand.h"
#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simsettings.h"

namespace {

constexpr int LearnMs = 100;
constexpr int LearnBlockDigits = 8;

// What the InfiniiVision answers exactly as the Infiniium does.
const char *const SharedCommands[] = {
    "SYSTem:SETup",       "SYSTem:SETup?",       "MEASure:CLEar",     "MEASure:RESults?",
    "MEASure:FREQuency",  "MEASure:PERiod",      "MEASure:VPP",       "MEASure:VAMPlitude",
    "MEASure:VMAX",       "MEASure:VMIN",        "MEASure:VAVerage",  "MEASure:VRMS",
    "MEASure:STATistics", "MEASure:STATistics?", "MEASure:SENDvalid", "MEASure:SENDvalid?",
    "DISPlay:DATA?",      "TIMebase:SCALe",      "TIMebase:SCALe?",   "CHANnel#:SCALe",
    "CHANnel#:SCALe?",    "CHANnel#:DISPlay",    "CHANnel#:DISPlay?",
};

SimReply infiniiumCommand(SimContext &context)
{
    return SimBorrowedCommand::run(KeysightInfiniiumFamily::family(), context);
}

SimReply learn(SimContext &context)
{
    context.instrument().occupy(LearnMs);
    // A setup of 1234 bytes goes out as ":SYST:SET #800001234" and then the data; "#8" announces
    // the eight length digits.
    return context.blockReply(context.instrument().settings().serialize(), LearnBlockDigits,
                              ":SYST:SET ");
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries.append({"*LRN?", learn});
    // Each pattern listed needs its counterpart in the Infiniium table, which does the work.
    for (const char *pattern : SharedCommands)
        entries.append({pattern, infiniiumCommand});
    return entries;
}

}  // namespace

const SimFamily &AgilentFamily::family()
{
    static const SimFamily family("AGILENT TECHNOLOGIES,DSO-X 3034A,MY52160123,02.43.2018020635",
                                  {}, commands());
    return family;
}
