#pragma once

#include <QByteArray>

// The IEEE 488.2 definite-length block an answer may carry: "#", a digit n
// from 1 to 9, n decimal digits giving the length, then that many data
// bytes, usually followed by one line end. The block begins the answer, or
// follows the answer's header: the command the DSO answers with, then one
// space (an Agilent learn string ":SYST:SET #8...", a LeCroy panel setup
// "PNSU #9...").
class DefiniteBlock
{
public:
    // The size of the whole answer that a block header at the start of head,
    // or behind the answer's header, announces (the header, the block's
    // header and data, and one line end), or 0 when head does not hold a
    // complete block header there.
    static qint64 announcedAnswerSize(const QByteArray &head);

    // False when answer carries a block header and holds fewer data bytes
    // than it announces; true for every other answer, text included.
    static bool isComplete(const QByteArray &answer);

    // isComplete, and when it is false the warning "Block answer shorter than
    // its header:" with the sizes: what the DSO sent is not all there. The
    // vendor classes and the driver scripts judge their answers by this one
    // rule.
    static bool arrivedWhole(const QByteArray &answer);
};
