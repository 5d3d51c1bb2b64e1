#pragma once

class VisaDevice;

// Deletes a device at once, or, while one of its requests still runs on a
// worker thread (which uses the device until it ends), as soon as that
// request has reported back. The device loses its parent and its receivers
// at once, so its owner may go before it. GUI thread.
void disposeVisaDevice(VisaDevice *device);
