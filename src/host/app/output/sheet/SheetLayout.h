// A drawing sheet of an exploded assembly, laid out in millimetres (y down) and not yet painted:
// the frame, the picture as line art (LineArt.h) at a standard scale with its explode lines, one
// balloon per distinct part (Balloons.h) or one per instance, the parts list and the title block.
// SheetPainter.h turns it into SVG or PDF.
#pragma once

#include "host/app/output/PartList.h"
#include "host/app/output/sheet/Balloons.h"
#include "host/app/output/sheet/LineArt.h"

#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace ostrana {

struct SheetOptions {
    std::string size = "A3"; // A4, A3, A2, Letter, Tabloid
    bool portrait = false;
    bool dashedHiddenLines = false;
    bool shaded = false;
    bool balloonEach = false;
};

// Width and height in millimetres of a sheet size, landscape; false for an unknown name.
bool SheetSize(const std::string& name, double& width, double& height);

struct SheetContent {
    std::string title, variation, date; // UTF-8
    int percent = 100;
    Camera camera;
    std::vector<LineArtBody> bodies;             // where the state shows them
    std::vector<uint64_t> serials;               // of the same bodies
    std::vector<PartItem> parts;                 // the items of those bodies
    std::vector<std::vector<Vec3>> explodeLines; // world polylines
    // The shaded picture for a camera and size, for the option; empty: none is offered.
    std::function<QImage(const Camera&, QSize)> shade;
};

struct SheetPen {
    double width = 0.35; // mm
    uint32_t rgb = 0;
    bool dashed = false;
};

struct Sheet {
    double width = 0, height = 0; // mm
    enum Pen { Frame, Visible, Hidden, ExplodeLine, Leader, Balloon, Thin, PenCount };
    SheetPen pens[PenCount];
    struct Stroke {
        Pen pen;
        std::vector<Vec2> points;
    };
    struct Text {
        Vec2 at; // the baseline's start, middle or end as aligned
        std::string text;
        double size = 3.5; // mm, the height of a capital
        int align = -1;    // -1 left, 0 centre, 1 right
        bool bold = false;
    };
    struct BalloonMark {
        int item = 0;
        Vec2 centre, anchor;
        double radius = 0;
        std::string label, note; // note: "×4" beside it
    };
    std::vector<Stroke> strokes; // in the order painted
    std::vector<BalloonMark> balloons;
    std::vector<Text> texts;
    QImage shading;
    SheetRect shadingRect, picture;
    std::string scale;      // "1:5", or "not to scale" for a perspective view
    size_t listedItems = 0; // rows of the parts list on the sheet (the CSV has them all)
};

struct SheetTimes {
    LineArtTimes art;
    double balloons = 0, layout = 0; // seconds
};

Sheet LayOutSheet(const SheetContent& content, const SheetOptions& options, SheetTimes* times = nullptr);

} // namespace ostrana
