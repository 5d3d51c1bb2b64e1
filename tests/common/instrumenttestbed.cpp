/*
 * Prepares both ends of a VISA test: configure() writes lanvisa.conf into a temporary directory,
 * names it in LANVISA_CONFIG and then loads the library, while startInstrument() runs the
 * simulator on the same portmapper port. connectDevice() then opens a device and waits for the
 * outcome.
 */
#include "tests/common/instrumenttestbed.h"

#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QFile>
#include <QSignalSpy>
#include <QtGlobal>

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
    qputenv("LANVISA_CONFIG", QFile::encodeName(m_directory.filePath(QStringLiteral("missing"))));
}

bool InstrumentTestBed::startInstrument(const QString &address, const QStringList &options)
{
    return m_simulator.start(QStringList{QStringLiteral("--listen"), address,
                                         QStringLiteral("--family"), QStringLiteral("generic"),
                                         QStringLiteral("--portmapper-port"),
                                         QString::number(PortmapperPort)} +
                             options);
}

void InstrumentTestBed::stopInstrument()
{
    m_simulator.stop();
}

bool InstrumentTestBed::connectDevice(VisaDevice &device)
{
    constexpr int ConnectBoundMs = 20000;
    QSignalSpy connectedChanged(&device, &VisaDevice::connectedChanged);
    device.initSession();
    // wait() counts only signals that come after it starts, so the change has to arrive through
    // the event loop after initSession(). A change to false ends the wait too, hence the check of
    // connected().
    return connectedChanged.wait(ConnectBoundMs) && device.connected();
}
