/*
 * The watermark dialog: three tab pages (text, image and picture effects) beside a preview box,
 * with Ok and Cancel below. The constructor builds every control first and connects them
 * afterwards, so that filling the lists while building calls no slot. prepare() (or showFor())
 * fills the controls from one job record with m_filling set, which holds back publish() while the
 * signals of the filling run, then publishes once and calls openPreview(). From then on each
 * control change reaches publish(), which hands currentEdits() to m_edits and redraws a paused
 * player. Ok writes the edits back into the job; Cancel leaves the job untouched.
 */
#include "ui/effects/WinWaterMark.h"

#include "conversion/TlvFilesRecord.h"
#include "effects/WatermarkEdits.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/WindowFit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

namespace quarn {

namespace {

// The colour list's entries: the sixteen standard colours, by name.
struct NamedColour {
    // The untranslated name: buildTextPage passes it through tr(), whose context matches the one
    // QT_TRANSLATE_NOOP marks below.
    const char* name;
    QRgb rgb;
};
// Sixteen entries, in the order the colour list shows them; index 0 (Black) is what an empty job
// and a missing colour fall back to.
constexpr NamedColour StandardColours[] = {
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Black"), 0x000000},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Maroon"), 0x800000},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Green"), 0x008000},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Olive"), 0x808000},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Navy"), 0x000080},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Purple"), 0x800080},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Teal"), 0x008080},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Gray"), 0x808080},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Silver"), 0xC0C0C0},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Red"), 0xFF0000},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Lime"), 0x00FF00},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Yellow"), 0xFFFF00},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Blue"), 0x0000FF},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Fuchsia"), 0xFF00FF},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "Aqua"), 0x00FFFF},
    {QT_TRANSLATE_NOOP("quarn::TfrmWaterMark", "White"), 0xFFFFFF},
};

// A 16×12 pixmap filled with the colour and framed in black along its outermost pixels, so that
// White and Silver still show an edge on a light list.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

// Only names the box; callers place it and connect it.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A read-only field wide enough for `digits` digits in its font.
void fitDigits(QWidget* field, int digits) {
    // Width of `digits` zeros in the field's own font plus 16 pixels for frame and margins, e.g.
    // "000" for the three-digit position and alpha fields.
    field->setMinimumWidth(
        field->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 16);
}

// A label and the slider it names, in `row` of `grid` (columns 0 and 1), with the label's text
// (less its colon) as the slider's accessible name.
QSlider* labelledSlider(QWidget* parent, const QString& caption, const char* name, int min, int max,
                        QGridLayout* grid, int row) {
    // The caption with its colon removed, e.g. "Horizontal Position:" gives "Horizontal Position";
    // the buddy ties the label to the slider it names.
    QLabel* l = editorLabel(parent, caption);
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    QString accessible = caption;
    accessible.remove(QLatin1Char(':'));
    s->setAccessibleName(accessible);
    s->setRange(min, max);
    s->setMinimumWidth(80);
    l->setBuddy(s);
    grid->addWidget(l, row, 0);
    grid->addWidget(s, row, 1);
    return s;
}

// A position or alpha slider and the read-only field that shows its value ("%" after it for
// positions).
QSlider* sliderRow(QWidget* parent, const QString& caption, const char* sliderName,
                   const char* fieldName, QLineEdit** field, int min, int max, QGridLayout* grid,
                   int row, bool percent) {
    // The field starts at "0" and follows the slider only through valueChanged, so a setValue to
    // the value the slider already has leaves the field as it was; callers that fill values also
    // set the field text themselves.
    QSlider* s = labelledSlider(parent, caption, sliderName, min, max, grid, row);
    auto* f = new QLineEdit(QStringLiteral("0"), parent);
    f->setObjectName(QLatin1String(fieldName));
    // E.g. "Horizontal Position value", so a screen reader tells the field from its slider.
    f->setAccessibleName(s->accessibleName() +
                         QCoreApplication::translate("quarn::WinWaterMark", " value"));
    f->setReadOnly(true);
    fitDigits(f, 3);
    grid->addWidget(f, row, 2);
    // Column 3 holds "%" only for the position rows; the alpha row (0..255) has none.
    if (percent) {
        grid->addWidget(editorLabel(parent, QStringLiteral("%")), row, 3);
    }
    *field = f;
    QObject::connect(s, &QSlider::valueChanged, f, [f](int v) { f->setText(QString::number(v)); });
    return s;
}

