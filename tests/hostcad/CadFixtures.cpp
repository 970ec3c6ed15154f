#include "CadFixtures.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <StlAPI_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax1.hxx>

#include <stdexcept>

namespace cadtest {

namespace {

gp_Trsf Move(double x, double y, double z, const gp_Dir& axis = gp::DZ(), double angle = 0)
{
    gp_Trsf r, t;
    r.SetRotation(gp_Ax1(gp::Origin(), axis), angle);
    t.SetTranslation(gp_Vec(x, y, z));
    return t * r;
}

} // namespace

std::vector<Instance> WriteRigStep(const std::string& path, const char* unit, bool withSketch,
                                   const char* schema)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());

    TopoDS_Shape plate = BRepPrimAPI_MakeBox(40, 20, 5).Shape();
    TopoDS_Shape pin = BRepPrimAPI_MakeCylinder(3, 30).Shape();
    TDF_Label plateLabel = shapes->AddShape(plate, Standard_False);
    TDF_Label pinLabel = shapes->AddShape(pin, Standard_False);
    TDataStd_Name::Set(plateLabel, "plate");
    TDataStd_Name::Set(pinLabel, "pin");
    colours->SetColor(plateLabel, Quantity_Color(1, 0, 0, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
    colours->SetColor(pinLabel, Quantity_Color(0, 0, 1, Quantity_TOC_RGB), XCAFDoc_ColorSurf);

    const gp_Trsf axleAt = Move(5, 10, 5, gp::DZ(), M_PI / 2);
    const gp_Trsf pin1At = Move(0, 0, 0, gp::DX(), M_PI / 2);
    const gp_Trsf pin2At = Move(12, 0, 0, gp::DY(), 0.3);
    const gp_Trsf plateAt = Move(-3, 0, 0);
    TDF_Label axle = shapes->NewShape();
    TDataStd_Name::Set(axle, "axle");
    TDF_Label pin1 = shapes->AddComponent(axle, pinLabel, TopLoc_Location(pin1At));
    shapes->AddComponent(axle, pinLabel, TopLoc_Location(pin2At));
    TDataStd_Name::Set(pin1, "pin front");
    TDF_Label top = shapes->NewShape();
    TDataStd_Name::Set(top, "rig");
    shapes->AddComponent(top, plateLabel, TopLoc_Location(plateAt));
    shapes->AddComponent(top, axle, TopLoc_Location(axleAt));
    if (withSketch) {
        TDF_Label sketch = shapes->AddShape(
            BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Shape(), Standard_False);
        TDataStd_Name::Set(sketch, "sketch");
        shapes->AddComponent(top, sketch, TopLoc_Location());
    }
    shapes->UpdateAssemblies();

    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.unit", unit);
    Interface_Static::SetCVal("write.step.schema", schema);
    STEPCAFControl_Writer w;
    w.SetColorMode(true);
    w.SetNameMode(true);
    const bool ok = w.Transfer(doc, STEPControl_AsIs) && w.Write(path.c_str()) == IFSelect_RetDone;
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    if (!ok)
        throw std::runtime_error("cannot write " + path);
    return {{"plate", plate, plateAt}, {"pin front", pin, axleAt * pin1At}, {"pin", pin, axleAt * pin2At}};
}

std::vector<double> WorldBox(const Instance& i)
{
    Bnd_Box box;
    BRepBndLib::AddOptimal(i.part.Moved(TopLoc_Location(i.world)), box, Standard_False, Standard_False);
    double a, b, c, d, e, f;
    box.Get(a, b, c, d, e, f);
    return {a, b, c, d, e, f};
}

TopoDS_Shape BoxAndCylinder()
{
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    b.Add(c, BRepPrimAPI_MakeBox(10, 20, 30).Shape());
    b.Add(c, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 0, 0), gp::DZ()), 5, 10).Shape());
    return c;
}

void WriteStl(const TopoDS_Shape& s, const std::string& path)
{
    BRepMesh_IncrementalMesh(s, 0.1);
    StlAPI_Writer w;
    w.ASCIIMode() = Standard_False;
    if (!w.Write(s, path.c_str()))
        throw std::runtime_error("cannot write " + path);
}

} // namespace cadtest
