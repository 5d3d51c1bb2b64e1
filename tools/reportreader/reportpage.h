#pragma once

#include "reportfile.h"
#include "reportstory.h"

#include <QByteArray>
#include <QString>

// One self-contained HTML page that tells support the story of a check at a
// glance: the verdict (the DSO, its driver, the VISA library, the machine and
// each test's outcome), what the user saw (screenshot, measurements, setups,
// waveforms), the I/O with the DSO session by session, the discovery, every
// log line and every block. The page needs no network, no other file and no
// script; every text that came from the report is HTML-escaped, and large
// blocks are cut to their first and last few kilobytes (--extract writes them
// whole).
namespace ReportPage {

QByteArray html(const ReportFile::Report &report, const QString &reportName);
// The same for a story already read from the report.
QByteArray html(const ReportFile::Report &report, const ReportStory::Story &story,
                const QString &reportName);

}  // namespace ReportPage