// An effect slider with its spin box; the two follow each other. The spin box takes changes
// through its arrows only.
QSlider* effectRow(QWidget* parent, const QString& caption, const char* sliderName,
                   const char* spinName, QSpinBox** spin, int min, int max, QGridLayout* grid,
                   int row) {
    // Same range on both controls; the two connections below cannot loop, because setValue with
    // the value a control already holds emits no valueChanged.
    QSlider* s = labelledSlider(parent, caption, sliderName, min, max, grid, row);
    auto* b = new QSpinBox(parent);
    b->setObjectName(QLatin1String(spinName));
    b->setAccessibleName(s->accessibleName() +
                         QCoreApplication::translate("quarn::WinWaterMark", " value"));
    b->setRange(min, max);
    b->setMinimumWidth(70);
    // The spin box's inner line edit: made read-only so typing is refused while the arrows and
    // keys still step the value.
    if (auto* edit = b->findChild<QLineEdit*>()) {
        edit->setReadOnly(true);
    }
    grid->addWidget(b, row, 2);
    *spin = b;
    QObject::connect(s, &QSlider::valueChanged, b, &QSpinBox::setValue);
    QObject::connect(b, &QSpinBox::valueChanged, s, &QSlider::setValue);
    return s;
}

// A page's grid: labels, the controls that take the width, their fields.
QGridLayout* pageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Column 1 holds the sliders and combo boxes, so they take all widening of the page.
    grid->setColumnStretch(1, 1);
    return grid;
}

// Ends a page's grid below `row`: the rows keep together at the top.
void endGrid(QGridLayout* grid, int row) {
    // An empty stretching row under the last one soaks up spare height.
    grid->setRowStretch(row, 1);
}

} // namespace

TfrmWaterMark::TfrmWaterMark(QWidget* parent, EditorHost host)
    : QDialog(parent), m_host(std::move(host)) {
    setObjectName(QStringLiteral("frmWaterMark"));
    setWindowTitle(tr("Watermark"));
    setModal(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgWaterMark"));
    m_pages->setAccessibleName(tr("Watermark pages"));
    auto* text = new QWidget;
    text->setObjectName(QStringLiteral("tsAddText"));
    auto* image = new QWidget;
    image->setObjectName(QStringLiteral("tsAddImage"));
    auto* effect = new QWidget;
    effect->setObjectName(QStringLiteral("tsEffect"));
    m_pages->addTab(text, tr("Add Text"));
    m_pages->addTab(image, tr("Add Image"));
    m_pages->addTab(effect, tr("Effect"));
    buildTextPage(text);
    buildImagePage(image);
    buildEffectPage(effect);
    // The image page is the one shown first, though the text page is built first.
    m_pages->setCurrentWidget(image);
    QGroupBox* preview = buildPreview();

    m_btnOk = editorButton(this, "btnOk", tr("&Ok"));
    m_btnOk->setDefault(true); // Return elsewhere than on a button
    m_btnCancel = editorButton(this, "btnCancel", tr("&Cancel"));
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_pages);
    // Stretch 1 gives the preview all extra width; the tab pages keep their size hint.
    top->addWidget(preview, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Starts at 770×400 and the user may resize it.
    fitWindow(this, QSize(770, 400), WindowResize::Resizable);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmWaterMark::commit);
    // Cancel calls stopPreview before reject() and writes nothing into the job, unlike commit().
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        stopPreview(true);
        reject();
    });
    // Connected only now: the colour items and the checked radio button set while building would
    // otherwise call slots on controls that may not exist yet.
    connectCouplings();
}

