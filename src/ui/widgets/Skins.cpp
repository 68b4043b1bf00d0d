/*
 * Holds the seven skins, each a caption and twelve colours, and turns one of them into both an
 * application palette and a style sheet. skinStyleSheet reads a template from the compiled-in
 * resources and puts each skin colour in place of its "@name@" placeholder. applySkin sets the
 * palette, then the style sheet, and records the index it applied in g_current for currentSkin.
 * Every index passes through valid, so an index out of range means skin 0.
 */
#include "ui/widgets/Skins.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPalette>

#include <array>

// Resources of a static library are registered by name, outside any namespace.
static void initSkinResources() {
    Q_INIT_RESOURCE(skins);
}

namespace quarn {
void initAppearanceResources() {
    initSkinResources();
}
} // namespace quarn

namespace quarn {

namespace {

// The caption is kept as untranslated source text; QT_TRANSLATE_NOOP only marks it for extraction
// under the "quarn::Skins" context, and skinCaption translates it when called.
struct SkinDef {
    const char* caption;
    SkinColors colors;
};

// Builds a QColor from a colour given in Qt's string form.
QColor c(const char* hex) {
    return QColor(QString::fromLatin1(hex));
}

// The table is a function-local static, built on the first call. Each row's colours fill
// SkinColors in field order, from window to disabled, so a new field needs a value in every row at
// the same place.
const std::array<SkinDef, SkinCount>& skins() {
    static const std::array<SkinDef, SkinCount> table{{
        {QT_TRANSLATE_NOOP("quarn::Skins", "Default"),
         {c("#eaf0f8"), c("#d4dfee"), c("#f7faff"), c("#8aa2c4"), c("#ffffff"), c("#f1f5fb"),
          c("#f3f7fc"), c("#3a6ea5"), c("#1f4f86"), c("#ffffff"), c("#000000"), c("#8c8c8c")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Gray"),
         {c("#e6e6e6"), c("#cfcfcf"), c("#f8f8f8"), c("#8e8e8e"), c("#ffffff"), c("#f2f2f2"),
          c("#efefef"), c("#6d6d6d"), c("#3c3c3c"), c("#ffffff"), c("#000000"), c("#999999")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Orange"),
         {c("#fbefe2"), c("#f3d3ad"), c("#fffaf4"), c("#c98d4a"), c("#ffffff"), c("#fdf4ea"),
          c("#fdf5ec"), c("#e07b1a"), c("#9a4d05"), c("#ffffff"), c("#000000"), c("#a08f80")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Purple"),
         {c("#f1eaf7"), c("#dccbeb"), c("#fbf8fe"), c("#9a7cb8"), c("#ffffff"), c("#f6f0fb"),
          c("#f7f2fb"), c("#7a4fa0"), c("#4f2a72"), c("#ffffff"), c("#000000"), c("#978ca2")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Red"),
         {c("#f8e9e9"), c("#ecc8c8"), c("#fff8f8"), c("#b77474"), c("#ffffff"), c("#fbf0f0"),
          c("#fcf2f2"), c("#b83232"), c("#7a1515"), c("#ffffff"), c("#000000"), c("#a08c8c")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Green"),
         {c("#e9f4e8"), c("#c9e3c6"), c("#f8fdf7"), c("#78a874"), c("#ffffff"), c("#f0f8ef"),
          c("#f2f9f1"), c("#3f8f3f"), c("#1f5a1f"), c("#ffffff"), c("#000000"), c("#8c9c8b")}},
        {QT_TRANSLATE_NOOP("quarn::Skins", "Light blue"),
         {c("#e8f5fc"), c("#c4e4f5"), c("#f7fcff"), c("#74b3d6"), c("#ffffff"), c("#eff8fd"),
          c("#f1f9fd"), c("#4aa3d8"), c("#1b6d9c"), c("#ffffff"), c("#000000"), c("#8a9ca6")}},
    }};
    return table;
}

// Clamps to the first skin. For example, -1 or 7 gives 0, and 3 stays 3.
int valid(int index) {
    return index >= 0 && index < SkinCount ? index : 0;
}

// Changed only by applySkin, so it stays 0 until a skin is applied.
int g_current = 0;

} // namespace

// Translated on each call, so a caption asked for after the language changes comes out in the new
// language. The context must match the one in the table.
QString skinCaption(int index) {
    return QCoreApplication::translate("quarn::Skins", skins()[valid(index)].caption);
}

const SkinColors& skinColors(int index) {
    return skins()[valid(index)].colors;
}

QString skinStyleSheet(int index) {
    // Registers the resources here as well, so the template is found even when
    // initAppearanceResources has not run yet.
    initSkinResources();
    QFile file(QStringLiteral(":/skins/skin.qss"));
    file.open(QIODevice::ReadOnly);
    // When the file cannot be opened, readAll gives nothing and the result is an empty sheet.
    QString qss = QString::fromUtf8(file.readAll());
    const SkinColors& k = skinColors(index);
    const std::pair<const char*, QColor> names[] = {
        {"window", k.window},
        {"panel", k.panel},
        {"light", k.light},
        {"dark", k.dark},
        {"base", k.base},
        {"alt", k.alt},
        {"groupBg", k.groupBg},
        {"accentDeep", k.accentDeep},
        {"accentText", k.accentText},
        {"accent", k.accent},
        {"text", k.text},
        {"disabled", k.disabled},
    };
    // Each "@window@"-style placeholder becomes the colour's "#rrggbb" name. The @ on both sides
    // keeps "@accent@" from matching inside "@accentDeep@", so the order of the entries does not
    // matter.
    for (const auto& [name, colour] : names) {
        qss.replace(QStringLiteral("@%1@").arg(QLatin1String(name)), colour.name());
    }
    return qss;
}

// The palette covers what the style sheet leaves to the palette. The style sheet is applied after
// it and uses the same clamped index.
int applySkin(int index) {
    const int i = valid(index);
    const SkinColors& k = skinColors(i);
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, k.window);
    p.setColor(QPalette::Base, k.base);
    p.setColor(QPalette::AlternateBase, k.alt);
    p.setColor(QPalette::Button, k.panel);
    p.setColor(QPalette::Highlight, k.accent);
    p.setColor(QPalette::HighlightedText, k.accentText);
    p.setColor(QPalette::WindowText, k.text);
    p.setColor(QPalette::Text, k.text);
    p.setColor(QPalette::ButtonText, k.text);
    p.setColor(QPalette::Disabled, QPalette::Text, k.disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, k.disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, k.disabled);
    QApplication::setPalette(p);
    // Without a QApplication instance, only the palette is set.
    if (auto* app = qobject_cast<QApplication*>(QApplication::instance())) {
        app->setStyleSheet(skinStyleSheet(i));
    }
    g_current = i;
    return i;
}

int currentSkin() {
    return g_current;
}

} // namespace quarn
