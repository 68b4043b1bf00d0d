/*
 * Keeps the installed translators in a static vector that owns them, and removes all of them
 * before a new set is installed. add installs a translator only when its file loads. The first
 * user language that has our translation wins, and Qt's qtbase translation is added alongside it.
 */
#include "ui/widgets/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace quarn {

namespace {

// Our translations live in the resources under this prefix, one per language.
const char* const OwnPrefix = ":/i18n/quarnmkvconverter_";

std::vector<std::unique_ptr<QTranslator>>& installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

bool add(const QString& file) {
    auto translator = std::make_unique<QTranslator>();
    // On failure the translator is never stored, so the unique_ptr destroys it.
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    installed().push_back(std::move(translator));
    return true;
}

} // namespace

QString installTranslations(const QLocale& locale) {
    for (const auto& translator : installed()) {
        QCoreApplication::removeTranslator(translator.get());
    }
    installed().clear();
    // Installed later means asked first: English's plural forms lie underneath.
    add(QLatin1String(OwnPrefix) + QLatin1String("en"));
    for (QString language : locale.uiLanguages()) {
        // "de-DE" becomes "de".
        language = language.section(u'-', 0, 0).toLower();
        if (language == QLatin1String("en")) {
            return language;
        }
        // Qt's file is tried only after ours has loaded; if Qt's file is missing, our language is
        // still chosen.
        if (add(QLatin1String(OwnPrefix) + language)) {
            add(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1String("/qtbase_") +
                language);
            return language;
        }
    }
    return QStringLiteral("en");
}

} // namespace quarn
