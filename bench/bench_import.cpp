// Importing a STEP assembly of 1,000 instances of 50 parts (ten sub-assemblies of a hundred),
// against Open CASCADE's own read, transfer and meshing of the same file in the same run, and the
// import's peak resident size against the finished drawing's.
#include "BenchTable.h"
#include "host/cad/CadImport.h"
#include "host/cad/ReaderProcess.h"
#include "host/core/Drawing.h"
#include "support/TempFolder.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int Parts = 50, Instances = 1000, PerAssembly = 100;

// Fifty parts: blocks with a bore and plain cylinders of different sizes.
TopoDS_Shape MakePart(int i)
{
    const double s = 10 + i;
    if (i % 2)
        return BRepPrimAPI_MakeCylinder(s / 3, s).Shape();
    TopoDS_Shape block = BRepPrimAPI_MakeBox(s, s * 0.8, s * 0.5).Shape();
    TopoDS_Shape bore =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(s / 2, s * 0.4, -1), gp::DZ()), s / 5, s).Shape();
    return BRepAlgoAPI_Cut(block, bore).Shape();
}

struct Fixture {
    support::TempFolder folder{"ostrana-bench"};
    std::string path = folder.File("assembly.step");

    Fixture()
    {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        Handle(TDocStd_Document) doc;
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
        Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        TDF_Label parts[Parts];
        for (int i = 0; i < Parts; ++i) {
            parts[i] = shapes->AddShape(MakePart(i), Standard_False);
            TDataStd_Name::Set(parts[i], ("part " + std::to_string(i)).c_str());
        }
        TDF_Label top = shapes->NewShape();
        TDataStd_Name::Set(top, "assembly");
        for (int a = 0; a < Instances / PerAssembly; ++a) {
            TDF_Label sub = shapes->NewShape();
            TDataStd_Name::Set(sub, ("group " + std::to_string(a)).c_str());
            for (int k = 0; k < PerAssembly; ++k) {
                gp_Trsf t;
                t.SetTranslation(gp_Vec(k * 80.0, a * 80.0, 0));
                shapes->AddComponent(sub, parts[(a * PerAssembly + k) % Parts], TopLoc_Location(t));
            }
            shapes->AddComponent(top, sub, TopLoc_Location());
        }
        shapes->UpdateAssemblies();
        STEPControl_Controller::Init();
        STEPCAFControl_Writer w;
        if (!w.Transfer(doc, STEPControl_AsIs) || w.Write(path.c_str()) != IFSelect_RetDone)
            throw std::runtime_error("cannot write " + path);
    }
};

const Fixture& Shared()
{
    static Fixture f;
    return f;
}

// What Open CASCADE does on its own: read, transfer with names and colours, mesh every part once
// (0.1 % of its diagonal, 0.5 rad, faces in parallel). Returns the triangles made.
size_t OcctRead(const std::string& path)
{
    STEPControl_Controller::Init();
    STEPCAFControl_Reader r;
    r.SetColorMode(true);
    r.SetNameMode(true);
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    if (r.ReadFile(path.c_str()) != IFSelect_RetDone || !r.Transfer(doc))
        return 0;
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_LabelSequence labels;
    shapes->GetShapes(labels);
    size_t triangles = 0;
    for (int i = 1; i <= labels.Length(); ++i) {
        if (!XCAFDoc_ShapeTool::IsSimpleShape(labels.Value(i)))
            continue;
        TopoDS_Shape s = XCAFDoc_ShapeTool::GetShape(labels.Value(i));
        Bnd_Box box;
        BRepBndLib::Add(s, box);
        IMeshTools_Parameters p;
        p.Deflection = 0.001 * std::sqrt(box.SquareExtent());
        p.Angle = 0.5;
        p.InParallel = true;
        BRepMesh_IncrementalMesh mesh(s, p);
        for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next()) {
            TopLoc_Location l;
            Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), l);
            triangles += t.IsNull() ? 0 : t->NbTriangles();
        }
    }
    XCAFApp_Application::GetApplication()->Close(doc);
    return triangles;
}

// Through the reader process, as the host imports; or in this process, as it once did.
size_t OurImport(const std::string& path, ostrana::Drawing& into, bool inProcess = false)
{
    ostrana::cad::ImportedFile file;
    const auto read = inProcess ? ostrana::cad::ReadCadFileInProcess : ostrana::cad::ReadCadFile;
    if (read(path, {}, {}, file, nullptr) != ostrana::cad::ReadResult::Read)
        return 0;
    ostrana::cad::AddToDrawing(file, into);
    size_t triangles = 0;
    for (const ostrana::cad::ImportedPart& p : file.parts)
        triangles += p.mesh->triangles.size();
    return into.Count() == Instances ? triangles : 0;
}

