// Every window in German: what it shows (window titles, labels, buttons, group boxes, combo
// entries, tabs, column headers, menus) is swept once with the English texts and once with the
// German translation installed. A text that reads the same in both is English left over, unless
// the translation file says the German word is the same, or it is not the program's own text
// (catalogue entries, file names, product names, figures).
#include "EveryWindow.h"
#include "ui/widgets/Translations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFileSystemModel>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Source text → German, from the translation file as shipped.
QHash<QString, QString> germanFile() {
    QFile file(QStringLiteral(QUARN_SOURCE_DIR "/translations/quarnmkvconverter_de.ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(&file));
    QHash<QString, QString> texts;
    const QDomNodeList messages = doc.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement m = messages.at(i).toElement();
        const QDomElement translation = m.firstChildElement(QStringLiteral("translation"));
        EXPECT_FALSE(translation.hasAttribute(QStringLiteral("type")))
            << "unfinished: " << m.firstChildElement(QStringLiteral("source")).text().toStdString();
        texts.insert(m.firstChildElement(QStringLiteral("source")).text(), translation.text());
    }
    return texts;
}

QString withoutMnemonics(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

void addMenu(const QMenu* menu, QStringList& texts) {
    texts << menu->title();
    for (const QAction* a : menu->actions()) {
        texts << a->text();
        if (a->menu()) {
            addMenu(a->menu(), texts);
        }
    }
}

// What `top` shows in words, each text as "<window>: <text>".
QStringList shownTexts(QWidget* top) {
    QStringList texts{top->windowTitle()};
    for (QLabel* l : top->findChildren<QLabel*>()) {
        texts << l->text();
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        texts << b->text();
    }
    for (QGroupBox* g : top->findChildren<QGroupBox*>()) {
        texts << g->title();
    }
    for (QComboBox* c : top->findChildren<QComboBox*>()) {
        // Font families are the system's names.
        for (int i = 0; !qobject_cast<QFontComboBox*>(c) && i < c->count(); ++i) {
            texts << c->itemText(i);
        }
    }
    for (QTabWidget* t : top->findChildren<QTabWidget*>()) {
        for (int i = 0; i < t->count(); ++i) {
            texts << t->tabText(i);
        }
    }
    // (A file system model's headers are Qt's own, in Qt's translation.)
    for (QHeaderView* h : top->findChildren<QHeaderView*>()) {
        for (int i = 0; !qobject_cast<QFileSystemModel*>(h->model()) && i < h->count(); ++i) {
            texts << h->model()->headerData(i, h->orientation()).toString();
        }
    }
    for (QMenu* m : top->findChildren<QMenu*>()) {
        addMenu(m, texts);
    }
    QStringList named;
    for (const QString& t : texts) {
        const QString shown = withoutMnemonics(t).trimmed();
        if (!shown.isEmpty()) {
            named << top->objectName() + QStringLiteral(": ") + shown;
        }
    }
    return named;
}

class TranslationSweepTest : public test::MainWindowWithAFile {
protected:
    static void SetUpTestSuite() {
        installTranslations(QLocale(QLocale::German, QLocale::Germany));
    }
    static void TearDownTestSuite() {
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    QStringList everyWindowsTexts() {
        QStringList texts = shownTexts(window.get());
        visitOtherWindows([&](QWidget* w) {
            w->show();
            texts << shownTexts(w);
        });
        return texts;
    }

    // The main window again, made with the translation now installed, with its file.
    void reopen() {
        dialogs.answers.enqueue(true);
        window->close();
        window.reset();
        SetUp();
    }
};

TEST_F(TranslationSweepTest, EveryWindowShowsNoEnglishTextLeftInGerman) {
    ASSERT_EQ(installTranslations(QLocale(QLocale::German, QLocale::Germany)), "de");
    const QStringList german = everyWindowsTexts();
    installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    reopen();
    const QStringList english = everyWindowsTexts();
    installTranslations(QLocale(QLocale::German, QLocale::Germany));
    // The sweep saw the windows' words (a sweep that found nothing would pass).
    ASSERT_TRUE(english.contains("TfrmMain: Output Directory:"));
    ASSERT_TRUE(german.contains("TfrmMain: Ausgabeordner:"));

    const QHash<QString, QString> file = germanFile();
    QSet<QString> sameInGerman;
    for (auto it = file.begin(); it != file.end(); ++it) {
        if (withoutMnemonics(it.key()).trimmed() == withoutMnemonics(it.value()).trimmed()) {
            sameInGerman.insert(withoutMnemonics(it.key()).trimmed());
        }
    }
    // Not the program's words: the catalogue's entries and profile names, file names, the
    // product's name and version, the related programs' names.
    QFile catalogue(QStringLiteral(QUARN_BIN_DIR "/quarnmkvformat.ini"));
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    const QString catalogueText = QString::fromUtf8(catalogue.readAll());
    const QRegularExpression noWords(QStringLiteral("^[^A-Za-z]*([A-Za-z][^A-Za-z]*)?$"));

    QStringList left;
    const QSet<QString> germanSet(german.begin(), german.end());
    for (const QString& entry : english) {
        const QString text = entry.section(QStringLiteral(": "), 1);
        if (!germanSet.contains(entry) || sameInGerman.contains(text) ||
            noWords.match(text).hasMatch() || catalogueText.contains(text) ||
            text.contains(QLatin1String("h264_aac")) || text.contains(QLatin1String("Quarn")) ||
            text.contains(QLatin1Char('/'))) {
            continue;
        }
        left << entry;
    }
    left.removeDuplicates();
    EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
}

} // namespace
} // namespace quarn
