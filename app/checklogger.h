#pragma once

#include "app/reportwriter.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

// The process-wide memory of a check: every log line of every thread and every
// binary block exchanged with a DSO, written on request as the report file.
// All members are safe to call from any thread.
class CheckLogger
{
public:
    // Creates the logger on first use, which installs its message handler once
    // and logs the program's version and platform as the first line.
    // The logger is never destroyed: the handler stays installed until the
    // process ends and may be called from any static destructor.
    static CheckLogger *instance();

    static void messageHandler(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);

    // Appends one blob together with its marker, so the pair is never split.
    void addBinaryData(QByteArray data, QString marker);

    // All log lines joined with "\n".
    QString logText() const;

    // Writes the report into the Desktop folder under the first free name
    // (tarvik.rpt, tarvik_1.rpt, ...) and returns its path; the empty string
    // when the file cannot be created.
    QString writeReport() const;
    // The same into another folder, for when the Desktop takes no file.
    QString writeReport(const QString &folder) const;

    // The report file's content for the lines and blobs collected so far; empty
    // when they are too much for one report.
    QByteArray reportData() const;

private:
    CheckLogger();
    Q_DISABLE_COPY(CheckLogger)

    // Formats one message into its line, keeps it and prints it.
    void record(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void appendLine(const QString &line);

    // A copy of what was collected so far, in containers of its own; it shares
    // the lines' and blocks' bytes.
    ReportContent snapshot() const;

    mutable QMutex m_mutex;
    ReportContent m_content;
};
