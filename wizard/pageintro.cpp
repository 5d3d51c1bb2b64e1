/*
 * Greets the user with a title built from the tool's version constant and leads on to the update
 * page, with no condition to meet first.
 */
#include "wizard/pageintro.h"

#include "app/toolinfo.h"
#include "wizard/checkwizard.h"

#include "ui_pageintro.h"

PageIntro::PageIntro(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageIntro>())
{
    m_ui->setupUi(this);
    setTitle(tr("HALVERN Tarvik tool %1").arg(QLatin1String(ToolInfo::Version)));
    setSubTitle(tr("Check your DSO compatibility with HALVERN softwares"));
}

PageIntro::~PageIntro() = default;

int PageIntro::nextId() const
{
    return CheckWizard::UpdatePage;
}