void BM_OcctReadTransferMesh(benchmark::State& state)
{
    const std::string& path = Shared().path;
    for (auto _ : state)
        if (OcctRead(path) == 0)
            state.SkipWithError("Open CASCADE could not read the assembly");
    benchtable::Describe(state, benchtable::Row("OCCT read + transfer + mesh, 1000 instances", Instances));
}
BENCHMARK(BM_OcctReadTransferMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportStep(benchmark::State& state)
{
    const std::string& path = Shared().path;
    size_t ours = 0;
    for (auto _ : state) {
        ostrana::Drawing d;
        ours = OurImport(path, d);
        if (ours == 0)
            state.SkipWithError("the import did not give 1000 bodies");
    }
    // Both mesh the same parts with the same parameters: the same triangles, or the race is unfair.
    if (ours && ours != OcctRead(path))
        state.SkipWithError("the import and Open CASCADE made different meshes");
    benchtable::Describe(state, benchtable::Row("import STEP, 1000 instances of 50 parts", Instances)
                                    .Reference("BM_OcctReadTransferMesh/real_time")
                                    .AtMost(1.3));
}
BENCHMARK(BM_ImportStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read in the benchmark's own process: what the reader process costs on top.
void BM_ImportStepInProcess(benchmark::State& state)
{
    const std::string& path = Shared().path;
    for (auto _ : state) {
        ostrana::Drawing d;
        if (OurImport(path, d, true) == 0)
            state.SkipWithError("the import did not give 1000 bodies");
    }
    benchtable::Describe(state,
                         benchtable::Row("import STEP read in this process, 1000 instances", Instances));
}
BENCHMARK(BM_ImportStepInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportStepReaderProcess(benchmark::State& state)
{
    const std::string& path = Shared().path;
    ostrana::cad::PrepareReader(); // as the host does when it starts
    for (auto _ : state) {
        ostrana::Drawing d;
        if (OurImport(path, d) == 0)
            state.SkipWithError("the import did not give 1000 bodies");
    }
    benchtable::Describe(state,
                         benchtable::Row("import STEP through the reader process / in process", Instances)
                             .Reference("BM_ImportStepInProcess/real_time")
                             .AtMost(1.1));
}
BENCHMARK(BM_ImportStepReaderProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

long StatusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// In a process of its own (so that the peak is this import's): import, let everything but the
// drawing go, and print the peak and the finished resident size in KiB.
int MeasureMemory(const char* path)
{
    const long before = StatusKiB("VmRSS:");
    auto d = std::make_unique<ostrana::Drawing>();
    if (OurImport(path, *d) == 0)
        return 1;
    malloc_trim(0);
    std::printf("%ld %ld %ld\n", StatusKiB("VmHWM:"), StatusKiB("VmRSS:"), before);
    return 0;
}

void BM_ImportPeakMemory(benchmark::State& state)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    const std::string command = std::string("'") + self + "' --measure-memory '" + Shared().path + "'";
    double ratio = 0, peak = 0, finished = 0, above = 0, baseline = 0;
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        long hwm = 0, rss = 0, base = 0;
        if (!p || std::fscanf(p, "%ld %ld %ld", &hwm, &rss, &base) != 3 || pclose(p) != 0 || rss <= base) {
            state.SkipWithError("the measuring process failed");
            break;
        }
        peak = double(hwm) / 1024, finished = double(rss) / 1024, ratio = double(hwm) / double(rss);
        // Without what the process holds before it reads anything (libraries, the toolkit).
        above = double(hwm - base) / double(rss - base);
        baseline = double(base) / 1024;
    }
    state.counters["start MiB"] = baseline;
    state.counters["peak/finished above start"] = above;
    state.counters["peak MiB"] = peak;
    state.counters["finished MiB"] = finished;
    state.counters["peak/finished"] = ratio;
    // The target holds for the stricter figure: what the process held before reading anything
    // (libraries, about 28 MiB) counts in neither.
    benchtable::Describe(state, benchtable::Row("import peak resident size / finished drawing's", Instances)
                                    .Figure("peak/finished above start")
                                    .AtMost(2));
}
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--measure-memory") == 0)
        return MeasureMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
