/*
 * Reads two optional lists from the JSON root into a drawing: exact shapes, which are attached to
 * bodies, and assembly trees. The helpers report trouble by throwing Bad with the place in its
 * message, and ReadAssemblies turns that into false and a text. Bodies are named by their position
 * in the file's entity list, so the entities must be in the drawing and serialOf filled
 * beforehand. The drawing changes as reading goes on: what was attached before an error stays
 * there when false is returned.
 */
#include "host/core/AssemblySections.h"

#include "host/core/Base64.h"
#include "host/core/CodePage.h"
#include "host/core/DrawingLimits.h"

namespace ostrana::sections {

using nlohmann::json;

namespace {

// Brings a finished message out of any depth of ReadNode's recursion. Exceptions of other types
// are not caught by ReadAssemblies and pass on to its caller.
struct Bad {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Bad{where + ": " + what};
}

std::vector<uint8_t> Bytes(const json& v, const std::string& where)
{
    std::vector<uint8_t> out;
    // The type is tested first because get_ref throws an exception of the JSON library on anything
    // but a string.
    if (!v.is_string() || !Decode64(v.get_ref<const std::string&>(), out))
        Fail(where, "not valid base64");
    return out;
}

// The reference returned points into o and lasts only as long as o is alive and unchanged.
const json& List(const json& o, const char* key, const std::string& where)
{
    auto it = o.find(key);
    if (it == o.end())
        Fail(where, std::string("\"") + key + "\" is missing");
    if (!it->is_array())
        Fail(where + "." + key, "expected a list");
    return *it;
}

// The serial of the body at a file position the section refers to.
uint64_t BodySerial(const json& v, const std::string& where, const std::vector<uint64_t>& serialOf,
                    Drawing& d)
{
    // The library stores a whole number as signed or unsigned, depending on how the value was
    // made; both are accepted if not negative. So 3 passes, while -1 and 2.0 are refused.
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
        Fail(where, "expected the number of an entity");
    const uint64_t i = v.get<uint64_t>();
    // With serialOf {10, 12}, position 1 stands for serial 12 and position 2 is refused.
    if (i >= serialOf.size())
        Fail(where, "refers to entity " + std::to_string(i) + ", but the file has " +
                        std::to_string(serialOf.size()));
    const Entity* e = d.FindSerial(serialOf[i]);
    if (!e || e->type != type::Body)
        Fail(where, "entity " + std::to_string(i) + " is not a body");
    return serialOf[i];
}

AssemblyNode ReadNode(const json& j, const std::string& where, int depth,
                      const std::vector<uint64_t>& serialOf, Drawing& d)
{
    // Tested before anything of the node is read, so the file cannot drive the recursion deeper
    // than the limit. A root has depth 0.
    if (depth > limits::MaxAssemblyDepth)
        Fail(where, "assemblies nested deeper than " + std::to_string(limits::MaxAssemblyDepth));
    if (!j.is_object())
        Fail(where, "expected an object");
    AssemblyNode n;
    auto name = j.find("name");
    if (name == j.end() || !name->is_string())
        Fail(where + ".name", "expected a text");
    // The JSON text is UTF-8 and the node keeps its name in Windows-1252; a name that does not fit
    // is refused, not altered.
    if (!Utf8ToAnsi(name->get<std::string>(), n.name))
        Fail(where + ".name", "holds a character that Windows-1252 has no code for");
    const json& bodies = List(j, "bodies", where);
    for (size_t i = 0; i < bodies.size(); ++i)
        n.bodies.push_back(BodySerial(bodies[i], where + ".bodies[" + std::to_string(i) + "]", serialOf, d));
    const json& children = List(j, "children", where);
    for (size_t i = 0; i < children.size(); ++i)
        n.children.push_back(
            ReadNode(children[i], where + ".children[" + std::to_string(i) + "]", depth + 1, serialOf, d));
    return n;
}

} // namespace

bool ReadAssemblies(const json& root, const std::vector<uint64_t>& serialOf, Drawing& d, std::string* error)
{
    try {
        if (root.contains("shapes")) {
            const json& shapes = List(root, "shapes", "the file");
            for (size_t i = 0; i < shapes.size(); ++i) {
                const std::string where = "shapes[" + std::to_string(i) + "]";
                const json& s = shapes[i];
                if (!s.is_object())
                    Fail(where, "expected an object");
                auto size = s.find("size");
                if (size == s.end() || !size->is_number_unsigned())
                    Fail(where + ".size", "expected the length of the shape's text");
                // One object is shared by all bodies listed for the shape, so the compressed bytes
                // are held once. The length is only recorded here; LoadShape compares it with the
                // inflated text.
                auto shape = std::make_shared<ExactShape>();
                shape->textSize = size->get<uint64_t>();
                auto z = s.find("zlib");
                if (z == s.end())
                    Fail(where, "\"zlib\" is missing");
                shape->zlib = Bytes(*z, where + ".zlib");
                const json& bodies = List(s, "bodies", where);
                for (size_t k = 0; k < bodies.size(); ++k) {
                    uint64_t serial =
                        BodySerial(bodies[k], where + ".bodies[" + std::to_string(k) + "]", serialOf, d);
                    // Not null, since BodySerial has just found this serial.
                    Entity* e = d.FindSerial(serial);
                    // This also refuses a body listed twice under the same shape, as the first
                    // mention has set the pointer.
                    if (e->shape)
                        Fail(where + ".bodies[" + std::to_string(k) + "]", "the body has a shape already");
                    e->shape = shape;
                }
            }
        }
        if (root.contains("assemblies")) {
            const json& tree = List(root, "assemblies", "the file");
            for (size_t i = 0; i < tree.size(); ++i)
                d.Assemblies().push_back(
                    ReadNode(tree[i], "assemblies[" + std::to_string(i) + "]", 0, serialOf, d));
        }
    } catch (const Bad& b) {
        if (error)
            *error = b.message;
        return false;
    }
    return true;
}

} // namespace ostrana::sections
