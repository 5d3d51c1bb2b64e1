/*
 * Runs the instrument simulator as a child process and points the VISA library at a configuration
 * file that the test bed writes. The file and the command line of the simulator carry the same
 * portmapper port, which is how client and instrument meet. Each start stops the previous process
 * first, so one object has one simulator at a time.
 */
#include "instrumenttestbed.h"

#include "visa/visalibrary.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtGlobal>

namespace {

constexpr int StartBoundMs = 20000;
constexpr int StopBoundMs = 10000;

}  // namespace

InstrumentTestBed::InstrumentTestBed()
{
    m_simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

InstrumentTestBed::~InstrumentTestBed()
{
    stopInstrument();
}

bool InstrumentTestBed::configure(const QStringList &statements)
{
    const QString path = m_directory.filePath(QStringLiteral("lanvisa.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("portmapper-port %1\n").arg(PortmapperPort).toUtf8());
    file.write(statements.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.close();
    qputenv("LANVISA_CONFIG", QFile::encodeName(path));
    return VisaLibrary::instance()->load();
}

void InstrumentTestBed::breakConfiguration()
{
    // configure() writes only lanvisa.conf, so this path names a file that the class does not
    // create.
    qputenv("LANVISA_CONFIG", QFile::encodeName(m_directory.filePath(QStringLiteral("missing"))));
}

bool InstrumentTestBed::startInstrument(const QString &address, const QStringList &options)
{
    stopInstrument();
    m_simulator.start(QStringLiteral(DSOSIM_PATH),
                      QStringList{QStringLiteral("--listen"), address, QStringLiteral("--family"),
                                  QStringLiteral("generic"), QStringLiteral("--portmapper-port"),
                                  QString::number(PortmapperPort)} +
                          options);
    QByteArray output;
    const QDeadlineTimer deadline(StartBoundMs);
    // The output is accumulated because the word may arrive split over two reads. A process that
    // exits early ends the wait at once.
    while (!output.contains("listening") && !deadline.hasExpired()) {
        if (m_simulator.state() == QProcess::NotRunning)
            return false;
        m_simulator.waitForReadyRead(100);
        output += m_simulator.readAllStandardOutput();
    }
    return output.contains("listening");
}

void InstrumentTestBed::stopInstrument()
{
    if (m_simulator.state() == QProcess::NotRunning)
        return;
    m_simulator.terminate();
    if (!m_simulator.waitForFinished(StopBoundMs)) {
        m_simulator.kill();
        // The second wait lets QProcess notice the end, so that a following start() finds it idle.
        m_simulator.waitForFinished(StopBoundMs);
    }
}