TfrmWaterMark::~TfrmWaterMark() {
    // No hook call may reach a half-destroyed dialog.
    m_player->setHook(false);
    m_player->Stop(false);
}

// Rows: 0 face, 1 size, 2 colour, 3–4 style boxes, 5 the text, 6–7 its position, 8 Clear Text, 9
// stretch. The size list stays empty until fillFromJob fills it, so listFont reads 7 before then.
void TfrmWaterMark::buildTextPage(QWidget* page) {
    QGridLayout* grid = pageGrid(page);
    grid->addWidget(editorLabel(page, tr("Font:")), 0, 0);
    m_suiFontCmb = new QFontComboBox(page);
    m_suiFontCmb->setObjectName(QStringLiteral("suiFontCmb"));
    m_suiFontCmb->setAccessibleName(tr("Font"));
    m_suiFontCmb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_suiFontCmb->setMinimumContentsLength(12);
    grid->addWidget(m_suiFontCmb, 0, 1, 1, 3);

    grid->addWidget(editorLabel(page, tr("Font Size:")), 1, 0);
    m_suiFontSizeCmb = new QComboBox(page);
    m_suiFontSizeCmb->setObjectName(QStringLiteral("suiFontSizeCmb"));
    m_suiFontSizeCmb->setAccessibleName(tr("Font Size"));
    m_suiFontSizeCmb->setEditable(false);
    grid->addWidget(m_suiFontSizeCmb, 1, 1, Qt::AlignLeft);

    grid->addWidget(editorLabel(page, tr("Font Color:")), 2, 0);
    m_suiColorBoxcmb = new QComboBox(page);
    m_suiColorBoxcmb->setObjectName(QStringLiteral("suiColorBoxcmb"));
    m_suiColorBoxcmb->setAccessibleName(tr("Font Color"));
    // Each item carries its QColor as data: listColour reads it back and selectColour finds
    // entries by it.
    for (const NamedColour& c : StandardColours) {
        const QColor colour = QColor::fromRgb(c.rgb);
        m_suiColorBoxcmb->addItem(swatch(colour), tr(c.name), colour);
    }
    grid->addWidget(m_suiColorBoxcmb, 2, 1, Qt::AlignLeft);

    grid->addWidget(editorLabel(page, tr("Font Style:")), 3, 0);
    m_suiChkBold = checkBox(page, "suiChkBold", tr("Bold"));
    m_suiChkItalic = checkBox(page, "suiChkItalic", tr("Italic"));
    m_suiChkUnderline = checkBox(page, "suiChkUnderline", tr("Underline"));
    m_suiChkStrikeOut = checkBox(page, "suiChkStrikeOut", tr("StrikeOut"));
    auto* styles = new QGridLayout;
    styles->addWidget(m_suiChkBold, 0, 0);
    styles->addWidget(m_suiChkItalic, 0, 1);
    styles->addWidget(m_suiChkUnderline, 0, 2);
    // StrikeOut takes the second row alone, spanning two columns under Bold and Italic.
    styles->addWidget(m_suiChkStrikeOut, 1, 0, 1, 2);
    grid->addLayout(styles, 3, 1, 2, 3);

    m_edtFont = new QLineEdit(page);
    m_edtFont->setObjectName(QStringLiteral("edtFont"));
    m_edtFont->setAccessibleName(tr("Watermark text"));
    m_edtFont->setMinimumHeight(40);
    grid->addWidget(m_edtFont, 5, 0, 1, 4);

    m_trcTextHoriz = sliderRow(page, tr("Horizontal Position:"), "trcTextHoriz", "edtTextHoriz",
                               &m_edtTextHoriz, 0, 100, grid, 6, true);
    m_trcTextVert = sliderRow(page, tr("Vertical Position:"), "trcTextVert", "edtTextVert",
                              &m_edtTextVert, 0, 100, grid, 7, true);
    m_btnClearText = editorButton(page, "btnClearText", tr("Clear Text"), 104);
    grid->addWidget(m_btnClearText, 8, 0, Qt::AlignLeft);
    endGrid(grid, 9);
}

