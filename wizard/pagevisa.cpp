#include "wizard/pagevisa.h"

#include "visa/visalibrary.h"
#include "wizard/checkwizard.h"

#include "ui_pagevisa.h"

namespace {
enum VisaPanel { VisaFoundPanel = 0, VisaMissingPanel = 1 };
}

PageVisa::PageVisa(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageVisa>())
{
    m_ui->setupUi(this);
    setTitle(tr("Checking VISA"));
}

PageVisa::~PageVisa() = default;

void PageVisa::initializePage()
{
    const bool available = VisaLibrary::instance()->load();
    m_ui->stackedWidget->setCurrentIndex(available ? VisaFoundPanel : VisaMissingPanel);
    emit completeChanged();
}

bool PageVisa::isComplete() const
{
    return m_ui->stackedWidget->currentIndex() == VisaFoundPanel;
}

int PageVisa::nextId() const
{
    return CheckWizard::ChooseDsoPage;
}
