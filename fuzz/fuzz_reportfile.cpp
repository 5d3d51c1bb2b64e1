// The report container as the report reader reads it, given as it is or as
// content that is compressed first (so that the fuzzer reaches the JSON and
// the blocks): any file is either refused with a reason or read whole; the names the reader gives
// the extracted blocks are distinct, stay inside the folder and are no hidden files.

#include "fuzz/fuzzsupport.h"
#include "fuzz/qtjsonleak.h"
#include "reportfile.h"

#include <QSet>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool compress = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(text.data(), int(text.size()));
    const QByteArray file = compress ? qCompress(bytes) : bytes;
    ReportFile::Report report;
    QString error;
    if (!ReportFile::read(file, &report, &error)) {
        require(!error.isEmpty());
        return 0;
    }
    const QStringList names = ReportFile::fileNames(report.blocks);
    require(names.size() == report.blocks.size());
    require(QSet<QString>(names.begin(), names.end()).size() == names.size());
    for (const QString &name : names)
        require(!name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
                !name.contains(QLatin1Char('\\')) && name != QLatin1String(".."));
    return 0;
}