// The path field is read-only: it changes only through Browse, Clear Image and fillFromJob. Row 1
// is a 10-pixel gap under it.
void TfrmWaterMark::buildImagePage(QWidget* page) {
    QGridLayout* grid = pageGrid(page);
    QLabel* l = editorLabel(page, tr("Image:"));
    m_edtAddImage = new QLineEdit(page);
    m_edtAddImage->setObjectName(QStringLiteral("edtAddImage"));
    m_edtAddImage->setAccessibleName(tr("Image"));
    m_edtAddImage->setReadOnly(true);
    l->setBuddy(m_edtAddImage);
    m_btnBrows = editorButton(page, "btnBrows", tr("&Brows"), 76);
    auto* file = new QHBoxLayout;
    file->addWidget(m_edtAddImage, 1);
    file->addWidget(m_btnBrows);
    grid->addWidget(l, 0, 0);
    grid->addLayout(file, 0, 1, 1, 3);
    grid->setRowMinimumHeight(1, 10);

    m_trcImageHoriz = sliderRow(page, tr("Horizontal Position:"), "trcImageHoriz", "edtImageHoriz",
                                &m_edtImageHoriz, 0, 100, grid, 2, true);
    m_trcImageVert = sliderRow(page, tr("Vertical Position:"), "trcImageVert", "edtImageVert",
                               &m_edtImageVert, 0, 100, grid, 3, true);
    // Alpha runs 0..255 and shows no "%"; clearImage resets it to 125.
    m_trcImageAlpha = sliderRow(page, tr("Transparency:"), "trcImageAlpha", "edtImageAlpha",
                                &m_edtImageAlpha, 0, 255, grid, 4, false);

    m_rbTransparent1 = new QRadioButton(tr("Transparent style 1"), page);
    m_rbTransparent1->setObjectName(QStringLiteral("rbTransparent1"));
    m_rbTransparent2 = new QRadioButton(tr("Transparent style 2"), page);
    m_rbTransparent2->setObjectName(QStringLiteral("rbTransparent2"));
    // Style 1 maps to bmAlphaBlend and style 2 to bmMultiply in currentEdits.
    m_rbTransparent1->setChecked(true);
    grid->addWidget(m_rbTransparent1, 5, 0, 1, 4);
    grid->addWidget(m_rbTransparent2, 6, 0, 1, 4);
    m_btnClearImage = editorButton(page, "btnClearImage", tr("Clear Image"), 104);
    grid->addWidget(m_btnClearImage, 7, 0, Qt::AlignLeft);
    endGrid(grid, 8);
}

// resetEffects sets these to 255, 0, 255 and 0; contrast and exposure may go below zero,
// brightness and saturation cannot.
void TfrmWaterMark::buildEffectPage(QWidget* page) {
    QGridLayout* grid = pageGrid(page);
    m_trcBrightness = effectRow(page, tr("Brightness:"), "trcBrightness", "spedtBrightness",
                                &m_spedtBrightness, 0, 512, grid, 0);
    m_trcContrast = effectRow(page, tr("Contrast:"), "trcContrast", "spedtContrast",
                              &m_spedtContrast, -100, 100, grid, 1);
    m_trcSaturation = effectRow(page, tr("Saturation:"), "trcSaturation", "spedtSaturation",
                                &m_spedtSaturation, 0, 512, grid, 2);
    m_trcExposure = effectRow(page, tr("Exposure:"), "trcExposure", "spedtExposure",
                              &m_spedtExposure, -255, 512, grid, 3);
    m_chkProcessText = checkBox(page, "chkProcessText", tr("Process  Added Text"));
    m_chkProcessImage = checkBox(page, "chkProcessImage", tr("Process  Added Image"));
    grid->addWidget(m_chkProcessText, 4, 0, 1, 3);
    grid->addWidget(m_chkProcessImage, 5, 0, 1, 3);
    m_btnReset = editorButton(page, "btnReset", tr("Reset"));
    grid->addWidget(m_btnReset, 6, 0, Qt::AlignLeft);
    endGrid(grid, 7);
}

