// Paints a laid-out sheet (SheetLayout.h) with QPainter, as SVG through Qt's SVG generator or as
// PDF through Qt's PDF writer. Texts stay text (in the PDF with the font embedded), so balloon
// numbers and the parts list can be searched and selected.
#pragma once

#include "host/app/output/sheet/SheetLayout.h"

#include <QByteArray>

class QPainter;

namespace ostrana {

// unitsPerMm: the painter's units in a millimetre of the sheet.
void PaintSheet(const Sheet& sheet, QPainter& painter, double unitsPerMm);

QByteArray SheetSvg(const Sheet& sheet, const std::string& title);
QByteArray SheetPdf(const Sheet& sheet, const std::string& title);

} // namespace ostrana
