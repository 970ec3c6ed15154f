// The older drawing file form (JSON, version 1) as the host wrote it before its files became
// streams of binary sections: tests make older files with it to show that they keep opening.
#pragma once

#include "host/core/Base64.h"
#include "host/core/CodePage.h"
#include "host/core/Drawing.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <string>

namespace support {

namespace legacy {
using namespace ostrana;
using nlohmann::json;

// Turns a drawing into the text of one JSON object whose parts refer to one another by array
// position. The entity loop runs first and records each entity's place in the entities array under
// its serial; assemblies, shared shapes and view snapshots are written afterwards through that
// map, so they need it complete. Meshes and exact shapes are stored once per object and recognised
// by their pointer. Names pass through AnsiToUtf8 and binary data through Encode64, because dump
// throws on strings that are not valid UTF-8.
inline json Numbers(const Mat4& m)
{
    // One flat array, row after row: with four columns, m.m[1][2] becomes element 6.
    json a = json::array();
    for (auto& row : m.m)
        for (double v : row)
            a.push_back(v);
    return a;
}

inline json Point3(const Vec3& v)
{
    return json::array({v.x, v.y, v.z});
}

// Calls itself for the children, so the result nests as deep as the tree. A body serial missing
// from indexOf is left out, and a node without bodies or children still gets both arrays, empty.
inline json WriteNode(const AssemblyNode& n, const std::map<uint64_t, size_t>& indexOf)
{
    json bodies = json::array();
    for (uint64_t s : n.bodies)
        if (auto it = indexOf.find(s); it != indexOf.end())
            bodies.push_back(it->second);
    json children = json::array();
    for (const AssemblyNode& c : n.children)
        children.push_back(WriteNode(c, indexOf));
    return {{"name", AnsiToUtf8(n.name)}, {"bodies", std::move(bodies)}, {"children", std::move(children)}};
}
inline void WriteAssemblies(const Drawing& d, const std::map<uint64_t, size_t>& indexOf, json& root)
{
    // Each shape once, in the order of its first body.
    std::map<const ExactShape*, size_t> shapeIndex;
    json shapes = json::array();
    for (auto& [serial, e] : d.Entities()) {
        if (e.type != type::Body || !e.shape)
            continue;
        // emplace inserts only a pointer not seen yet, and shapes.size() is the position the new
        // entry is about to take. If bodies 0 and 2 share one shape and body 3 has another, the
        // first shape gets index 0 with bodies [0, 2] and the second index 1 with [3].
        auto [it, added] = shapeIndex.emplace(e.shape.get(), shapes.size());
        if (added)
            shapes.push_back({{"size", e.shape->textSize},
                              {"zlib", Encode64(e.shape->zlib.data(), e.shape->zlib.size())},
                              {"bodies", json::array()}});
        // at() throws for a serial without an index, so indexOf must come from this same drawing.
        shapes[it->second]["bodies"].push_back(indexOf.at(serial));
    }
    if (!shapes.empty())
        root["shapes"] = std::move(shapes);
    if (!d.Assemblies().empty()) {
        json tree = json::array();
        for (const AssemblyNode& n : d.Assemblies())
            tree.push_back(WriteNode(n, indexOf));
        root["assemblies"] = std::move(tree);
    }
}

} // namespace legacy

inline std::string LegacyDrawingJson(const ostrana::Drawing& d)
{
    using namespace legacy;
    json root;
    root["format"] = "ostrana-drawing";
    root["version"] = 1;
    const Camera& c = d.GetCamera();
    root["camera"] = {{"eye", Point3(c.eye)},      {"target", Point3(c.target)}, {"up", Point3(c.up)},
                      {"height", c.height},        {"near", c.nearPlane},        {"far", c.farPlane},
                      {"projection", c.projection}};
    std::map<const Mesh*, size_t> meshIndex;
    json meshes = json::array();
    json entities = json::array();
    std::map<uint64_t, size_t> indexOf;
    for (auto& [serial, e] : d.Entities()) {
        // Read before the push_back at the end of the loop, so the size is the position this
        // entity will take. Each pass has to push exactly one entry, or later references would
        // point at the wrong entity.
        indexOf[serial] = entities.size();
        json j;
        j["type"] = e.type;
        j["attributes"] = e.attributes;
        if (!e.name.empty())
            j["name"] = AnsiToUtf8(e.name);
        if (!e.visible)
            j["visible"] = false;
        j["placement"] = Numbers(e.placement);
        switch (e.type) {
        case type::Body: {
            // Bodies without a mesh all use the address of the one static empty mesh, so they
            // share a single entry with empty arrays and each body still gets a mesh index.
            const Mesh* m = e.mesh.get();
            static const Mesh empty;
            if (!m)
                m = &empty;
            auto it = meshIndex.find(m);
            if (it == meshIndex.end()) {
                json vs = json::array(), ts = json::array();
                for (const Vec3& v : m->vertices)
                    vs.push_back(v.x), vs.push_back(v.y), vs.push_back(v.z);
                for (auto& t : m->triangles)
                    ts.push_back(t[0]), ts.push_back(t[1]), ts.push_back(t[2]);
                it = meshIndex.emplace(m, meshes.size()).first;
                meshes.push_back({{"vertices", std::move(vs)}, {"triangles", std::move(ts)}});
            }
            j["mesh"] = it->second;
            break;
        }
        case type::Arc:
            j["arc"] = {{"centre", {e.arc.cx, e.arc.cy}},
                        {"radius", e.arc.radius},
                        {"start", e.arc.start},
                        {"end", e.arc.end}};
            break;
        case type::Polyline: {
            json vs = json::array();
            // JSON has no NaN, so a vertex whose h is NaN gets null in first place, while an h of
            // 0 stays a number.
            for (const PolyVertex& v : e.vertices)
                vs.push_back({std::isnan(v.h) ? json(nullptr) : json(v.h), v.x, v.y});
            j["vertices"] = std::move(vs);
            break;
        }
        case type::EmbeddedFile:
            j["file"] = {{"name", AnsiToUtf8(e.fileName)},
                         {"content", Encode64(e.content.data(), e.content.size())}};
            break;
        // Every type without a case of its own is written as points, with the text added only if
        // there is some.
        default: {
            json ps = json::array();
            for (const Vec2& p : e.points)
                ps.push_back({p.x, p.y});
            j["points"] = std::move(ps);
            if (!e.text.empty())
                j["text"] = AnsiToUtf8(e.text);
            break;
        }
        }
        if (!e.appData.empty()) {
            json a = json::object();
            // A new application starts as a null value, which push_back turns into an array, so
            // several records of one application keep their order.
            for (const AppRecord& r : e.appData)
                a[AnsiToUtf8(r.application)].push_back(Encode64(r.data.data(), r.data.size()));
            j["appData"] = std::move(a);
        }
        entities.push_back(std::move(j));
    }
    root["meshes"] = std::move(meshes);
    root["entities"] = std::move(entities);
    legacy::WriteAssemblies(d, indexOf, root);
    json layouts = json::array();
    for (const ViewLayout& l : d.Layouts()) {
        json views = json::array();
        for (const WorkView& v : l.views) {
            json snapshot = json::array();
            for (const ViewSnapshotEntry& s : v.snapshot) {
                auto it = indexOf.find(s.serial);
                if (it == indexOf.end())
                    continue; // the entity has gone since
                json item = {{"entity", it->second}, {"placement", Numbers(s.placement)}};
                if (!s.visible)
                    item["visible"] = false;
                if (!s.route.empty()) {
                    json route = json::array();
                    for (const Vec3& p : s.route)
                        route.push_back(Point3(p));
                    item["route"] = std::move(route);
                }
                snapshot.push_back(std::move(item));
            }
            views.push_back({{"name", AnsiToUtf8(v.name)},
                             {"view", Encode64(v.viewRecord.data(), v.viewRecord.size())},
                             {"rectangle", v.rectangle},
                             {"snapshot", std::move(snapshot)}});
        }
        layouts.push_back({{"name", AnsiToUtf8(l.name)}, {"views", std::move(views)}});
    }
    root["layouts"] = std::move(layouts);
    root["currentLayout"] = AnsiToUtf8(d.CurrentLayout().name);
    if (d.ShowsExplodeLines())
        root["explodeLines"] = true;
    // Indents by one space per level. Object keys come out sorted, so the order of the assignments
    // above does not show in the text; the order within arrays does.
    return root.dump(1) + "\n";
}

} // namespace support
