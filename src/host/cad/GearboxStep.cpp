/*
 * Models a two-shaft gearbox as solids and writes it as a STEP assembly. WriteGearboxStep runs
 * Gearbox, which makes the shapes with the helper functions and hands them to a Builder; the
 * Builder keeps them as labels in one XCAF document, which Finish gives up for writing. Housing,
 * shafts and gears are modelled where they belong, while bolt and bearing are made at the origin
 * and moved by each placement. The pieces fit through numbers repeated across the functions: both
 * shaft axes lie on the split plane z = 120, at y = -47 and y = 47.
 */
#include "host/cad/GearboxStep.h"

#include "host/cad/CadDocument.h"
#include "host/cad/CadExport.h"
#include "host/core/Palette.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Quantity_Color.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>

namespace ostrana::cad {

namespace {

constexpr double Pi = 3.14159265358979323846;

// A cylinder along +x from x0, of the given radius and length, its axis at (y, z).
TopoDS_Shape RodAlongX(double x0, double y, double z, double radius, double length)
{
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x0, y, z), gp::DX()), radius, length).Shape();
}

TopoDS_Shape Cut(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    BRepAlgoAPI_Cut cut(a, b);
    // Throwing ends the whole build: WriteGearboxStep catches it and turns it into its error text.
    if (!cut.IsDone())
        throw Standard_Failure("a cut failed");
    return cut.Shape();
}

// A box from (x0, y0, z0), its four vertical edges rounded.
TopoDS_Shape RoundedBox(double x0, double y0, double z0, double dx, double dy, double dz, double radius)
{
    TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), dx, dy, dz).Shape();
    BRepFilletAPI_MakeFillet fillet(box);
    for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next()) {
        BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
        gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
        // An edge is vertical when its ends share x and y, which picks 4 of the box's 12 edges.
        if (std::abs(a.X() - b.X()) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9)
            fillet.Add(radius, TopoDS::Edge(e.Current()));
    }
    fillet.Build();
    if (!fillet.IsDone())
        throw Standard_Failure("a fillet failed");
    return fillet.Shape();
}

// One housing half: a rounded box, hollowed, with half bores for the shafts on the split plane
// z = 120 and eight bolt holes.
TopoDS_Shape HousingHalf(double z0, double height, bool lower)
{
    TopoDS_Shape s = RoundedBox(-150, -130, z0, 300, 260, height, 16);
    const double wall = 12;
    // The cavity leaves 12 of floor or roof and runs 1 past the split plane, so that no cutting
    // face coincides with it. Lower half: z from 12 to 12 + 109 = 121. Upper half: from 119 to 119
    // + 69 = 188, under a top at 200.
    s = Cut(s, BRepPrimAPI_MakeBox(gp_Pnt(-150 + wall, -130 + wall, lower ? z0 + wall : z0 - 1),
                                   300 - 2 * wall, 260 - 2 * wall, height - wall + 1)
                   .Shape());
    // Radius 34 is the bearing's outer radius. Running x from -160 to 160 clears the end faces at
    // -150 and 150.
    for (double y : {-47.0, 47.0})
        s = Cut(s, RodAlongX(-160, y, 120, 34, 320));
    for (double y : {-115.0, 115.0})
        for (double x : {-135.0, -45.0, 45.0, 135.0})
            s = Cut(
                s, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0 - 1), gp::DZ()), 5.5, height + 2).Shape());
    return s;
}

// A spur gear along +x at x0: a prism over a toothed outline, with a bore.
TopoDS_Shape Gear(int teeth, double rootRadius, double tipRadius, double width, double bore, double x0,
                  double y, double z)
{
    BRepBuilderAPI_MakePolygon outline;
    for (int i = 0; i < teeth; ++i)
        for (int k = 0; k < 4; ++k) {
            // Root, flank up, tip, flank down: a trapezoidal tooth per pitch.
            const double a = 2 * Pi * (i + (k == 0 ? 0.0 : k == 1 ? 0.25 : k == 2 ? 0.5 : 0.75)) / teeth;
            // For 14 teeth the pitch is about 25.7 degrees: root at 0, tip from a quarter to half
            // of it, root again at three quarters.
            const double r = k == 0 || k == 3 ? rootRadius : tipRadius;
            outline.Add(gp_Pnt(x0, y + r * std::cos(a), z + r * std::sin(a)));
        }
    // The face needs a closed wire, so this joins the last point to the first. The points share x
    // = x0, which keeps the outline flat as MakeFace is told to require.
    outline.Close();
    TopoDS_Face face = BRepBuilderAPI_MakeFace(outline.Wire(), Standard_True).Face();
    TopoDS_Shape blank = BRepPrimAPI_MakePrism(face, gp_Vec(width, 0, 0)).Shape();
    // `bore` is a radius, equal to that of the shaft the gear sits on; the cutter sticks out 1 on
    // both sides.
    return Cut(blank, RodAlongX(x0 - 1, y, z, bore, width + 2));
}

// A bearing ring along +x at x0.
TopoDS_Shape Bearing()
{
    return Cut(RodAlongX(0, 0, 0, 34, 20), RodAlongX(-1, 0, 0, 18, 22));
}

