/*
 * Shows the closing page of the wizard, where a next id of -1 ends the page sequence, and closes
 * the DSO session on entry if there is a device.
 */
#include "wizard/pagefinish.h"

#include "visa/visadevice.h"
#include "wizard/checkwizard.h"

#include "ui_pagefinish.h"

PageFinish::PageFinish(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageFinish>())
{
    m_ui->setupUi(this);
    setTitle(tr("Check finished"));
    setSubTitle(tr("All tests passed"));
    setFinalPage(true);
}

PageFinish::~PageFinish() = default;

int PageFinish::nextId() const
{
    return -1;
}

void PageFinish::initializePage()
{
    if (VisaDevice *device = checkWizard()->visaDevice())
        device->closeSession();
}
