#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "tools/dsosim/instrumentconfig.h"

class PortmapperServer;
class RawSocketServer;
class SimInstrument;
class Vxi11Server;

// One simulated instrument on the network: its model and every port it
// serves (VXI-11 core and abort channel, portmapper, raw SCPI socket).
class SimInstrumentHost : public QObject
{
    Q_OBJECT

public:
    SimInstrumentHost(const InstrumentConfig &config, QObject *parent = nullptr);
    ~SimInstrumentHost() override;

    // Opens every port; false with a message when one cannot be opened.
    bool start(QString *error);
    // One line naming the instrument and its ports.
    QString description() const;

private:
    InstrumentConfig m_config;
    std::unique_ptr<SimInstrument> m_instrument;
    std::unique_ptr<Vxi11Server> m_vxi11;
    std::unique_ptr<PortmapperServer> m_portmapper;
    std::unique_ptr<RawSocketServer> m_rawSocket;
};
