/*
 * Loads the VISA runtime when the page is entered and shows the found or the missing panel to
 * match. The visible panel is the only record of the outcome: isComplete() reads it back instead
 * of a flag. The library's file name is shown and logged only after a successful load.
 */
#include "wizard/pagevisa.h"

#include "visa/visalibrary.h"
#include "wizard/checkwizard.h"

#include "ui_pagevisa.h"

namespace {
// The values are page indexes of the form's stackedWidget and must follow its order.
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
    VisaLibrary *visa = VisaLibrary::instance();
    const bool available = visa->load();
    if (available)
        showServingLibrary(*visa);
    m_ui->stackedWidget->setCurrentIndex(available ? VisaFoundPanel : VisaMissingPanel);
    // Comes after the panel switch, because the wizard responds by calling isComplete(), which
    // reads the current panel.
    emit completeChanged();
}

void PageVisa::showServingLibrary(const VisaLibrary &visa)
{
    const QString file = visa.loadedFileName();
    if (visa.fallbackServes()) {
        qDebug() << "VISA library in use:" << file << "(bundled LAN VISA, no vendor VISA found)";
        m_ui->labelLibrary->setText(
            tr("No vendor VISA runtime was found, so Tarvik's own LAN VISA library serves: it "
               "reaches DSOs over the network only (%1).")
                .arg(file));
    } else {
        qDebug() << "VISA library in use:" << file;
        m_ui->labelLibrary->setText(tr("VISA library in use: %1").arg(file));
    }
}

bool PageVisa::isComplete() const
{
    return m_ui->stackedWidget->currentIndex() == VisaFoundPanel;
}

int PageVisa::nextId() const
{
    return CheckWizard::ChooseDsoPage;
}
