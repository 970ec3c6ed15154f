/*
 * Shows the palette as checkable buttons and keeps one of them checked as the choice. Clicks go
 * through the private Choose, which moves the check mark and updates the label; the static Choose
 * runs the dialog and hands back an index only on OK.
 */
#include "host/app/PaletteDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrana {

namespace {
// Red is in the low byte: 0x0000FF is pure red.
QColor ToColor(uint32_t paletteValue)
{
    return QColor(paletteValue & 0xFF, (paletteValue >> 8) & 0xFF, (paletteValue >> 16) & 0xFF);
}
} // namespace

PaletteDialog::PaletteDialog(const Palette& palette, uint8_t current, QWidget* parent)
    : QDialog(parent), m_chosen(current)
{
    setWindowTitle(tr("Choose Colour"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int i = 0; i < 256; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("colour%1").arg(i));
        b->setFixedSize(20, 20);
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setToolTip(QString::number(i));
        QColor c = ToColor(palette.Rgb(static_cast<uint8_t>(i)));
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #202020; }"
                                        "QToolButton:checked { border: 3px solid %2; }")
                             .arg(c.name(), c.lightness() > 128 ? "#000000" : "#ffffff"));
        connect(b, &QToolButton::clicked, this, [this, i] { Choose(static_cast<uint8_t>(i)); });
        // Index 37 lands in row 2, column 5.
        grid->addWidget(b, i / 16, i % 16);
        m_swatches[i] = b;
    }
    layout->addLayout(grid);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Has to come last: Choose writes to the swatches and the label, which exist only now.
    Choose(current);
}

// Clicking the swatch already chosen toggles it off, since the buttons are checkable; checking the
// new index after unchecking the old one puts the mark back.
void PaletteDialog::Choose(uint8_t index)
{
    m_swatches[m_chosen]->setChecked(false);
    m_chosen = index;
    m_swatches[index]->setChecked(true);
    m_label->setText(tr("Colour %1").arg(index));
}

std::optional<uint8_t> PaletteDialog::Choose(const Palette& palette, uint8_t current, QWidget* parent)
{
    PaletteDialog dialog(palette, current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Chosen();
}

} // namespace ostrana
