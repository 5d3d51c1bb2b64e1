#pragma once

#include "tests/common/testpicture.h"
#include "tests/wizard/wizarddriver.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"

#include <QSignalSpy>
#include <QSize>
#include <QString>

#include <memory>

// The test pages without an instrument: a wizard entered at one page, whose
// device runs a driver script that answers without I/O. The VISA library must
// be loaded (lanvisa); the device's own session is opened on an address where
// nothing listens, so it fails at once.
namespace TestPageWizard {

// A driver whose answers the test chooses: the measurements of both channels
// (a missing one fails) and a screenshot of the given size.
inline QString driverScript(const QString &channel1, const QString &channel2, const QSize &screen)
{
    const QByteArray png = pngPicture(screen, Qt::darkGreen);
    const auto value = [](const QString &v) {
        return v.isEmpty() ? QStringLiteral("(function () { throw new Error(\"no value\"); })()")
                           : v;
    };
    return QStringLiteral(
               "(function () {\n"
               "function bytes(base64) {\n"
               "  var text = QByteArray.createByteArray();\n"
               "  text.append(base64);\n"
               "  return QByteArray.fromBase64(text);\n"
               "}\n"
               "return {\n"
               "  load_setup: function () { return bytes(\"U0VUVVA=\"); },\n"
               "  send_setup: function (setup) {},\n"
               "  get_measure: function (channel) {\n"
               "    if (channel === 1) return %1;\n"
               "    return %2;\n"
               "  },\n"
               "  get_screenshot: function () { return bytes(\"%3\"); }\n"
               "};\n"
               "})()")
        .arg(value(channel1), value(channel2), QString::fromLatin1(png.toBase64()));
}

// A wizard shown on page id, whose device for a Tektronix DSO at address (where
// nothing listens) runs script; null when the page was not entered.
inline std::unique_ptr<CheckWizard> wizardAt(int id, const QString &address, const QString &script)
{
    auto wizard = std::make_unique<CheckWizard>();
    wizard->setDsoConfig({{"type", 1},
                          {"manufacturer", "TEKTRONIX"},
                          {"model", "MSO58LP"},
                          {"ressource", QStringLiteral("TCPIP::%1::INSTR").arg(address)}});
    wizard->createVisaDevice();
    VisaDevice *device = wizard->visaDevice();
    QSignalSpy opened(device, &VisaDevice::connectedChanged);
    if (!opened.wait(WizardDriver::RequestBoundMs))
        return nullptr;
    device->setScript(script);
    // Shown the first time, the wizard enters its start page.
    wizard->setStartId(id);
    wizard->show();
    return wizard->currentId() == id ? std::move(wizard) : nullptr;
}

}  // namespace TestPageWizard
