/*
 * Follows the current DSO entry: a selection switches Next on or off and stores its record in the
 * wizard, and leaving the page creates the device from that record.
 */
#include "wizard/pagechoosedso.h"

#include "wizard/checkwizard.h"

#include "ui_pagechoosedso.h"

PageChooseDso::PageChooseDso(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageChooseDso>())
{
    m_ui->setupUi(this);
    setTitle(tr("Choose a detected DSO"));
    setSubTitle(tr("Try to choose a DSO to continue"));
    connect(m_ui->widgetDso, &WidgetDiscoverDso::currentDsoSelected, this,
            &PageChooseDso::currentDsoSelected);
}

PageChooseDso::~PageChooseDso() = default;

void PageChooseDso::currentDsoSelected(const QVariantHash &dsoConfig)
{
    m_selected = !dsoConfig.isEmpty();
    emit completeChanged();
    // An empty record is not passed on, so the wizard keeps the previous one while Next is
    // disabled.
    if (m_selected)
        checkWizard()->setDsoConfig(dsoConfig);
}

bool PageChooseDso::isComplete() const
{
    return m_selected;
}

bool PageChooseDso::validatePage()
{
    checkWizard()->createVisaDevice();
    return true;
}

int PageChooseDso::nextId() const
{
    return CheckWizard::ConfFilePage;
}

bool PageChooseDso::giveUpHeight(int pixels)
{
    m_ui->widgetDso->giveUpListHeight(pixels);
    // Without this the window would keep its old minimum height.
    remeasure(m_ui->widgetDso);
    return true;
}
