#include "wizard/pagetestsetup.h"

#include "app/logtexts.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testtiming.h"
#include "wizard/testverdict.h"

#include "ui_pagetestsetup.h"

#include <QPointer>

#include <memory>

PageTestSetup::PageTestSetup(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestSetup>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO setup loading"));
}

PageTestSetup::~PageTestSetup() = default;

void PageTestSetup::initializePage()
{
    showTestPanel(m_ui->stackedWidget, m_ui->label, BusyPanel);
    emit completeChanged();
    // The session opened for the chosen DSO may still be opening: a request
    // now would write to no session. The first test waits for the open to end.
    VisaDevice *device = checkWizard()->visaDevice();
    if (!device->inProgress()) {
        download();
        return;
    }
    auto opened = std::make_shared<QMetaObject::Connection>();
    *opened = connect(device, &VisaDevice::inProgressChanged, this, [this, device, opened] {
        if (device->inProgress())
            return;
        disconnect(*opened);
        download();
    });
}

void PageTestSetup::download()
{
    // The wizard may be closed before the DSO answers.
    QPointer<PageTestSetup> page(this);
    const TestTiming timing(LogTexts::SetupDownload.name);
    checkWizard()->visaDevice()->querySetup([page, timing](bool success, const QByteArray &setup) {
        timing.logEnd();
        if (page)
            page->setupRead(success, setup);
    });
}

void PageTestSetup::setupRead(bool success, const QByteArray &setup)
{
    showTestPanel(m_ui->stackedWidget, m_ui->label, success ? ResultPanel : FailurePanel);
    checkWizard()->setSetupData(success ? setup : QByteArray());
    emit completeChanged();
}

bool PageTestSetup::isComplete() const
{
    return m_ui->stackedWidget->currentIndex() != BusyPanel;
}

bool PageTestSetup::validatePage()
{
    // The failed request has logged its cause already.
    if (m_ui->stackedWidget->currentIndex() == FailurePanel)
        checkWizard()->setReportRequired(true);
    return true;
}

int PageTestSetup::nextId() const
{
    // Only a setup that was read can be sent back.
    return m_ui->stackedWidget->currentIndex() == ResultPanel ? CheckWizard::TestSetupSendPage
                                                              : CheckWizard::TestMeasPage;
}
