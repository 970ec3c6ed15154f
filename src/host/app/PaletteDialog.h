// The host's colour chooser: the 256 colours of the palette as a 16 by 16 grid of swatches. A click
// on a swatch chooses it; OK returns the chosen index, Cancel none.
#pragma once

#include "host/core/Palette.h"

#include <QDialog>
#include <optional>

class QLabel;
class QToolButton;

namespace ostrana {

class PaletteDialog : public QDialog {
    Q_OBJECT
public:
    PaletteDialog(const Palette& palette, uint8_t current, QWidget* parent = nullptr);
    uint8_t Chosen() const { return m_chosen; }
    // The swatch of a colour index (for tests and tools: its objectName is "colour<index>").
    QToolButton* Swatch(uint8_t index) const { return m_swatches[index]; }

    // Runs the dialog modally; none when cancelled.
    static std::optional<uint8_t> Choose(const Palette& palette, uint8_t current, QWidget* parent);

private:
    void Choose(uint8_t index);

    QToolButton* m_swatches[256] = {};
    QLabel* m_label = nullptr;
    uint8_t m_chosen;
};

} // namespace ostrana
