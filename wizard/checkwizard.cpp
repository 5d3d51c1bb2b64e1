#include "wizard/checkwizard.h"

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
