// File > Export > Image and --export-image: the view's picture as a PNG file at any size up to
// 8192 px a side, in a look (PictureLook.h: anti-aliased, white, transparent or gradient, explode
// lines dark as on paper), framed where asked: what is drawn fitted into the picture with a margin.
// The file is written under a temporary name and renamed when complete, so a failed export leaves
// nothing.
#pragma once

#include "host/app/PictureLook.h"
#include "host/core/Views.h"

#include <QSize>
#include <QString>
#include <string>

class QWidget;

namespace ostrana {

class DrawingView;
class Host;
struct Camera;

struct ImageExportOptions {
    ImageExportOptions(QSize size = {}, bool transparent = false) : size(size), transparent(transparent) {}
    QSize size;               // empty: the view's size
    bool transparent = false; // else the look's background
    PictureLook look;
    bool fit = false;             // frame what is drawn (the run's state, a work view) in the picture
    Camera* cameraUsed = nullptr; // where given, receives the camera the picture was seen from
};

// false with a message naming the file and the reason.
bool ExportImage(Host& host, DrawingView& view, const std::string& path, const ImageExportOptions& options,
                 std::string* error);

// The names of the standard directions --view takes.
inline constexpr const char* StandardViewNames = "iso, front, back, left, right, top, bottom";
// The standard view of that name (StandardViews.h) on the camera; false for a name it does not know.
bool TurnCamera(Camera& camera, const std::string& name);

// The menu's dialog: asks for the file, the size and the background (the host's modal dialogs
// bracketed for the modules), then exports. False when cancelled (error empty) or failed; written
// receives the file's path.
bool ExportImageInteractively(Host& host, DrawingView& view, QWidget* parent, const QString& folder,
                              std::string* error, std::string* written = nullptr);

} // namespace ostrana
