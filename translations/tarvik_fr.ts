<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CheckWizard</name>
    <message>
        <source>Tarvik</source>
        <translation>Tarvik</translation>
    </message>
</context>
<context>
    <name>HalvUpdater</name>
    <message>
        <source>bytes/sec</source>
        <translation>octets/s</translation>
    </message>
    <message>
        <source>kB/s</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation>Mo/s</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>PageChooseDso</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Choose a detected DSO</source>
        <translation>Choisir un oscilloscope détecté</translation>
    </message>
    <message>
        <source>Try to choose a DSO to continue</source>
        <translation>Choisissez un oscilloscope pour continuer</translation>
    </message>
</context>
<context>
    <name>PageConfFile</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Do you have a test file provided by HALVERN for testing your DSO?</source>
        <translation>Disposez-vous d&apos;un fichier de test fourni par HALVERN pour tester votre oscilloscope&#xa0;?</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes, I have a file</source>
        <translation>Oui, j&apos;ai un fichier</translation>
    </message>
    <message>
        <source>Test file</source>
        <translation>Fichier de test</translation>
    </message>
    <message>
        <source>Please provide the test file below</source>
        <translation>Veuillez indiquer le fichier de test ci-dessous</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>DSO Test file</source>
        <translation>Fichier de test de l&apos;oscilloscope</translation>
    </message>
    <message>
        <source>Open Config File</source>
        <translation>Ouvrir un fichier de configuration</translation>
    </message>
    <message>
        <source>The configuration file does not match your DSO model.</source>
        <translation>Le fichier de configuration ne correspond pas au modèle de votre oscilloscope.</translation>
    </message>
    <message>
        <source>Your Tarvik tool is too old for this configuration file.</source>
        <translation>Votre outil Tarvik est trop ancien pour ce fichier de configuration.</translation>
    </message>
    <message>
        <source>The configuration file is not valid.</source>
        <translation>Le fichier de configuration n&apos;est pas valide.</translation>
    </message>
    <message>
        <source>Config file</source>
        <translation>Fichier de configuration</translation>
    </message>
</context>
<context>
    <name>PageFinish</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;All tests completed successfully.&lt;/p&gt;&lt;p&gt;Your DSO should work correctly with all HALVERN softwares.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tous les tests ont réussi.&lt;/p&gt;&lt;p&gt;Votre oscilloscope devrait fonctionner correctement avec tous les logiciels HALVERN.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Check finished</source>
        <translation>Vérification terminée</translation>
    </message>
    <message>
        <source>All tests passed</source>
        <translation>Tous les tests ont réussi</translation>
    </message>
</context>
<context>
    <name>PageFinishSend</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;All tests completed.&lt;/p&gt;&lt;p&gt;%4&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:10pt; font-weight:600; text-decoration: underline;&quot;&gt;File: %1&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Please attach that report to HALVERN development and email to this address:&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;mailto:%3?%2&quot;&gt;&lt;span style=&quot; font-size:12pt; font-weight:600; text-decoration: underline; color:#0000ff;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tous les tests sont terminés.&lt;/p&gt;&lt;p&gt;%4&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; font-size:10pt; font-weight:600; text-decoration: underline;&quot;&gt;Fichier&#xa0;: %1&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Veuillez envoyer ce rapport en pièce jointe au service de développement HALVERN, à l&apos;adresse suivante&#xa0;:&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;mailto:%3?%2&quot;&gt;&lt;span style=&quot; font-size:12pt; font-weight:600; text-decoration: underline; color:#0000ff;&quot;&gt;%3&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Check finished</source>
        <translation>Vérification terminée</translation>
    </message>
    <message>
        <source>A report has been generated on your Desktop.</source>
        <translation>Un rapport a été créé sur votre Bureau.</translation>
    </message>
    <message>
        <source>The report could not be written to your Desktop (%1), so it has been generated in another folder.</source>
        <translation>Le rapport n&apos;a pas pu être enregistré sur votre Bureau (%1)&#xa0;; il a donc été créé dans un autre dossier.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;All tests completed.&lt;/p&gt;&lt;p&gt;No report could be written: your Desktop (%1), your home folder (%2) and the temporary folder (%3) took no file.&lt;/p&gt;&lt;p&gt;Please free some space or allow writing to one of them and run the check again, or contact HALVERN development at %4.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tous les tests sont terminés.&lt;/p&gt;&lt;p&gt;Aucun rapport n&apos;a pu être enregistré&#xa0;: ni votre Bureau (%1), ni votre dossier personnel (%2), ni le dossier temporaire (%3) n&apos;ont accepté le fichier.&lt;/p&gt;&lt;p&gt;Veuillez libérer de l&apos;espace ou autoriser l&apos;écriture dans l&apos;un de ces dossiers, puis relancer la vérification, ou contacter le service de développement HALVERN à l&apos;adresse %4.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>PageIntro</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Welcome to the Tarvik tool. Use this tool to check if your DSO is compatible with HALVERN softwares. This tools is also used to help us support new DSO and fix problems.&lt;/p&gt;&lt;p&gt;Please, follow all the asked steps to continue.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Bienvenue dans l&apos;outil Tarvik. Cet outil vérifie si votre oscilloscope est compatible avec les logiciels HALVERN. Il nous aide aussi à prendre en charge de nouveaux oscilloscopes et à corriger des problèmes.&lt;/p&gt;&lt;p&gt;Veuillez suivre toutes les étapes demandées pour continuer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>HALVERN Tarvik tool %1</source>
        <translation>Outil Tarvik HALVERN %1</translation>
    </message>
    <message>
        <source>Check your DSO compatibility with HALVERN softwares</source>
        <translation>Vérifiez la compatibilité de votre oscilloscope avec les logiciels HALVERN</translation>
    </message>
