/*
 * Builds one simulated instrument from its configuration and puts it on the network. start() looks
 * up the family, creates the model and then the servers around it, and opens the ports one server
 * after another. The VXI-11 and raw socket servers work on the same model, so both see the same
 * settings and errors. description() reads from the servers and therefore needs a start() that
 * succeeded.
 */
#include "siminstrumenthost.h"

#include "tools/dsosim/portmapperserver.h"
#include "tools/dsosim/rawsocketserver.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/simfamilyregistry.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/vxi11server.h"
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/vxi11.h"

SimInstrumentHost::SimInstrumentHost(const InstrumentConfig &config, QObject *parent)
    : QObject(parent), m_config(config)
{
}

// Defined here because the header only forward-declares the classes whose unique_ptr members are
// destroyed.
SimInstrumentHost::~SimInstrumentHost() = default;

bool SimInstrumentHost::start(QString *error)
{
    const SimFamily *family = SimFamilyRegistry::find(m_config.family);
    if (!family) {
        *error = QStringLiteral("unknown family %1").arg(m_config.family);
        return false;
    }
    m_instrument = std::make_unique<SimInstrument>(*family, m_config);
    m_vxi11 = std::make_unique<Vxi11Server>(*m_instrument);
    m_portmapper = std::make_unique<PortmapperServer>();
    m_rawSocket = std::make_unique<RawSocketServer>(*m_instrument);
    if (!m_vxi11->listen(m_config.address, m_config.corePort, m_config.abortPort, error))
        return false;
    // The VXI-11 ports must be open by now: a configured port of 0 stands for a free one, and
    // clients need the number actually opened.
    const QVector<PortmapperServer::Registration> programs = {
        {oncrpc::vxi11::CoreProgram, oncrpc::vxi11::CoreVersion, oncrpc::pmap::ProtoTcp,
         m_vxi11->corePort()},
        {oncrpc::vxi11::AbortProgram, oncrpc::vxi11::AbortVersion, oncrpc::pmap::ProtoTcp,
         m_vxi11->abortPort()},
    };
    // The raw socket is tried only once the portmapper listens, so error describes the first
    // failure.
    return m_portmapper->listen(m_config.address, m_config.portmapperPort, programs, error) &&
           m_rawSocket->listen(m_config.address, m_config.socketPort, error);
}

QString SimInstrumentHost::description() const
{
    QString text = QStringLiteral(
                       "%1 %2: portmapper %3 (tcp, udp), vxi-11 core %4, abort %5, "
                       "socket %6")
                       .arg(m_config.address.toString(), m_config.family)
                       .arg(m_config.portmapperPort)
                       .arg(m_vxi11->corePort())
                       .arg(m_vxi11->abortPort())
                       .arg(m_config.socketPort);
    if (!m_portmapper->broadcastAddress().isNull())
        text += QStringLiteral(", broadcast %1").arg(m_portmapper->broadcastAddress().toString());
    return text;
}
