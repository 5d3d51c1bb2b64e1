#include "wizard/pageconffile.h"

#include "app/toolinfo.h"
#include "script/boundedscriptengine.h"
#include "script/scriptevaluation.h"
#include "script/visajsbytearraystatic.h"
#include "script/visajsconsole.h"
#include "update/halvupdaterversion.h"
#include "wizard/checkwizard.h"

#include "ui_pageconffile.h"

#include <tarvikconfig.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMessageBox>
#include <QtEndian>

#include <chrono>

namespace {

const QString ChecksumKey = QStringLiteral("checksum");

// The content of a test file, or nothing when the file is not in qCompress
// form or holds or claims more than the page accepts (decided before anything
// is reserved for the content). Reads at most one byte past the limit, so a
// device file or pipe chosen by mistake ends the reading too; a plain file
// only as far as it is long (Qt reserves what a read may take).
QByteArray uncompressedContent(QIODevice &file)
{
    const qint64 limit = PageConfFile::MaxContentBytes;
    if (file.size() > limit)
        return QByteArray();
    const QByteArray bytes = file.read((file.isSequential() ? limit : file.size()) + 1);
    if (bytes.size() > limit)
        return QByteArray();
    if (bytes.size() >= 4 && qFromBigEndian<quint32>(bytes.constData()) > quint32(limit))
        return QByteArray();
    return qUncompress(bytes);
}

// Calls function with arguments and tells a value it threw from one it
// returned: QJSValue::call gives both back alike, so a match_dso that throws
// a number would otherwise pass for one that returns it. What is thrown comes
// back as an error value.
QJSValue callReportingThrows(QJSEngine &engine, const QJSValue &function,
                             const QList<QJSValue> &arguments)
{
    QJSValue guarded = engine.evaluate(
        QStringLiteral("(function (f, args) { try { return { value: f.apply(this, args) }; }"
                       " catch (e) { return { thrown: e }; } })"));
    QJSValue argumentArray = engine.newArray(uint(arguments.size()));
    for (int i = 0; i < arguments.size(); ++i)
        argumentArray.setProperty(quint32(i), arguments.at(i));
    const QJSValue outcome = guarded.call({function, argumentArray});
    if (outcome.isError())
        return outcome;
    if (!outcome.hasOwnProperty(QStringLiteral("thrown")))
        return outcome.property(QStringLiteral("value"));
    const QJSValue thrown = outcome.property(QStringLiteral("thrown"));
    return thrown.isError() ? thrown
                            : engine.newErrorObject(QJSValue::GenericError, thrown.toString());
}

// Logs a script error at critical level; prefix names the script that raised it.
void logUncaught(const char *prefix, const QJSValue &error)
{
    qCritical() << prefix << error.property(QStringLiteral("lineNumber")).toInt() << ":"
                << error.toString();
}

}  // namespace

PageConfFile::PageConfFile(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageConfFile>())
{
    m_ui->setupUi(this);
    setTitle(tr("DSO Test file"));
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageConfFile::updateRadioChanged);
    m_ui->radioButtonNo->setChecked(true);
}

PageConfFile::~PageConfFile() = default;

void PageConfFile::updateRadioChanged()
{
    m_ui->groupBox->setEnabled(m_ui->radioButtonYes->isChecked());
    emit completeChanged();
}

void PageConfFile::on_pushButtonBrowse_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Config File"));
    if (path.isEmpty())
        return;
    const int result = readTestFile(path, m_testFile);
    if (result == Accepted) {
        m_ui->lineEdit->setText(path);
        emit completeChanged();
        return;
    }
    m_testFile = QJsonObject();
    m_ui->lineEdit->clear();
    showRefusal(result);
}

void PageConfFile::showRefusal(int result)
{
    QString reason;
    switch (result) {
        case DsoMismatch:
            reason = tr("The configuration file does not match your DSO model.");
            break;
        case ToolTooOld:
            reason = tr("Your Tarvik tool is too old for this configuration file.");
            break;
        default:
            reason = tr("The configuration file is not valid.");
            break;
    }
    // Shown without blocking the slot, application modal all the same; the
    // page reports its changed state once the user has read why.
    auto *box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(tr("Config file"));
    box->setInformativeText(reason);
    box->setStandardButtons(QMessageBox::Ok);
    box->setIconPixmap(QPixmap(QStringLiteral(":/img/icons/warning.png")));
    connect(box, &QMessageBox::finished, this, &PageConfFile::completeChanged);
    box->show();
}

bool PageConfFile::isComplete() const
{
    return !m_ui->radioButtonYes->isChecked() || !m_ui->lineEdit->text().isEmpty();
}

