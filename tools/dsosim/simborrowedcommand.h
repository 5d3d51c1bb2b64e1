#pragma once

#include "tools/dsosim/simreply.h"

class SimContext;
class SimFamily;

// Lets a family answer a command exactly as another family does, so that DSO
// models that share commands with a family share its handlers too:
//   SimReply tektronixCommand(SimContext &c)
//   { return SimBorrowedCommand::run(TektronixFamily::family(), c); }
class SimBorrowedCommand
{
public:
    // Runs the command of context through family's table (its own numeric
    // suffixes); "Undefined header" when family does not know it.
    static SimReply run(const SimFamily &family, SimContext &context);
};
