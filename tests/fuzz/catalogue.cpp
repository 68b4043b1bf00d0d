// The format catalogue reader on any bytes: each profile section the file holds reads through
// the catalogue's readers, and each choice list entry through the number, frame size and range
// rules the parameter editor and the option builder apply to what the user picks from it.
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/ProfileRanges.h"
#include "core/IniFile.h"

#include "FuzzInput.h"

using namespace quarn;

namespace {

// Each reader opens the file again, so a long file is looked at only in part.
constexpr int MaxProfiles = 4;
constexpr int MaxEntries = 16;

void checkEntry(ListKey key, const QString& entry) {
    const std::optional<qint64> milli = thousandths(entry);
    QUARN_FUZZ_CHECK(!milli || isNumber(entry));
    if (const std::optional<QSize> size = parseFrameSize(entry)) {
        const QSize even = evenFrameSize(*size);
        QUARN_FUZZ_CHECK(even.width() >= 2 && even.width() % 2 == 0);
        QUARN_FUZZ_CHECK(even.height() >= 2 && even.height() % 2 == 0);
    }
    profileValueProblem(paraKeyName(key), entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile(data, size, QStringLiteral("format.ini"));
    const Catalogue catalogue(path);

    // The profile codes the file's own sections name, so every section can be reached.
    QList<int> codes;
    const QString prefix = profileSection(0).chopped(1);
    for (const QString& section : IniFile(path).readSections()) {
        bool ok = false;
        const int code = section.mid(prefix.size()).toInt(&ok);
        if (ok && section.startsWith(prefix, Qt::CaseInsensitive) && codes.size() < MaxProfiles) {
            codes << code;
        }
    }

    for (const int code : codes) {
        catalogue.format(code);
        catalogue.fileExt(code);
        for (const ListKey key : AllListKeys) {
            catalogue.defaultIndex(code, key);
            const std::optional<QStringList> list = catalogue.choiceList(code, key);
            if (!list) {
                continue;
            }
            for (const QString& entry : list->mid(0, MaxEntries)) {
                checkEntry(key, entry);
            }
        }
    }
    return 0;
}
