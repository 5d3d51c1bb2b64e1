#include "wizard/pagefinishsend.h"

#include <tarvikconfig.h>

#include "ui_pagefinishsend.h"

PageFinishSend::PageFinishSend(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageFinishSend>())
{
    m_ui->setupUi(this);
    setTitle(tr("Check finished"));
    setFinalPage(true);

    // The form's text carries the service address as %3; %1 (report path) and
    // %2 (mail query) stay as markers until the report is written. The
    // multi-argument arg() replaces all three in one pass, so the re-inserted
    // "%1" and "%2" are left alone.
    const QString mail = QString::fromUtf8(TarvikConfig::ServiceMail).toHtmlEscaped();
    m_ui->labelInfo->setText(
        m_ui->labelInfo->text().arg(QStringLiteral("%1"), QStringLiteral("%2"), mail));
}

PageFinishSend::~PageFinishSend() = default;

bool PageFinishSend::isComplete() const
{
    return true;
}

int PageFinishSend::nextId() const
{
    return -1;
}
