#pragma once

#include "tests/common/dsosimprocess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class VisaDevice;

// The instrument side of the VISA tests: tools/lanvisa as the product's VISA
// library (its configuration written here) and one tools/dsosim instrument on
// a loopback address of the test's own.
class InstrumentTestBed
{
public:
    // An unprivileged portmapper port, shared by the simulator and lanvisa.
    static constexpr quint16 PortmapperPort = 11111;

    InstrumentTestBed() = default;
    InstrumentTestBed(const InstrumentTestBed &) = delete;
    InstrumentTestBed &operator=(const InstrumentTestBed &) = delete;

    // Writes lanvisa's configuration ("resource" and "alias" statements), points
    // the library at it and loads the product's VISA binding. lanvisa reads it
    // again at every viOpenDefaultRM, so tests may change it between cases.
    bool configure(const QStringList &statements = {});
    // Points lanvisa at a configuration that cannot be read: it then opens no
    // resource manager.
    void breakConfiguration();

    // Starts dsosim for one generic instrument listening on address, with
    // further dsosim options, and waits until it listens. Stops a running one
    // first; the one running goes with the test bed.
    bool startInstrument(const QString &address, const QStringList &options = {});
    void stopInstrument();
    qint64 instrumentProcessId() const { return m_simulator.processId(); }

    // Opens device's sessions and waits (bounded) until it has identified the
    // instrument; false when it did not connect.
    static bool connectDevice(VisaDevice &device);

private:
    QTemporaryDir m_directory;
    DsoSimProcess m_simulator;
};
