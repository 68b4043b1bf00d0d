// The version feed reader on any bytes, as the update check reads a downloaded feed: the
// version number attribute, the element's text, and the comparison with the own version.
#include "update/UpdateFeed.h"

#include "FuzzInput.h"

using namespace quarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile(data, size, QStringLiteral("quarnnet.xml"));
    const QString versionPath = QStringLiteral("XMLPackage.videoversion");
    const QString dot = QStringLiteral(".");
    try {
        ReadXmlValue(path, versionPath, QString(), dot);
        const QString latest = ReadXmlValue(path, versionPath, QStringLiteral("number"), dot);
        isNewerVersion(QStringLiteral("3.300"), latest);
    } catch (const XmlError&) {
    } catch (const VersionError&) {
    }
    return 0;
}
