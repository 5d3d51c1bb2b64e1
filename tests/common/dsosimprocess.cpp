/*
 * Starts the simulator and returns true once its output contains "listening"; a failed launch or
 * 20 seconds without that word is logged with the arguments and output.
 */
#include "dsosimprocess.h"

#include <QRegularExpression>
#include <QtDebug>

bool DsoSimProcess::start(const QStringList &arguments)
{
    constexpr int StartBoundMs = 20000;
    static const QRegularExpression listening(QStringLiteral("listening"));
    if (m_process.start(QStringLiteral(DSOSIM_PATH), arguments) &&
        m_process.waitForOutput(listening, StartBoundMs).hasMatch())
        return true;
    qWarning().noquote() << "dsosim did not listen:" << arguments.join(' ') << "\n"
                         << m_process.standardOutput();
    return false;
}
