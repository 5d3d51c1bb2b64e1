/*
 * Supplies command table rows whose handlers work on any instrument, and a helper for setups sent
 * as a block. SimFamily::find() picks a row by header and the instrument calls its handler with a
 * SimContext. The handlers keep no state of their own; they read or change the context's
 * instrument, and a refused command queues an error and answers nothing.
 */
#include "simcommoncommands.h"

#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simsettings.h"
#include "tools/dsosim/simstatereport.h"

namespace {

SimReply identify(SimContext &context)
{
    return SimReply::text(context.instrument().identity());
}

SimReply operationComplete(SimContext &)
{
    // Like every answer, it becomes available once the instrument's work is
    // done (SimInstrument::occupy).
    return SimReply::text("1");
}

SimReply noOperation(SimContext &)
{
    return SimReply::nothing();
}

// Only the settings are reset; queued errors, received commands and files stay.
SimReply reset(SimContext &context)
{
    context.instrument().reset();
    return SimReply::nothing();
}

SimReply clearStatus(SimContext &context)
{
    context.instrument().clearStatus();
    return SimReply::nothing();
}

// Reading takes the oldest error out of the queue, so repeated queries drain it down to 0,"No
// error".
SimReply nextError(SimContext &context)
{
    return SimReply::text(context.instrument().nextError());
}

SimReply simulatorState(SimContext &context)
{
    return SimReply::text(SimStateReport::json(context.instrument()));
}

SimReply simulatorClear(SimContext &context)
{
    context.instrument().clearReceivedCommands();
    return SimReply::nothing();
}

SimReply simulatorSetting(SimContext &context)
{
    const ScpiCommand &command = context.command();
    QByteArray name;
    QByteArray value;
    if (command.argumentCount() != 2 || !command.stringArgument(0, &name) ||
        !command.stringArgument(1, &value) || name.isEmpty())
        return context.fail(-109, "Missing parameter");
    context.instrument().settings().setValue(name, value);
    return SimReply::nothing();
}

}  // namespace

QVector<SimCommandEntry> SimCommonCommands::entries()
{
    return {
        {"*IDN?", identify},
        {"*OPC?", operationComplete},
        {"*OPC", noOperation},
        {"*WAI", noOperation},
        {"*RST", reset},
        {"*CLS", clearStatus},
        {"SYSTem:ERRor[:NEXT]?", nextError},
        {"SIMulator:STATe?", simulatorState},
        {"SIMulator:CLEar", simulatorClear},
        {"SIMulator:SETting", simulatorSetting},
    };
}

// Count, type and content are checked in this order, each with its own error code. The instrument
// becomes busy only after a successful restore.
SimReply SimCommonCommands::restoreSetupBlock(SimContext &context, int busyMs)
{
    QByteArray setup;
    if (context.command().argumentCount() != 1)
        return context.fail(-109, "Missing parameter");
    if (!context.command().blockArgument(0, &setup))
        return context.fail(-104, "Data type error");
    if (!context.instrument().settings().restore(setup))
        return context.fail(-161, "Invalid block data");
    context.instrument().occupy(busyMs);
    return SimReply::nothing();
}