void TfrmWaterMark::connectCouplings() {
    // Every change of a control publishes the edits the preview applies from then on.
    for (QSlider* s :
         {m_trcTextHoriz, m_trcTextVert, m_trcImageHoriz, m_trcImageVert, m_trcImageAlpha,
          m_trcBrightness, m_trcContrast, m_trcSaturation, m_trcExposure}) {
        // A slider change both updates its field (sliderRow, effectRow) and publishes; the order
        // of the two connections does not matter to publish, which reads the sliders.
        connect(s, &QSlider::valueChanged, this, &TfrmWaterMark::publish);
    }
    const QList<QAbstractButton*> flags = {m_chkProcessText, m_chkProcessImage, m_rbTransparent1,
                                           m_rbTransparent2};
    for (QAbstractButton* b : flags) {
        connect(b, &QAbstractButton::toggled, this, &TfrmWaterMark::publish);
    }
    for (QCheckBox* b : {m_suiChkBold, m_suiChkItalic, m_suiChkUnderline, m_suiChkStrikeOut}) {
        // Style boxes change the text field's font directly, even while it is empty, and publish.
        connect(b, &QCheckBox::toggled, this, &TfrmWaterMark::applyStyleBoxes);
    }
    // The three lists share one slot; it ignores its argument and rereads all three.
    connect(m_suiFontCmb, &QFontComboBox::currentFontChanged, this,
            &TfrmWaterMark::onFontListChanged);
    connect(m_suiFontSizeCmb, &QComboBox::currentIndexChanged, this,
            &TfrmWaterMark::onFontListChanged);
    connect(m_suiColorBoxcmb, &QComboBox::currentIndexChanged, this,
            &TfrmWaterMark::onFontListChanged);
    connect(m_edtFont, &QLineEdit::textChanged, this, &TfrmWaterMark::onTextEdited);
    connect(m_edtAddImage, &QLineEdit::textChanged, this, &TfrmWaterMark::onImagePathChanged);
    connect(m_btnBrows, &QPushButton::clicked, this, &TfrmWaterMark::browseImage);
    connect(m_btnClearText, &QPushButton::clicked, this, &TfrmWaterMark::clearText);
    connect(m_btnClearImage, &QPushButton::clicked, this, &TfrmWaterMark::clearImage);
    connect(m_btnReset, &QPushButton::clicked, this, &TfrmWaterMark::resetEffects);
}

// No current item (an empty list or index -1) gives black rather than an invalid colour.
QColor TfrmWaterMark::listColour() const {
    const QVariant v = m_suiColorBoxcmb->currentData();
    return v.isValid() ? v.value<QColor>() : QColor(Qt::black);
}

// Only face and size come from the lists; the style bits are kept from the text field by
// onFontListChanged. A size text that is no number (empty list, index -1) falls back to 7, the
// list's smallest entry.
QFont TfrmWaterMark::listFont() const {
    bool ok = false;
    int size = m_suiFontSizeCmb->currentText().toInt(&ok);
    if (!ok) {
        size = 7; // the size list shows nothing
    }
    QFont font(m_suiFontCmb->currentFont().family(), size);
    return font;
}

// findData compares the stored QColor values; a colour outside the sixteen is appended under its
// hex name, e.g. "#123456", and later calls with the same colour find that entry rather than
// adding another.
void TfrmWaterMark::selectColour(const QColor& colour) {
    int index = m_suiColorBoxcmb->findData(colour);
    if (index < 0) {
        // A colour stored by an earlier version of the list: offered as an entry of its own.
        m_suiColorBoxcmb->addItem(swatch(colour), colour.name(QColor::HexRgb), colour);
        index = m_suiColorBoxcmb->count() - 1;
    }
    m_suiColorBoxcmb->setCurrentIndex(index);
}

