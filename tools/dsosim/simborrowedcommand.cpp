/*
 * Looks the command up in another family's table and runs the handler on a new context, because
 * the suffixes depend on that table's pattern.
 */
#include "simborrowedcommand.h"

#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"

SimReply SimBorrowedCommand::run(const SimFamily &family, SimContext &context)
{
    QVector<int> suffixes;
    const SimHandler handler = family.find(context.command().header(), &suffixes);
    if (!handler)
        return context.fail(-113, "Undefined header");
    SimContext borrowed(context.instrument(), context.command(), suffixes);
    return handler(borrowed);
}
