#pragma once

#include <QStringList>

#include <functional>

class VisaDevice;

// The search behind VisaDevice::listAvailableDevices: a probe on one worker
// thread tries every resource VISA lists and every GPIB address with "*IDN?";
// then, on the GUI thread, each resource that answered becomes a device that
// is opened again with initSession.
class ResourceSearch
{
public:
    // Returns at once; see VisaDevice::listAvailableDevices.
    static void start(int &counter, std::function<void(VisaDevice *)> deviceFound,
                      std::function<void()> finished);

private:
    // Blocking: the resources that answered "*IDN?" with at least four fields,
    // in the order they were tried.
    static QStringList probe();

    // The resources VISA lists, in its order, followed by every GPIB address
    // it does not list. Empty when VISA has no resource manager or lists nothing.
    static QStringList candidates();

    static void connectAnswering(const QStringList &resources, int &counter,
                                 std::function<void(VisaDevice *)> deviceFound,
                                 std::function<void()> finished);
};
