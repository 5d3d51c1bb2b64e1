#include "visa/definiteblock.h"

#include <QDebug>

qint64 DefiniteBlock::announcedAnswerSize(const QByteArray &head)
{
    if (head.size() < 2 || head.at(0) != '#' || head.at(1) < '1' || head.at(1) > '9')
        return 0;
    const int digits = head.at(1) - '0';
    if (head.size() < 2 + digits)
        return 0;
    qint64 length = 0;
    for (int i = 2; i < 2 + digits; ++i) {
        if (head.at(i) < '0' || head.at(i) > '9')
            return 0;
        length = length * 10 + (head.at(i) - '0');
    }
    return 2 + digits + length + 1;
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