// Either path ends in exactly one publish: a non-empty text goes through onFontListChanged, which
// publishes itself.
void TfrmWaterMark::onTextEdited() {
    const bool hasText = !m_edtFont->text().isEmpty();
    m_trcTextHoriz->setEnabled(hasText);
    m_trcTextVert->setEnabled(hasText);
    if (hasText) {
        onFontListChanged();
        return;
    }
    publish();
}

void TfrmWaterMark::onFontListChanged() {
    // The lists reach the text field's font only while it holds a text.
    if (!m_edtFont->text().isEmpty()) {
        // Face and size from the lists, then the four style bits copied from the field's current
        // font, which the style boxes set.
        QFont font = listFont();
        const QFont current = m_edtFont->font();
        font.setBold(current.bold());
        font.setItalic(current.italic());
        font.setUnderline(current.underline());
        font.setStrikeOut(current.strikeOut());
        m_edtFont->setFont(font);
        showTextColour();
    }
    publish();
}

// Reads the colour list each time, so it must follow any change of that list's selection.
void TfrmWaterMark::showTextColour() {
    // A style sheet rule, so that the skins' own rules do not hide the chosen colour.
    m_edtFont->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; }").arg(listColour().name(QColor::HexRgb)));
}

void TfrmWaterMark::applyStyleBoxes() {
    QFont font = m_edtFont->font();
    font.setBold(m_suiChkBold->isChecked());
    font.setItalic(m_suiChkItalic->isChecked());
    font.setUnderline(m_suiChkUnderline->isChecked());
    font.setStrikeOut(m_suiChkStrikeOut->isChecked());
    m_edtFont->setFont(font);
    publish();
}

// The three image sliders keep their values while disabled; currentEdits still reads them.
void TfrmWaterMark::onImagePathChanged() {
    const bool hasImage = !m_edtAddImage->text().isEmpty();
    m_trcImageHoriz->setEnabled(hasImage);
    m_trcImageVert->setEnabled(hasImage);
    m_trcImageAlpha->setEnabled(hasImage);
    publish();
}

// Only the first chosen file is used; a cancelled dialog gives an empty list and changes nothing.
void TfrmWaterMark::browseImage() {
    const QStringList files =
        dialogs().openFiles(this, tr("Open"), QString(),
                            tr("Bitmap files (*.bmp);;Pictures (*.bmp *.png *.jpg *.jpeg)"));
    if (files.isEmpty()) {
        return;
    }
    // A file that is no picture is refused when chosen, not found out at Start.
    const QString problem = watermarkImageProblem(files.first());
    if (!problem.isEmpty()) {
        dialogs().warning(this, problem);
        return;
    }
    m_edtAddImage->setText(files.first());
}

// Clearing the field runs onTextEdited, which disables both sliders and publishes; the fields are
// set by hand because a slider already at 0 emits no valueChanged.
void TfrmWaterMark::clearText() {
    m_edtFont->clear();
    m_trcTextHoriz->setValue(0);
    m_trcTextVert->setValue(0);
    m_edtTextHoriz->setText(QStringLiteral("0"));
    m_edtTextVert->setText(QStringLiteral("0"));
}

// The hook is off while the path and the three sliders change, then set again to whether the
// player is open.
void TfrmWaterMark::clearImage() {
    m_player->setHook(false);
    m_edtAddImage->clear();
    m_trcImageHoriz->setValue(0);
    m_trcImageVert->setValue(0);
    m_trcImageAlpha->setValue(125);
    m_player->setHook(m_player->IsOpen());
}