</context>
<context>
    <name>PageTestMeas</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter…</translation>
    </message>
    <message>
        <source>Measurement done.</source>
        <translation>Mesure effectuée.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;DSO measurement have been done.&lt;/p&gt;&lt;p&gt;Please check if the value are correct.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Les mesures de l&apos;oscilloscope ont été effectuées.&lt;/p&gt;&lt;p&gt;Veuillez vérifier si les valeurs sont correctes.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Voie</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>Are value for channel #1 and #2 correct?</source>
        <translation>Les valeurs des voies 1 et 2 sont-elles correctes&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No, some value are wrong. Please comment:</source>
        <translation>Non, certaines valeurs sont fausses. Veuillez commenter&#xa0;:</translation>
    </message>
    <message>
        <source>DSO measurement failed.</source>
        <translation>Échec de la mesure sur l&apos;oscilloscope.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;An error occured when doing the measurement query.&lt;/p&gt;&lt;p&gt;Please continue.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Une erreur s&apos;est produite lors de la demande de mesure.&lt;/p&gt;&lt;p&gt;Veuillez continuer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Test DSO measurements</source>
        <translation>Test des mesures de l&apos;oscilloscope</translation>
    </message>
</context>
<context>
    <name>PageTestScreendump</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter…</translation>
    </message>
    <message>
        <source>Screendump done.</source>
        <translation>Copie d&apos;écran effectuée.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;DSO screendump have been downloaded.&lt;/p&gt;&lt;p&gt;Please check if the picture is correct.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La copie d&apos;écran de l&apos;oscilloscope a été téléchargée.&lt;/p&gt;&lt;p&gt;Veuillez vérifier si l&apos;image est correcte.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Is the downloaded picture correct?</source>
        <translation>L&apos;image téléchargée est-elle correcte&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No, the picture is wrong. Please comment:</source>
        <translation>Non, l&apos;image est incorrecte. Veuillez commenter&#xa0;:</translation>
    </message>
    <message>
        <source>DSO screendump failed.</source>
        <translation>Échec de la copie d&apos;écran de l&apos;oscilloscope.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;An error occured when doing the screendump.&lt;/p&gt;&lt;p&gt;Please continue.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Une erreur s&apos;est produite lors de la copie d&apos;écran.&lt;/p&gt;&lt;p&gt;Veuillez continuer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Test DSO screenshot</source>
        <translation>Test de la copie d&apos;écran de l&apos;oscilloscope</translation>
    </message>