bool PageConfFile::validatePage()
{
    if (!m_ui->radioButtonYes->isChecked())
        return true;
    qDebug() << "JS config file set as override for this VisaDevice: " << m_ui->lineEdit->text();
    checkWizard()->applyTestFile(m_testFile);
    return true;
}

int PageConfFile::nextId() const
{
    // A DSO of no known vendor family is only tested with a file's script; the
    // file field counts, not the radio buttons.
    const bool knownVendor = checkWizard()->dsoConfig().value(QStringLiteral("type")).toInt() != 0;
    const bool runTests = knownVendor || !m_ui->lineEdit->text().isEmpty();
    return runTests ? CheckWizard::TestSetupPage : CheckWizard::FinishSendPage;
}

int PageConfFile::readTestFile(QString path, QJsonObject &file)
{
    // A device may never end, and a named pipe blocks its opener until a
    // writer comes: only plain files are read.
    if (!QFileInfo(path).isFile()) {
        qWarning() << "Can't read file: " << path << "(not a plain file)";
        return NotValid;
    }
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        qWarning() << "Can't read file: " << path;
        return NotValid;
    }
    QJsonObject object;
    const int content = readSealedContent(input, object);
    if (content != Accepted)
        return content;

    const QVariantHash dso = checkWizard()->dsoConfig();
    // The file's match_dso runs on the GUI thread: one caught in a loop would
    // otherwise freeze the wizard for good.
    BoundedScriptEngine engine{std::chrono::milliseconds(ScriptBoundMs)};
    const QJSValue value = runTestFileFunction(
        engine, object.value(QStringLiteral("code")).toString(), QStringLiteral("match_dso"),
        {dso.value(QStringLiteral("manufacturer")).toString(),
         dso.value(QStringLiteral("model")).toString()});
    if (value.isError()) {
        qWarning() << "match_dso returned an error.";
        return NotValid;
    }
    // Not a number at all (a match_dso that returns nothing) counts as a match.
    if (value.toNumber() <= 0) {
        qWarning() << "DSO model does not match";
        return DsoMismatch;
    }
    file = object;
    return Accepted;
}

int PageConfFile::readSealedContent(QIODevice &input, QJsonObject &object)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(uncompressedContent(input), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "JSON parse error " << parseError.errorString()
                   << " at offset: " << parseError.offset;
        return NotValid;
    }
    QJsonObject read = document.object();

    // The version goes first: a newer file may be sealed in a newer way.
    if (HalvUpdaterVersion::compare(read.value(QStringLiteral("tool_version")).toString(),
                                    QString::fromLatin1(ToolInfo::Version)) > 0) {
        qWarning() << "Conf file has a version greater than tool";
        return ToolTooOld;
    }

    const QString stored = read.value(ChecksumKey).toString();
    if (stored != sealOf(read)) {
        qWarning() << "Checksum does not match";
        return NotValid;
    }
    read.insert(ChecksumKey, QString::fromLatin1(TarvikConfig::TestFileMagic));
    object = read;
    return Accepted;
}

QJSValue PageConfFile::runTestFileFunction(QJSEngine &engine, QString code, QString functionName,
                                           QList<QJSValue> arguments)
{
    const QJSValue null(QJSValue::NullValue);
    const QJSValue coreApi =
        engine.evaluate(ScriptEvaluation::read(ScriptEvaluation::CoreApiPath), QString(), 1);
    if (coreApi.isError()) {
        logUncaught("Uncaught exception in QtCoreApi.js at line ", coreApi);
        return null;
    }
    const QJSValue script = engine.evaluate(code, QString(), 1);
    if (script.isError()) {
        logUncaught("Uncaught exception at line ", script);
        return script;
    }

    QJSValue global = engine.globalObject();
    global.setProperty(QStringLiteral("console"), engine.newQObject(new VisaJsConsole));
    global.setProperty(QStringLiteral("QByteArray"),
                       engine.newQObject(new VisaJsByteArrayStatic(&engine)));

    if (functionName.isEmpty())
        return QJSValue();
    QJSValue function = script.property(functionName);
    if (!function.isCallable()) {
        qCritical() << "Failed to find js function: " << functionName;
        return null;
    }
    const QJSValue result = callReportingThrows(engine, function, arguments);
    if (result.isError())
        logUncaught("Uncaught exception at line ", result);
    return result;
}

QString PageConfFile::sealOf(QJsonObject object)
{
    const QByteArray magic = QByteArray(TarvikConfig::TestFileMagic);
    object.insert(ChecksumKey, QString::fromLatin1(magic));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QJsonDocument(object).toJson(QJsonDocument::Compact));
    hash.addData(magic);
    return QString::fromLatin1(hash.result().toHex());
}
