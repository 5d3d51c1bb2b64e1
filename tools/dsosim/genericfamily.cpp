/*
 * Adds two test queries to the common commands: one sends a patterned block of a requested length,
 * the other gives a reply that never comes, so that a client's transfers and timeouts can be tried
 * without a real instrument's behaviour.
 */
#include "genericfamily.h"

#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"

namespace {

// Large enough for every transfer test, small enough for a QByteArray.
constexpr qint64 MaxBlockSize = 512 * 1024 * 1024;

SimReply testBlock(SimContext &context)
{
    const ScpiCommand &command = context.command();
    if (command.argumentCount() == 0)
        return context.fail(-109, "Missing parameter");
    qint64 length = 0;
    // The length is checked before the pattern is built, so an oversized request costs an error
    // and no memory.
    if (!command.integerArgument(0, 0, MaxBlockSize, &length))
        return context.fail(-222, "Data out of range");
    return context.blockReply(SimInstrument::testPattern(length));
}

SimReply testHang(SimContext &)
{
    return SimReply::never();
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"TEST:BLOCk?", testBlock},
        {"TEST:HANG?", testHang},
    };
    return entries;
}

}  // namespace

const SimFamily &GenericFamily::family()
{
    static const SimFamily family("DSOSIM,GENERIC,SIM000001,1.0", {}, commands());
    return family;
}