</context>
<context>
    <name>PageTestSetup</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter…</translation>
    </message>
    <message>
        <source>DSO Setup downloaded.</source>
        <translation>Configuration de l&apos;oscilloscope téléchargée.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The complete setup of the DSO has been downloaded.&lt;/p&gt;&lt;p&gt;Please change the DSO settings directly on the device before the next step.&lt;/p&gt;&lt;p&gt;This is required to check if the setup upload works as expected.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La configuration complète de l&apos;oscilloscope a été téléchargée.&lt;/p&gt;&lt;p&gt;Veuillez modifier les réglages directement sur l&apos;oscilloscope avant l&apos;étape suivante.&lt;/p&gt;&lt;p&gt;Cela permet de vérifier que l&apos;envoi de la configuration fonctionne comme prévu.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>DSO Setup failed to download.</source>
        <translation>Échec du téléchargement de la configuration de l&apos;oscilloscope.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;An error occured when downloading a setup from the DSO.&lt;/p&gt;&lt;p&gt;Please continue.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Une erreur s&apos;est produite lors du téléchargement de la configuration de l&apos;oscilloscope.&lt;/p&gt;&lt;p&gt;Veuillez continuer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Test DSO setup loading</source>
        <translation>Test du téléchargement de la configuration de l&apos;oscilloscope</translation>
    </message>
</context>
<context>
    <name>PageTestSetupSend</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter…</translation>
    </message>
    <message>
        <source>DSO Setup uploaded.</source>
        <translation>Configuration envoyée à l&apos;oscilloscope.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The complete setup of the DSO has been uploaded.&lt;/p&gt;&lt;p&gt;Please check if your DSO has set all the parameters correctly.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La configuration complète a été envoyée à l&apos;oscilloscope.&lt;/p&gt;&lt;p&gt;Veuillez vérifier que votre oscilloscope a correctement appliqué tous les paramètres.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Is your DSO in the same state as the first step?</source>
        <translation>Votre oscilloscope est-il dans le même état qu&apos;à la première étape&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No, some parameters are wrong. Please comment:</source>
        <translation>Non, certains paramètres sont incorrects. Veuillez commenter&#xa0;:</translation>
    </message>
    <message>
        <source>Test DSO setup sending</source>
        <translation>Test de l&apos;envoi de la configuration à l&apos;oscilloscope</translation>
    </message>
    <message>
        <source>DSO Setup failed to upload.</source>
        <translation>Échec de l&apos;envoi de la configuration à l&apos;oscilloscope.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;An error occured when uploading the setup to the DSO.&lt;/p&gt;&lt;p&gt;Please continue.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Une erreur s&apos;est produite lors de l&apos;envoi de la configuration à l&apos;oscilloscope.&lt;/p&gt;&lt;p&gt;Veuillez continuer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>PageUpdate</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter…</translation>
    </message>
    <message>
        <source>Tarvik tool is up to date.</source>
        <translation>L&apos;outil Tarvik est à jour.</translation>
    </message>
    <message>
        <source>You have the latest check tool. Please continue.</source>
        <translation>Vous disposez de la dernière version de l&apos;outil de vérification. Veuillez continuer.</translation>
    </message>
    <message>
        <source>Tarvik tool MUST be updated!</source>
        <translation>L&apos;outil Tarvik DOIT être mis à jour&#xa0;!</translation>
    </message>
    <message>
        <source>Please click the button below to download the latest tool. Follow the installation procedure and start the check tool again.</source>
        <translation>Veuillez cliquer sur le bouton ci-dessous pour télécharger la dernière version de l&apos;outil. Suivez la procédure d&apos;installation, puis relancez l&apos;outil de vérification.</translation>
    </message>
    <message>
        <source>Downloading, please wait</source>
        <translation>Téléchargement en cours, veuillez patienter</translation>
    </message>
    <message>
        <source>Download Tarvik tool</source>
        <translation>Télécharger l&apos;outil Tarvik</translation>
    </message>
    <message>
        <source>Could not connect to Internet</source>
        <translation>Connexion à Internet impossible</translation>
    </message>
    <message>
        <source>The tool could not check if an update is available. You can  check manually at %1. Please continue to try anyway.</source>
        <translation>L&apos;outil n&apos;a pas pu vérifier si une mise à jour est disponible. Vous pouvez le vérifier vous-même sur %1. Veuillez continuer pour essayer malgré tout.</translation>
    </message>
    <message>
        <source>Checking tool version</source>
        <translation>Vérification de la version de l&apos;outil</translation>
    </message>
    <message>
        <source>This check tool must be up to date</source>
        <translation>Cet outil de vérification doit être à jour</translation>
    </message>
    <message>
        <source>Downloading (%1)</source>
        <translation>Téléchargement (%1)</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Mise à jour du logiciel</translation>
    </message>
    <message>
        <source>An error occured when downloading update file!</source>
        <translation>Une erreur s&apos;est produite lors du téléchargement de la mise à jour&#xa0;!</translation>
    </message>
    <message>
        <source>The update was downloaded but could not be started: %1

