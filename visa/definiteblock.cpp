#include "visa/definiteblock.h"

#include <QDebug>

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The size of the response header that answer begins with, its space
// included: program mnemonics ("SYST", "PNSU", "*LRN", "C1_2") joined by
// colons, with or without a leading one, then one space. 0 when it begins
// with none.
int headerSize(const QByteArray &answer)
{
    int at = 0;
    if (at < answer.size() && answer.at(at) == ':')
        ++at;
    for (;;) {
        if (at < answer.size() && answer.at(at) == '*')
            ++at;
        if (at >= answer.size() || !isLetter(answer.at(at)))
            return 0;
        while (at < answer.size() &&
               (isLetter(answer.at(at)) || isDigit(answer.at(at)) || answer.at(at) == '_'))
            ++at;
        if (at < answer.size() && answer.at(at) == ' ')
            return at + 1;
        if (at >= answer.size() || answer.at(at) != ':')
            return 0;
        ++at;
    }
}

bool beginsBlock(const QByteArray &answer, int at)
{
    return answer.size() >= at + 2 && answer.at(at) == '#' && answer.at(at + 1) >= '1' &&
           answer.at(at + 1) <= '9';
}

// Where the block of answer begins (its "#"): 0, or the size of the header
// before it; -1 when it has none there.
int blockStart(const QByteArray &answer)
{
    if (beginsBlock(answer, 0))
        return 0;
    const int header = headerSize(answer);
    return header > 0 && beginsBlock(answer, header) ? header : -1;
}

}  // namespace

qint64 DefiniteBlock::announcedAnswerSize(const QByteArray &head)
{
    const int start = blockStart(head);
    if (start < 0)
        return 0;
    const int digits = head.at(start + 1) - '0';
    const int data = start + 2 + digits;
    if (head.size() < data)
        return 0;
    qint64 length = 0;
    for (int i = start + 2; i < data; ++i) {
        if (!isDigit(head.at(i)))
            return 0;
        length = length * 10 + (head.at(i) - '0');
    }
    return data + length + 1;
}

bool DefiniteBlock::isComplete(const QByteArray &answer)
{
    const qint64 announced = announcedAnswerSize(answer);
    // The line end after the data is not required.
    return announced == 0 || answer.size() >= announced - 1;
}

bool DefiniteBlock::arrivedWhole(const QByteArray &answer)
{
    if (isComplete(answer))
        return true;
    qWarning() << "Block answer shorter than its header:" << answer.size() << "of"
               << announcedAnswerSize(answer) - 1 << "bytes";
    return false;
}
