#include "simcommoncommands.h"

#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/siminstrument.h"

namespace {

SimReply identify(SimContext &context)
{
    return SimReply::text(context.instrument().identity());
}

SimReply operationComplete(SimContext &)
{
    // Every operation of the simulator completes at once.
    return SimReply::text("1");
}

SimReply noOperation(SimContext &)
{
    return SimReply::nothing();
}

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

SimReply nextError(SimContext &context)
{
    return SimReply::text(context.instrument().nextError());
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
    };
}
