#pragma once

#include "wizard/checkwizardpage.h"

#include <QJSValue>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;
class QJSEngine;

namespace Ui {
class PageConfFile;
}

// Asks whether HALVERN support sent a test configuration file for this DSO,
// checks a chosen file completely and hands an accepted one to the wizard,
// whose device then runs the file's driver script. Decides whether the tests
// run: always for a DSO of a known vendor family, otherwise only when a file
// was accepted.
//
// A test file is what qCompress makes of a compact JSON object with the
// members "tool_version" (the lowest tool version that can use it),
// "checksum" (the seal, see sealOf) and "code" (the driver script).
class PageConfFile : public CheckWizardPage
{
    Q_OBJECT

public:
    // Results of readTestFile; each but Accepted has its own text for the user.
    enum ReadResult { Accepted = 0, DsoMismatch = 1, NotValid = 2, ToolTooOld = 3 };

    // Files that claim to hold more than this are refused before they are
    // decompressed: a damaged length field must not make the tool reserve
    // gigabytes. Driver scripts are a few kilobytes.
    static constexpr int MaxContentBytes = 16 * 1024 * 1024;

    // A file's match_dso that runs longer is stopped and the file refused.
    static constexpr int ScriptBoundMs = 5000;

    explicit PageConfFile(CheckWizard *wizard);
    ~PageConfFile() override;

    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

    // Reads and checks the file at path against the wizard's DSO; on Accepted
    // stores the checked object (its "checksum" then holds the magic) in file.
    // Every refusal is logged with its cause.
    int readTestFile(QString path, QJsonObject &file);

    // The checks of readTestFile before the script runs: the qCompress
    // container, the JSON object, the tool version and the seal. On Accepted
    // object holds the file's object with the magic as its "checksum".
    static int readSealedContent(QIODevice &input, QJsonObject &object);

    // Runs functionName of a test file's script in engine, after the core API
    // script, with the globals console and QByteArray (no VISA: the script
    // cannot reach the DSO here). Returns the function's value, the error a
    // script raised, null when the core API failed or the function is
    // missing, or undefined for an empty functionName.
    static QJSValue runTestFileFunction(QJSEngine &engine, QString code, QString functionName,
                                        QList<QJSValue> arguments);

    // The seal of a test file's object: 40 lower-case hexadecimal digits of
    // the SHA-1 of its compact JSON form with "checksum" set to the build's
    // test-file magic, followed by the magic. Shared with the file producer
    // (tools/testfilesealer), so the two cannot drift apart.
    static QString sealOf(QJsonObject object);

private slots:
    void updateRadioChanged();
    void on_pushButtonBrowse_clicked();

private:
    void showRefusal(int result);

    std::unique_ptr<Ui::PageConfFile> m_ui;
    QJsonObject m_testFile;
};
