#pragma once

#include "reportstory.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// One table across many reports, a row per report, for questions such as
// "which models and firmwares fail the screenshot test?": the DSO, its
// driver, the VISA library, the program's version and each test's result
// with its cause, linked to each report's own page. A report that cannot be
// read is a row that says why.
namespace ReportSummary {

struct Row
{
    QString report;   // the report's path as given
    QString page;     // its page, relative to the summary; empty when none
    QString problem;  // why the report cannot be read; empty when it can
    QString verdict;
    QString maker, model, firmware, driver, visaLibrary, version;
    QVector<ReportStory::Test> tests;
};

Row rowOf(const QString &report, const QString &page, const ReportStory::Story &story);
Row damagedRow(const QString &report, const QString &problem);

// The rows sorted by maker, model, firmware and report.
void sort(QVector<Row> &rows);

QByteArray html(const QVector<Row> &rows);
// Comma-separated, a header line first, fields quoted where they must be.
QByteArray csv(const QVector<Row> &rows);

}  // namespace ReportSummary