// Each setValue publishes only if the value really changes; the spin boxes follow through
// effectRow's connections.
void TfrmWaterMark::resetEffects() {
    m_trcBrightness->setValue(255);
    m_trcContrast->setValue(0);
    m_trcSaturation->setValue(255);
    m_trcExposure->setValue(0);
    m_chkProcessText->setChecked(false);
    m_chkProcessImage->setChecked(false);
}

// Reads every control as it stands now; the image values are read even while no image is chosen.
JobEdits TfrmWaterMark::currentEdits() const {
    JobEdits e;
    e.WaterText = m_edtFont->text();
    // The text field's face, size and style: while it holds a text they are the lists' and
    // the boxes' choices.
    const QFont shown = m_edtFont->font();
    // A font sized in pixels reports pointSize -1; 8 points is used then.
    QFont font(shown.family(), shown.pointSize() > 0 ? shown.pointSize() : 8);
    font.setBold(shown.bold());
    font.setItalic(shown.italic());
    font.setUnderline(shown.underline());
    font.setStrikeOut(shown.strikeOut());
    e.WaterFont = font;
    e.WaterFontColor = listColour();
    e.WaterTextLeftPercent = m_trcTextHoriz->value();
    e.WaterTextTopPercent = m_trcTextVert->value();
    e.WaterImage = m_edtAddImage->text();
    e.WaterImageLeftPercent = m_trcImageHoriz->value();
    e.WaterImageTopPercent = m_trcImageVert->value();
    e.WaterImageAlpha = m_trcImageAlpha->value();
    // Any state but style 1 checked gives bmMultiply.
    e.WaterImageMode = m_rbTransparent1->isChecked() ? bmAlphaBlend : bmMultiply;
    e.Brightness = m_trcBrightness->value();
    e.Contrast = m_trcContrast->value();
    e.Saturation = m_trcSaturation->value();
    e.Exposure = m_trcExposure->value();
    e.ProcessText = m_chkProcessText->isChecked();
    e.ProcessImage = m_chkProcessImage->isChecked();
    return e;
}

// Does nothing before prepare has set a job, and nothing while fillFromJob runs, so filling
// publishes once, at its end.
void TfrmWaterMark::publish() {
    if (!m_filling && m_job) {
        m_edits.publish(currentEdits());
        // A playing preview shows the change with its next frame, a paused one (also at the
        // end) on the frame it rests on, at once.
        if (m_player->IsPaused()) {
            m_player->Redraw();
        }
    }
}

