// The test-file checks before a file's script runs: decompression, JSON,
// tool version and seal. Either the input is taken as a file as it is, or
// it is read as the members of a file that is then sealed and compressed as
// the test-file sealer does it: such a file must be accepted (or refused only
// for a newer tool version) and read back with its members unchanged.

#include "fuzz/fuzzsupport.h"
#include "fuzz/qtjsonleak.h"
#include "update/halvupdaterversion.h"
#include "wizard/pageconffile.h"

#include <tarvikconfig.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

int readContent(QByteArray file, QJsonObject &object)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    return PageConfFile::readSealedContent(buffer, object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool seal = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(text.data(), int(text.size()));
    QJsonObject object;
    if (!seal) {
        readContent(bytes, object);
        return 0;
    }

    const QJsonDocument members = QJsonDocument::fromJson(bytes);
    if (!members.isObject())
        return 0;
    QJsonObject file = members.object();
    file.insert(QStringLiteral("checksum"), PageConfFile::sealOf(file));
    const int result =
        readContent(qCompress(QJsonDocument(file).toJson(QJsonDocument::Compact)), object);
    const bool newer =
        HalvUpdaterVersion::compare(file.value(QStringLiteral("tool_version")).toString(),
                                    QStringLiteral("1.14")) > 0;
    if (newer) {
        require(result == PageConfFile::ToolTooOld);
        return 0;
    }
    require(result == PageConfFile::Accepted);
    file.insert(QStringLiteral("checksum"), QString::fromLatin1(TarvikConfig::TestFileMagic));
    require(object == file);
    return 0;
}
