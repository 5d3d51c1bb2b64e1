#include "wizard/checkwizard.h"
#include "wizard/checkwizardpage.h"

#include "app/checklogger.h"
#include "visa/devicedisposal.h"
#include "visa/visadevice.h"

#include "wizard/pagechoosedso.h"
#include "wizard/pageconffile.h"
#include "wizard/pagefinish.h"
#include "wizard/pagefinishsend.h"
#include "wizard/pageintro.h"
#include "wizard/pagetestmeas.h"
#include "wizard/pagetestscreendump.h"
#include "wizard/pagetestsetup.h"
#include "wizard/pagetestsetupsend.h"
#include "wizard/pageupdate.h"
#include "wizard/pagevisa.h"
#include "wizard/wizardstyle.h"

#include <QScreen>

namespace {
// The window's first size. The DSO choice page shows five DSOs whole, their
// addresses too, in every translation; a page that needs more makes the
// window grow, as far as the screen allows. With its frame it fits a
// 1024 x 768 screen above a task bar.
constexpr QSize DefaultSize(660, 540);
// What the window's frame takes at least, counted where the window system
// does not tell it yet: Windows 10's borders and title bar at 100 %.
constexpr QSize LeastFrame(16, 39);
}  // namespace

CheckWizard::CheckWizard() : QWizard(nullptr)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(tr("Tarvik"));

    setPage(IntroPage, new PageIntro(this));
    setPage(VisaPage, new PageVisa(this));
    setPage(ChooseDsoPage, new PageChooseDso(this));
    setPage(ConfFilePage, new PageConfFile(this));
    setPage(FinishSendPage, new PageFinishSend(this));
    setPage(FinishPage, new PageFinish(this));
    setPage(TestSetupPage, new PageTestSetup(this));
    setPage(TestSetupSendPage, new PageTestSetupSend(this));
    setPage(TestMeasPage, new PageTestMeas(this));
    setPage(TestScreendumpPage, new PageTestScreendump(this));
    setPage(UpdatePage, new PageUpdate(this));

    // No Back button: the checks talk to a real instrument and are not repeated.
    setButtonLayout(
        {QWizard::Stretch, QWizard::NextButton, QWizard::CancelButton, QWizard::FinishButton});
    setOption(QWizard::CancelButtonOnLeft);
    setOption(QWizard::NoCancelButtonOnLastPage);
    applySystemWizardStyle(this);
    resize(DefaultSize);
    connect(this, &QWizard::currentIdChanged, this, &CheckWizard::fitToScreen);
}

CheckWizard::~CheckWizard()
{
    if (m_device)
        disposeVisaDevice(m_device.release());
}

QVariantHash CheckWizard::dsoConfig() const
{
    return m_dsoConfig;
}

void CheckWizard::setDsoConfig(const QVariantHash &dsoConfig)
{
    m_dsoConfig = dsoConfig;
}

QByteArray CheckWizard::setupData() const
{
    return m_setupData;
}

void CheckWizard::setSetupData(const QByteArray &setupData)
{
    m_setupData = setupData;
}

bool CheckWizard::reportRequired() const
{
    return m_reportRequired;
}

void CheckWizard::setReportRequired(bool reportRequired)
{
    m_reportRequired = reportRequired;
}

QJsonObject CheckWizard::testFile() const
{
    return m_testFile;
}

void CheckWizard::applyTestFile(const QJsonObject &file)
{
    m_testFile = file;
    if (m_device)
        m_device->setScript(file.value(QStringLiteral("code")).toString());
    m_reportRequired = true;
}

void CheckWizard::createVisaDevice()
{
    // The old device may still be opening its session on a worker thread.
    if (m_device)
        disposeVisaDevice(m_device.release());
    m_device.reset(VisaDevice::create(m_dsoConfig));
    // Blocks are reported on the worker thread that did the I/O; the logger
    // takes them there.
    connect(
        m_device.get(), &VisaDevice::logBinaryData, m_device.get(),
        [](const QByteArray &data, const QString &marker) {
            CheckLogger::instance()->addBinaryData(data, marker);
        },
        Qt::DirectConnection);
    m_device->initSession();
}

VisaDevice *CheckWizard::visaDevice() const
{
    return m_device.get();
}

void CheckWizard::fitInto(const QRect &area)
{
    const QSize frame = (frameGeometry().size() - size()).expandedTo(LeastFrame);
    const QSize room = area.size() - frame;
    // Only a page that can give way is laid out again, first at its full size.
    auto *page = qobject_cast<CheckWizardPage *>(currentPage());
    if (page && page->giveUpHeight(0)) {
        layOutCurrentPageAgain();
        const int excess = minimumHeight() - room.height();
        if (excess > 0) {
            page->giveUpHeight(excess);
            layOutCurrentPageAgain();
        }
    }
    resize(size().boundedTo(room).expandedTo(minimumSize()));

    const QRect framed(frameGeometry().topLeft(), size() + frame);
    if (!area.contains(framed)) {
        const QPoint inside(qBound(area.left(), framed.left(), area.right() + 1 - framed.width()),
                            qBound(area.top(), framed.top(), area.bottom() + 1 - framed.height()));
        move(inside);
    }
}

void CheckWizard::showEvent(QShowEvent *event)
{
    QWizard::showEvent(event);
    fitToScreen();
}

void CheckWizard::fitToScreen()
{
    if (isVisible() && screen())
        fitInto(screen()->availableGeometry());
}

void CheckWizard::layOutCurrentPageAgain()
{
    // Setting a format lays the current page out again, nothing else.
    setTitleFormat(titleFormat());
}