void TfrmWaterMark::fillFromJob(const TlvFilesRecord& job) {
    // Negative stored values (e.g. -1) show as 0; QSlider also clamps anything above its range to
    // its maximum.
    const auto shown = [](int v) { return v > 0 ? v : 0; };
    m_trcTextHoriz->setValue(shown(job.WaterTextLeftPercent));
    m_trcTextVert->setValue(shown(job.WaterTextTopPercent));
    m_trcImageHoriz->setValue(shown(job.WaterImageLeftPercent));
    m_trcImageVert->setValue(shown(job.WaterImageTopPercent));
    m_trcImageAlpha->setValue(shown(job.WaterImageAlpha));
    // Fields set explicitly: a slider left at its value by setValue emits no valueChanged, and its
    // field would keep the previous job's number.
    m_edtTextHoriz->setText(QString::number(m_trcTextHoriz->value()));
    m_edtTextVert->setText(QString::number(m_trcTextVert->value()));
    m_edtImageHoriz->setText(QString::number(m_trcImageHoriz->value()));
    m_edtImageVert->setText(QString::number(m_trcImageVert->value()));
    m_edtImageAlpha->setText(QString::number(m_trcImageAlpha->value()));
    (job.WaterImageMode == bmAlphaBlend ? m_rbTransparent1 : m_rbTransparent2)->setChecked(true);
    // Rebuilt on each fill: 64 entries, 7 to 70 points.
    m_suiFontSizeCmb->clear();
    for (int size = 7; size <= 70; ++size) {
        m_suiFontSizeCmb->addItem(QString::number(size));
    }
    m_trcBrightness->setValue(job.Brightness);
    m_trcContrast->setValue(job.Contrast);
    m_trcSaturation->setValue(job.Saturation);
    m_trcExposure->setValue(job.Exposure);
    m_chkProcessText->setChecked(job.ProcessText);
    m_chkProcessImage->setChecked(job.ProcessImage);

    if (!job.WaterText.isEmpty()) {
        m_suiFontCmb->setCurrentFont(job.WaterFont);
        const int size = m_suiFontSizeCmb->findText(QString::number(job.WaterFont.pointSize()));
        // A stored size outside 7..70 finds -1 and leaves the list blank; listFont then reads 7
        // whenever the lists next reach the field.
        m_suiFontSizeCmb->setCurrentIndex(size);
        selectColour(job.WaterFontColor);
        m_suiChkBold->setChecked(job.WaterFont.bold());
        m_suiChkItalic->setChecked(job.WaterFont.italic());
        m_suiChkUnderline->setChecked(job.WaterFont.underline());
        m_suiChkStrikeOut->setChecked(job.WaterFont.strikeOut());
        // Face, size and style from the job, not from the lists, so a size the list lacks still
        // shows here, unless a later list change rebuilds the font.
        QFont font(job.WaterFont.family(), job.WaterFont.pointSize());
        font.setBold(job.WaterFont.bold());
        font.setItalic(job.WaterFont.italic());
        font.setUnderline(job.WaterFont.underline());
        font.setStrikeOut(job.WaterFont.strikeOut());
        m_edtFont->setFont(font);
        m_edtFont->setText(job.WaterText);
        showTextColour();
    } else {
        // No text: first face, size 7 and Black, the entries listFont and listColour start from.
        m_suiFontCmb->setCurrentIndex(0);
        m_suiFontSizeCmb->setCurrentIndex(0);
        m_suiColorBoxcmb->setCurrentIndex(0);
    }
    if (!job.WaterImage.isEmpty()) {
        m_edtAddImage->setText(job.WaterImage);
        m_trcImageAlpha->setValue(shown(job.WaterImageAlpha));
    }
    // The enabling rules, once.
    const bool hasText = !m_edtFont->text().isEmpty();
    m_trcTextHoriz->setEnabled(hasText);
    m_trcTextVert->setEnabled(hasText);
    const bool hasImage = !m_edtAddImage->text().isEmpty();
    m_trcImageHoriz->setEnabled(hasImage);
    m_trcImageVert->setEnabled(hasImage);
    m_trcImageAlpha->setEnabled(hasImage);
}

// A null job clears m_job and fills nothing; publish and commit then do nothing with the job.
void TfrmWaterMark::prepare(TlvFilesRecord* job) {
    m_job = job;
    if (!m_job) {
        return;
    }
    // Slots still run on every change the filling makes; the flag only stops publish from sending
    // half-filled edits.
    m_filling = true;
    fillFromJob(*m_job);
    m_filling = false;
    setWindowTitle(waterMarkCaption(m_job->SourceFile));
    publish();
    openPreview();
}

// Returns exec()'s result: Accepted after Ok (commit), Rejected after Cancel or Escape.
int TfrmWaterMark::showFor(TlvFilesRecord* job) {
    prepare(job);
    return exec();
}

// The assignment through JobEdits& replaces only the JobEdits part of the record; its other
// fields, e.g. SourceFile, stay.
void TfrmWaterMark::commit() {
    if (m_job) {
        // The pixels from the source's frame size with the preview's own formula, whatever
        // the preview last showed (or whether it showed anything).
        static_cast<JobEdits&>(*m_job) =
            withWatermarkPixels(currentEdits(), m_sourceSize.width(), m_sourceSize.height());
    }
    // Also runs with no job, so Ok always ends the preview before accept().
    stopPreview(true);
    accept();
}

} // namespace quarn
