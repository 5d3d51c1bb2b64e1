#include "visa/resourcesearch.h"

#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace {

// GPIB addresses tried besides the listed resources: boards 0 to 3, primary
// addresses 1 to 29, board-major.
constexpr int GpibBoards = 4;
constexpr int GpibFirstAddress = 1;
constexpr int GpibLastAddress = 29;

constexpr int DescriptorSize = 256;

QStringList gpibResources()
{
    QStringList resources;
    for (int board = 0; board < GpibBoards; ++board) {
        for (int address = GpibFirstAddress; address <= GpibLastAddress; ++address)
            resources.append(QStringLiteral("GPIB%1::%2::INSTR").arg(board).arg(address));
    }
    return resources;
}

QString descriptorText(char (&descriptor)[DescriptorSize])
{
    descriptor[DescriptorSize - 1] = '\0';
    return QString::fromUtf8(descriptor);
}

// The answering resources of one search that have not yet connected or failed.
struct ConnectStage
{
    int pending = 0;
    std::function<void(VisaDevice *)> deviceFound;
    std::function<void()> finished;
};

}  // namespace

void ResourceSearch::start(int &counter, std::function<void(VisaDevice *)> deviceFound,
                           std::function<void()> finished)
{
    counter = 0;
    auto *watcher = new QFutureWatcher<QStringList>;
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, &counter, deviceFound, finished] {
            watcher->deleteLater();
            connectAnswering(watcher->result(), counter, deviceFound, finished);
        },
        Qt::DirectConnection);
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &ResourceSearch::probe));
}

QStringList ResourceSearch::candidates()
{
    VisaLibrary *visa = VisaLibrary::instance();
    ViSession resourceManager = VI_NULL;
    if (visa->viOpenDefaultRM(&resourceManager) < VI_SUCCESS) {
        qWarning() << "Could not open a session to the VISA Resource Manager!";
        return {};
    }
    ViFindList findList = VI_NULL;
    ViUInt32 count = 0;
    char descriptor[DescriptorSize] = {};
    const ViStatus status = visa->viFindRsrc(resourceManager, "?*", &findList, &count, descriptor);
    if (status < VI_SUCCESS) {
        qWarning() << "An error occurred while finding resources: " << status;
        visa->viClose(resourceManager);
        return {};
    }
    qDebug() << count << " instruments, serial ports, and other resources found:";

    QStringList resources;
    for (ViUInt32 match = 0; match < count; ++match) {
        if (match > 0 && visa->viFindNext(findList, descriptor) < VI_SUCCESS) {
            qWarning() << "An error occurred finding the next resource.";
            break;
        }
        resources.append(descriptorText(descriptor));
    }
    visa->viClose(findList);
    visa->viClose(resourceManager);

    resources += gpibResources();
    resources.removeDuplicates();
    return resources;
}

QStringList ResourceSearch::probe()
{
    QStringList answering;
    for (const QString &candidate : candidates()) {
        // The scratch device only performs the I/O and numbers its markers.
        VisaDevice scratch(QStringLiteral("dummy"));
        qDebug() << "Try connection to: " << candidate;
        ViSession resourceManager = VI_NULL;
        ViSession instrument = VI_NULL;
        // On failure openSession has closed what it opened; on success both stay open.
        if (VisaDevice::openSession(&scratch, resourceManager, instrument, candidate).size() > 2) {
            answering.append(candidate);
            VisaLibrary::instance()->viClose(instrument);
            VisaLibrary::instance()->viClose(resourceManager);
        }
    }
    return answering;
}

void ResourceSearch::connectAnswering(const QStringList &resources, int &counter,
                                      std::function<void(VisaDevice *)> deviceFound,
                                      std::function<void()> finished)
{
    if (resources.isEmpty()) {
        finished();
        return;
    }
    auto stage = std::make_shared<ConnectStage>();
    stage->pending = resources.size();
    stage->deviceFound = std::move(deviceFound);
    stage->finished = std::move(finished);

    for (const QString &resource : resources) {
        auto *device = new VisaDevice(resource);
        // Runs at the end of the first initSession and again whenever the
        // caller later closes or reopens the device; a reconnection is handed
        // over again, but the search ends only once.
        QObject::connect(
            device, &VisaDevice::connectedChanged, device,
            [device, &counter, stage, settled = false]() mutable {
                const bool first = !settled;
                settled = true;
                if (device->connected()) {
                    stage->deviceFound(device);
                    ++counter;
                } else if (first) {
                    // Identified during the probe but not now: no one else knows this device.
                    device->deleteLater();
                }
                if (first && --stage->pending == 0)
                    stage->finished();
            },
            Qt::DirectConnection);
        device->initSession();
    }
}
