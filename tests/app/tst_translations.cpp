// The wizard under a French locale, as the program starts it: the program's
// translation and Qt's own are installed for the system locale, and the page
// titles, the forms and the wizard's buttons read in French. The test runs
// with LANG and LC_ALL set to fr_FR.UTF-8.

#include "app/translations.h"
#include "tests/wizard/wizarddriver.h"
#include "update/halvupdater.h"
#include "wizard/checkwizard.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The slots share one wizard, which initTestCase builds. Qt Test runs that slot first and skips
// the rest when it fails, so the others use m_wizard without checking it.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageTitles_data();
    void pageTitles();
    void formTexts_data();
    void formTexts();
    void wizardButtons();
    void downloadSpeedUnit();

private:
    // Built once the translations are installed, as the program builds it.
    std::unique_ptr<CheckWizard> m_wizard;
};

void TestTranslations::initTestCase()
{
    // Stops early when the environment did not select French, since the later text comparisons
    // would then fail for that reason alone.
    QCOMPARE(QLocale().name(), QStringLiteral("fr_FR"));
    WizardDriver::keepUpdateCheckLocal();
    // Both translations are found, and the log says which files serve.
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(QStringLiteral("^Translation loaded: \".*/qtbase_fr(_FR)?\\.qm\"$")));
    // A message registered here also fails the test if it does not arrive. The optional _FR
    // accepts a file named for the language or for language and country.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral(
                             "^Translation loaded: \":/translations/tarvik_fr(_FR)?\\.qm\"$")));
    installTranslations();
    // Built after the translators are in place: text translated while a widget is constructed does
    // not change by itself when a translator is added later.
    m_wizard = std::make_unique<CheckWizard>();
}

void TestTranslations::pageTitles_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    // Ids are cast to int because QTest checks the type of a value against its column, and an
    // enumerator would not match.
    QTest::newRow("intro") << int(CheckWizard::IntroPage) << "Outil Tarvik HALVERN 1.14";
    QTest::newRow("update") << int(CheckWizard::UpdatePage)
                            << "Vérification de la version de l'outil";
    QTest::newRow("visa") << int(CheckWizard::VisaPage) << "Vérification de VISA";
    QTest::newRow("choose DSO") << int(CheckWizard::ChooseDsoPage)
                                << "Choisir un oscilloscope détecté";
    QTest::newRow("test file") << int(CheckWizard::ConfFilePage)
                               << "Fichier de test de l'oscilloscope";
    QTest::newRow("setup download")
        << int(CheckWizard::TestSetupPage)
        << "Test du téléchargement de la configuration de l'oscilloscope";
    QTest::newRow("setup upload") << int(CheckWizard::TestSetupSendPage)
                                  << "Test de l'envoi de la configuration à l'oscilloscope";
    QTest::newRow("measurements") << int(CheckWizard::TestMeasPage)
                                  << "Test des mesures de l'oscilloscope";
    QTest::newRow("screenshot") << int(CheckWizard::TestScreendumpPage)
                                << "Test de la copie d'écran de l'oscilloscope";
    QTest::newRow("finish") << int(CheckWizard::FinishPage) << "Vérification terminée";
    QTest::newRow("report") << int(CheckWizard::FinishSendPage) << "Vérification terminée";
}

void TestTranslations::pageTitles()
{
    QFETCH(int, id);
    QFETCH(QString, title);
    QCOMPARE(m_wizard->page(id)->title(), title);
}

void TestTranslations::formTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::newRow("discover button") << int(CheckWizard::ChooseDsoPage) << "buttonDiscover"
                                     << "Rechercher";
    QTest::newRow("manual button") << int(CheckWizard::ChooseDsoPage) << "buttonManual"
                                   << "Ajouter manuellement...";
    QTest::newRow("test file answer") << int(CheckWizard::ConfFilePage) << "radioButtonYes"
                                      << "Oui, j'ai un fichier";
    // French sets a no-break space before the colon; the escape makes it visible here, and an
    // ordinary space would not compare equal.
    QTest::newRow("verdict") << int(CheckWizard::TestMeasPage) << "radioButtonNo"
                             << "Non, certaines valeurs sont fausses. Veuillez commenter\u00a0:";
}

void TestTranslations::formTexts()
{
    QFETCH(int, id);
    QFETCH(QString, objectName);
    QFETCH(QString, text);
    // Searches all levels below the page. QAbstractButton is the common base of push and radio
    // buttons, so one lookup serves both kinds; a missing or renamed button gives null.
    auto *button = m_wizard->page(id)->findChild<QAbstractButton *>(objectName);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
}

void TestTranslations::wizardButtons()
{
    // A QWizard enters its start page when it is first shown, so currentId is meaningful only from
    // here.
    m_wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_wizard.get()));
    QCOMPARE(m_wizard->currentId(), int(CheckWizard::IntroPage));
    // The ampersand marks the keyboard shortcut and is part of the stored text.
    QCOMPARE(m_wizard->button(QWizard::NextButton)->text(), QStringLiteral("&Suivant >"));
    QCOMPARE(m_wizard->button(QWizard::CancelButton)->text(), QStringLiteral("Annuler"));
}

void TestTranslations::downloadSpeedUnit()
{
    // The number keeps its locale-independent form; the unit is translated.
    QCOMPARE(HalvUpdater::speedText(512.0), QStringLiteral("512.0 octets/s"));
    // 2048 / 1024 gives 2.0 in the next unit, while 512 above stays in bytes; both keep a point
    // where French would write a comma.
    QCOMPARE(HalvUpdater::speedText(2048.0), QStringLiteral("2.0 Ko/s"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