Please run %2 yourself, or ask your administrator to run it.</source>
        <translation>La mise à jour a été téléchargée mais n&apos;a pas pu être lancée&#xa0;: %1

Veuillez lancer %2 vous-même, ou demander à votre administrateur de le lancer.</translation>
    </message>
</context>
<context>
    <name>PageVisa</name>
    <message>
        <source>WizardPage</source>
        <translation>Page de l&apos;assistant</translation>
    </message>
    <message>
        <source>VISA installation is OK.</source>
        <translation>L&apos;installation de VISA est correcte.</translation>
    </message>
    <message>
        <source>The VISA runtime has correctly been detected. Connection to DSO should work correctly.</source>
        <translation>Le moteur d&apos;exécution VISA a bien été détecté. La connexion à l&apos;oscilloscope devrait fonctionner correctement.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#7c0000;&quot;&gt;VISA installation is NOT OK.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#7c0000;&quot;&gt;L&apos;installation de VISA n&apos;est PAS correcte.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tarvik tool was unable to locate a needed VISA component package on your computer, the communication with DSO is thereby deactivated.&lt;/p&gt;&lt;p&gt;Please install a VISA runtime package from a third party to make everything work as expected.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;L&apos;outil Tarvik n&apos;a pas trouvé sur votre ordinateur un composant VISA nécessaire&#xa0;; la communication avec l&apos;oscilloscope est donc désactivée.&lt;/p&gt;&lt;p&gt;Veuillez installer le moteur d&apos;exécution VISA d&apos;un éditeur tiers pour que tout fonctionne comme prévu.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Checking VISA</source>
        <translation>Vérification de VISA</translation>
    </message>
    <message>
        <source>No vendor VISA runtime was found, so Tarvik&apos;s own LAN VISA library serves: it reaches DSOs over the network only (%1).</source>
        <translation>Aucun runtime VISA de constructeur n&apos;a été trouvé : la bibliothèque VISA LAN de Tarvik est utilisée. Elle n&apos;atteint que les DSO du réseau (%1).</translation>
    </message>
    <message>
        <source>VISA library in use: %1</source>
        <translation>Bibliothèque VISA utilisée : %1</translation>
    </message>
</context>
<context>
    <name>WidgetDiscoverDso</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;ul style=&quot;margin-top: 0px; margin-bottom: 0px; margin-left: 0px; margin-right: 0px; -qt-list-indent: 1;&quot;&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;Click the &lt;span style=&quot;font-weight:600;&quot;&gt;Discover&lt;/span&gt; button if you would like the software to attempt to find DSOs on your local network.&lt;/li&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;Next, select the one you would like to add and click &lt;span style=&quot;font-weight:600;&quot;&gt;OK&lt;/span&gt;.&lt;/li&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;If your device is not found, click the &lt;span style=&quot;font-weight:600;&quot;&gt;Add Manually&lt;/span&gt; button.&lt;/li&gt;&lt;/ul&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;ul style=&quot;margin-top: 0px; margin-bottom: 0px; margin-left: 0px; margin-right: 0px; -qt-list-indent: 1;&quot;&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;Cliquez sur le bouton &lt;span style=&quot;font-weight:600;&quot;&gt;Rechercher&lt;/span&gt; pour que le logiciel tente de trouver les oscilloscopes de votre réseau local.&lt;/li&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;Sélectionnez ensuite celui que vous souhaitez ajouter et cliquez sur &lt;span style=&quot;font-weight:600;&quot;&gt;OK&lt;/span&gt;.&lt;/li&gt;&lt;li style=&quot;font-size:10pt;&quot;&gt;Si votre appareil n&apos;est pas trouvé, cliquez sur le bouton &lt;span style=&quot;font-weight:600;&quot;&gt;Ajouter manuellement&lt;/span&gt;.&lt;/li&gt;&lt;/ul&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Discover</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Didn&apos;t find your DSO on the network?</source>
        <translation>Votre oscilloscope n&apos;a pas été trouvé sur le réseau&#xa0;?</translation>
    </message>
    <message>
        <source>Add Manually...</source>
        <translation>Ajouter manuellement...</translation>
    </message>
    <message>
        <source>Please enter the IP address of the DSO:</source>
        <translation>Veuillez saisir l&apos;adresse IP de l&apos;oscilloscope&#xa0;:</translation>
    </message>
</context>
</TS>