// A hexagon-headed bolt: head on z = 0..8, shank down to z = -60.
TopoDS_Shape Bolt()
{
    // Corners at radius 9 make the head about 15.6 across the flats.
    BRepBuilderAPI_MakePolygon hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.Add(gp_Pnt(9 * std::cos(i * Pi / 3), 9 * std::sin(i * Pi / 3), 0));
    hexagon.Close();
    TopoDS_Shape head =
        BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(hexagon.Wire(), Standard_True).Face(), gp_Vec(0, 0, 8))
            .Shape();
    TopoDS_Shape shank = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -60), gp::DZ()), 5, 60).Shape();
    // Head and shank only touch, on z = 0; fusing makes them one body.
    BRepAlgoAPI_Fuse fuse(head, shank);
    if (!fuse.IsDone())
        throw Standard_Failure("a fuse failed");
    return fuse.Shape();
}

// Fills one XCAF document. The labels returned by Part and Assembly are what Place takes, and
// Finish comes last.
class Builder {
public:
    Builder() : m_doc(m_document.Get()), m_shapes(ShapeTool(m_doc)), m_colours(ColourTool(m_doc)) {}

    TDF_Label Part(const std::string& name, const TopoDS_Shape& s, uint8_t colour)
    {
        // Standard_False keeps a compound, which is what a boolean cut returns, as a single part
        // instead of splitting it into an assembly.
        TDF_Label l = m_shapes->AddShape(s, Standard_False);
        SetLabelName(l, name);
        // Red is the lowest byte, then green, then blue. Blue is not masked, so the top byte must
        // be zero for it to stay within 0 to 1.
        const uint32_t rgb = m_palette.Rgb(colour);
        m_colours->SetColor(l,
                            Quantity_Color((rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                           (rgb >> 16) / 255.0, Quantity_TOC_RGB),
                            XCAFDoc_ColorSurf);
        return l;
    }
    TDF_Label Assembly(const std::string& name)
    {
        TDF_Label l = m_shapes->NewShape();
        SetLabelName(l, name);
        return l;
    }
    // Adds a reference to the part, not a copy, so one part can be placed many times. The name
    // goes on the instance; without `at` the part stays in its own coordinates.
    void Place(const TDF_Label& assembly, const TDF_Label& part, const std::string& name,
               const gp_Trsf& at = {})
    {
        SetLabelName(m_shapes->AddComponent(assembly, part, TopLoc_Location(at)), name);
    }
    Handle(TDocStd_Document) Finish()
    {
        // Adding components does not refresh the assemblies' own shapes; this rebuilds them before
        // the document is written.
        m_shapes->UpdateAssemblies();
        return m_doc;
    }

private:
    // Members are initialised in this order: m_doc comes from m_document, and both tools from
    // m_doc.
    Document m_document;
    Handle(TDocStd_Document) m_doc;
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colours;
    Palette m_palette;
};

gp_Trsf At(double x, double y, double z)
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(x, y, z));
    return t;
}

void Gearbox(Builder& b)
{
    // Sub-assemblies are filled before they are placed.
    TDF_Label housing = b.Assembly("housing");
    b.Place(housing, b.Part("housing lower", HousingHalf(0, 120, true), 8), "housing lower");
    b.Place(housing, b.Part("housing upper", HousingHalf(120, 80, false), 9), "housing upper");
    TDF_Label bolt = b.Part("bolt M10", Bolt(), 6);
    int n = 0;
    // The same centres as the holes in HousingHalf; change both together. z = 200 is the top of
    // the upper half (120 + 80), where the heads rest.
    for (double y : {-115.0, 115.0})
        for (double x : {-135.0, -45.0, 45.0, 135.0})
            b.Place(housing, bolt, "bolt " + std::to_string(++n), At(x, y, 200));

    TDF_Label bearing = b.Part("bearing", Bearing(), 5);
    TDF_Label input = b.Assembly("input shaft assembly");
    b.Place(input, b.Part("input shaft", RodAlongX(-200, -47, 120, 15, 400), 4), "input shaft");
    // The axes are 94 apart, which is pinion tip plus wheel root (38 + 56) and also pinion root
    // plus wheel tip (30 + 64); a change to one radius must keep these sums.
    b.Place(input, b.Part("pinion", Gear(14, 30, 38, 30, 15, -15, -47, 120), 1), "pinion");
    b.Place(input, bearing, "bearing input left", At(-160, -47, 120));
    b.Place(input, bearing, "bearing input right", At(140, -47, 120));

    TDF_Label output = b.Assembly("output shaft assembly");
    b.Place(output, b.Part("output shaft", RodAlongX(-180, 47, 120, 18, 360), 4), "output shaft");
    b.Place(output, b.Part("wheel", Gear(26, 56, 64, 30, 18, -15, 47, 120), 1), "wheel");
    b.Place(output, bearing, "bearing output left", At(-160, 47, 120));
    b.Place(output, bearing, "bearing output right", At(140, 47, 120));

    // The one assembly that is not placed in another, so it is the root of the tree.
    TDF_Label top = b.Assembly("gearbox");
    b.Place(top, housing, "housing");
    b.Place(top, input, "input shaft assembly");
    b.Place(top, output, "output shaft assembly");
}

} // namespace

bool WriteGearboxStep(const char* path, std::string* error)
{
    try {
        ExportOptions fixed;
        fixed.timeStamp = "2026-01-01T00:00:00";
        fixed.name = "gearbox";
        Builder b;
        Gearbox(b);
        return WriteStepDocument(b.Finish(), path, fixed, error);
    } catch (const Standard_Failure& f) {
        if (error)
            *error = std::string("cannot make the gearbox: ") + f.GetMessageString();
        return false;
    }
}

} // namespace ostrana::cad
