/*
 * Builds a self-contained HTML page by filling the placeholders of a template resource with
 * styles, scripts, a Base64 GLB and a JSON description. The GLB is made first, because it yields
 * the node number of each body, and the JSON's parts and explode lines refer to bodies by those
 * numbers. Text is escaped for the place it lands in, and the result is put together in a single
 * pass over the template.
 */
#include "host/app/output/WebPage.h"

#include "host/app/output/AnimatedGltf.h"
#include "host/app/output/PartList.h"
#include "host/core/Base64.h"
#include "host/core/Drawing.h"
#include "host/core/ExplodeRoutes.h"

#include <QFile>
#include <nlohmann/json.hpp>

// Q_INIT_RESOURCE must be used outside a namespace, hence this function ahead of ostrana. It
// registers the resources even when they are linked in from a static library.
static void InitWebResources()
{
    Q_INIT_RESOURCE(WebPage);
}

namespace ostrana {

using nlohmann::json;

namespace {

std::string Resource(const char* name)
{
    InitWebResources();
    QFile f(QString(":/web/") + name);
    // A resource that cannot be opened gives empty text; for page.html that makes the whole page
    // an empty string.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

std::string HtmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

// Inside a script element nothing may close it early.
std::string ScriptText(std::string text)
{
    // "</script" becomes "<\/script", which a JavaScript or JSON string reads as the same text.
    // The search resumes three characters on, just past the replacement.
    for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3))
        text.replace(at, 2, "<\\/");
    return text;
}

json Array(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

std::string WebPage(const Drawing& drawing, const Palette& palette, const Camera& camera,
                    const RunStates& states, const std::string& title, double start)
{
    AnimatedGltfOptions options;
    options.title = title;
    std::vector<int> bodyNodes;
    // bodyNodes runs parallel to states.bodies; a negative entry marks a body without a node,
    // which is left out of the node lists and the lines below.
    const std::string glb = AnimatedGlb(drawing, palette, states, options, &bodyNodes);

    json data;
    data["title"] = title;
    data["camera"] = {{"eye", Array(camera.eye)},
                      {"target", Array(camera.target)},
                      {"up", Array(camera.up)},
                      {"height", camera.height},
                      {"near", camera.nearPlane},
                      {"far", camera.farPlane},
                      {"perspective", camera.projection == 1}};
    // Taken from the options the GLB was built with, so that the page and its animation agree on
    // the length of a run.
    data["secondsPerRun"] = options.secondsPerRun;
    data["current"] = states.current;
    data["start"] = start;
    data["lineThreshold"] = ExplodeLineThreshold(camera);
    data["variations"] = json::array();
    for (const RunStates::Variation& v : states.variations)
        data["variations"].push_back(v.name);

    std::unordered_map<uint64_t, int> nodeOf;
    for (size_t b = 0; b < states.bodies.size(); ++b)
        nodeOf[states.bodies[b]] = bodyNodes[b];
    data["parts"] = json::array();
    for (const PartItem& item : ListParts(drawing, states.bodies)) {
        json nodes = json::array();
        // The parts are listed from states.bodies, so each serial is already in nodeOf. The
        // quantity still counts instances without a node and may exceed the number of nodes.
        for (uint64_t serial : item.instances)
            if (nodeOf[serial] >= 0)
                nodes.push_back(nodeOf[serial]);
        data["parts"].push_back({{"item", item.number},
                                 {"name", item.name},
                                 {"quantity", item.Quantity()},
                                 {"assembly", item.assembly},
                                 {"nodes", nodes}});
    }

    // Each body's route: the centre of its box through the states the line needs to bend at.
    const double tolerance = AnimatedGltfOptions::KeyTolerance * AssemblySize(drawing, states);
    data["lines"] = json::array();
    for (const RunStates::Variation& v : states.variations) {
        json routes = json::array();
        for (size_t b = 0; b < states.bodies.size(); ++b) {
            const Entity* e = drawing.FindSerial(states.bodies[b]);
            if (!e || !e->mesh || bodyNodes[b] < 0)
                continue;
            Vec3 lo, hi;
            e->mesh->Extent(lo, hi);
            const Vec3 centre = e->placement.Apply((lo + hi) * 0.5);
            const Vec3 rest = e->placement.GetTranslation();
            std::vector<Vec3> track;
            // The states hold translations only, so the centre is shifted by the move since rest:
            // centre (5,0,0), rest (2,0,0) and state (2,0,30) give (5,0,30).
            for (const std::vector<Vec3>& at : v.positions)
                track.push_back(centre + (at[b] - rest));
            const std::vector<int> keys = KeyStates(track, tolerance);
            // Two keys with exactly equal ends mean a body that stands still, which needs no line.
            if (keys.size() == 2 && (track.back() - track.front()).Length() == 0)
                continue; // never moves
            json k = json::array();
            // Each key is the percentage followed by the point; with 101 states, index 50 gives
            // 50.
            for (int p : keys)
                k.push_back({p * 100.0 / (RunStates::Percentages - 1), track[p].x, track[p].y, track[p].z});
            routes.push_back({{"node", bodyNodes[b]}, {"keys", k}});
        }
        // Pushed even when no body moves, so that lines[i] belongs to variations[i].
        data["lines"].push_back(routes);
    }

    const std::string parts[][2] = {
        {"@TITLE@", HtmlText(title)},
        {"@GUARD@", ScriptText(Resource("guard.js"))},
        {"@STYLE@", Resource("viewer.css")},
        {"@THREE@", ScriptText(Resource("three.min.js"))},
        {"@LOADER@", ScriptText(Resource("GLTFLoader.js"))},
        {"@CONTROLS@", ScriptText(Resource("OrbitControls.js"))},
        {"@MODEL@", Encode64(reinterpret_cast<const uint8_t*>(glb.data()), glb.size())},
        {"@DATA@", ScriptText(data.dump())},
        {"@VIEWER@", ScriptText(Resource("viewer.js"))},
    };
    // The template is filled in one pass, so that nothing inserted is looked at again.
    const std::string page = Resource("page.html");
    std::string out;
    // Base64 takes four characters for three bytes; the rest is a rough allowance for the scripts.
    // A low estimate costs only a reallocation.
    out.reserve(page.size() + glb.size() * 4 / 3 + (1 << 20) + 64);
    size_t at = 0;
    while (true) {
        const size_t next = page.find('@', at);
        if (next == std::string::npos) {
            out.append(page, at, std::string::npos);
            break;
        }
        out.append(page, at, next - at);
        bool filled = false;
        for (const auto& p : parts)
            if (page.compare(next, p[0].size(), p[0]) == 0) {
                out += p[1];
                at = next + p[0].size();
                filled = true;
                break;
            }
        // An @ that starts no placeholder is ordinary text: it is copied and the scan goes on
        // right after it.
        if (!filled) {
            out += '@';
            at = next + 1;
        }
    }
    return out;
}

} // namespace ostrana
