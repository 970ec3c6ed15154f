/*
 * Groups bodies into numbered parts and writes them out as CSV. ListParts first flattens the
 * assembly trees into a map from body serial to assembly name, then walks the bodies once, opening
 * an item at the first body of a mesh and adding later ones to it. Names are gathered beside the
 * items and settled after the walk, because a shared name depends on all the instances. PartsCsv
 * then formats the finished items.
 */
#include "host/app/output/PartList.h"

#include "host/core/CodePage.h"
#include "host/core/Drawing.h"

#include <map>
#include <unordered_map>

namespace ostrana {

namespace {

constexpr const char* Separators = " _-.#:";

bool IsSeparator(char c)
{
    return std::string(Separators).find(c) != std::string::npos;
}

// What the instances' names share as whole words: "bolt 1", "bolt 2" -> "bolt"; "bearing input
// left", "bearing output right" -> "bearing". Names with nothing in common: the first one.
std::string CommonName(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::string common = names[0];
    for (const std::string& n : names) {
        size_t k = 0;
        while (k < common.size() && k < n.size() && common[k] == n[k])
            ++k;
        common.resize(k);
    }
    // A prefix may stop inside a word: "bolt 10" and "bolt 12" share "bolt 1", which is then cut
    // back to "bolt". "bolt" and "bolts" have no separator to cut at, so the prefix becomes empty
    // and the first name is used.
    bool wordEnd = true;
    for (const std::string& n : names)
        wordEnd = wordEnd && (n.size() == common.size() || IsSeparator(n[common.size()]) ||
                              (!common.empty() && IsSeparator(common.back())));
    if (!wordEnd) {
        const size_t cut = common.find_last_of(Separators);
        common.resize(cut == std::string::npos ? 0 : cut);
    }
    while (!common.empty() && IsSeparator(common.back()))
        common.pop_back();
    return common.empty() ? names[0] : common;
}

void MapAssemblies(const AssemblyNode& node, std::unordered_map<uint64_t, std::string>& into)
{
    for (uint64_t serial : node.bodies)
        into[serial] = node.name;
    // Children are visited after their parent and overwrite its entries, so a serial listed at
    // both levels ends up with the inner assembly's name.
    for (const AssemblyNode& child : node.children)
        MapAssemblies(child, into);
}

std::string Quoted(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (char c : field) {
        // A quote inside a quoted field is doubled: 3" pipe becomes "3"" pipe".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace

std::vector<PartItem> ListParts(const Drawing& drawing, const std::vector<uint64_t>& bodies)
{
    std::unordered_map<uint64_t, std::string> assemblyOf;
    for (const AssemblyNode& node : drawing.Assemblies())
        MapAssemblies(node, assemblyOf);
    std::vector<PartItem> items;
    std::map<const void*, size_t> itemOfMesh;
    std::vector<std::vector<std::string>> names;
    for (uint64_t serial : bodies) {
        const Entity* e = drawing.FindSerial(serial);
        if (!e)
            continue;
        // A body without a mesh is keyed by its own entity, so it forms an item of its own.
        const void* key = e->mesh ? static_cast<const void*>(e->mesh.get()) : static_cast<const void*>(e);
        auto [it, fresh] = itemOfMesh.emplace(key, items.size());
        if (fresh) {
            PartItem item;
            item.number = static_cast<int>(items.size()) + 1;
            // The assembly is looked up for the item's first instance only; later instances do not
            // change it.
            auto a = assemblyOf.find(serial);
            if (a != assemblyOf.end())
                item.assembly = AnsiToUtf8(a->second);
            items.push_back(std::move(item));
            names.emplace_back();
        }
        items[it->second].instances.push_back(serial);
        if (!e->name.empty())
            names[it->second].push_back(AnsiToUtf8(e->name));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].name = CommonName(names[i]);
        if (items[i].name.empty())
            items[i].name = "Part " + std::to_string(items[i].number);
    }
    return items;
}

std::string PartsCsv(const std::vector<PartItem>& items)
{
    std::string out = "Item,Name,Quantity,Assembly\r\n";
    for (const PartItem& item : items)
        out += std::to_string(item.number) + "," + Quoted(item.name) + "," + std::to_string(item.Quantity()) +
               "," + Quoted(item.assembly) + "\r\n";
    return out;
}

} // namespace ostrana
