/*
 * Gathers the entities that failed on reading or in the transfer, climbs the model's graph from
 * each to the products it belongs to, and words a warning from their names. FindDamage starts the
 * climb: ProductsOf goes from an entity to representations and on to product definitions, where
 * NameProduct takes the name or moves up to the products using it. These walks share one budget,
 * so in a large file the names may be incomplete while the entity count is not. StepModelCount
 * stands apart and scans the raw text of a file.
 */
#include "host/cad/TransferChecks.h"

#include "host/cad/CadDocument.h"
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <Interface_InterfaceModel.hxx>

#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationshipWithTransformation.hxx>
#include <StepRepr_ShapeRepresentationRelationship.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <TCollection_HAsciiString.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <deque>
#include <fstream>
#include <set>

namespace ostrana::cad {

namespace {

std::string ProductName(const Handle(StepBasic_ProductDefinition) & def)
{
    // Each link from the definition to the name may be unset, so each is tested before the next is
    // followed; a gap gives an empty name.
    if (def.IsNull() || def->Formation().IsNull() || def->Formation()->OfProduct().IsNull() ||
        def->Formation()->OfProduct()->Name().IsNull())
        return {};
    return def->Formation()->OfProduct()->Name()->ToCString();
}

// The product's name; one named only by its kind ("SOLID") is the part of the products that use it.
void NameProduct(const Interface_Graph& graph, const Handle(StepBasic_ProductDefinition) & def,
                 std::set<std::string>& out, size_t& budget)
{
    // The budget also ends the recursion when products use each other in a circle, since no
    // visited set is kept here.
    if (def.IsNull() || budget == 0)
        return;
    --budget;
    const std::string name = ProductName(def);
    if (!GenericName(name)) {
        out.insert(name);
        return;
    }
    // An occurrence refers to both the assembly and the part used in it. Only those with def as
    // the part lead upwards; one with def as the assembly would lead back to def itself.
    for (Interface_EntityIterator up = graph.Sharings(def); up.More(); up.Next())
        if (auto use = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(up.Value());
            !use.IsNull() && use->RelatedProductDefinition() == def)
            NameProduct(graph, use->RelatingProductDefinition(), out, budget);
}

// The products a representation describes: through the shape definitions that name it, and
// through plain (not placing) relations to the representations that hold it as their content.
void ProductsOf(const Interface_Graph& graph, const Handle(Standard_Transient) & start,
                std::set<std::string>& out, size_t& budget)
{
    std::deque<Handle(Standard_Transient)> todo{start};
    std::set<const Standard_Transient*> seen{start.get()};
    auto visit = [&](const Handle(Standard_Transient) & e) {
        // An entity is marked and charged to the budget when it is queued, so relations that lead
        // back to it do not queue it again.
        if (budget > 0 && seen.insert(e.get()).second)
            --budget, todo.push_back(e);
    };
    while (!todo.empty()) {
        const Handle(Standard_Transient) e = todo.front();
        todo.pop_front();
        const bool representation = e->IsKind(STANDARD_TYPE(StepRepr_Representation));
        for (Interface_EntityIterator up = graph.Sharings(e); up.More(); up.Next()) {
            const Handle(Standard_Transient)& user = up.Value();
            // Until a representation is reached, every user is followed, for example from a face
            // through its shell and solid to the representation that lists it. From there on only
            // the two kinds of user below count.
            if (!representation) {
                visit(user);
                continue;
            }
            if (auto sdr = Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(user); !sdr.IsNull()) {
                Handle(StepRepr_PropertyDefinition) pd = sdr->Definition().PropertyDefinition();
                if (pd.IsNull())
                    continue;
                NameProduct(graph, pd->Definition().ProductDefinition(), out, budget);
            } else if (auto srr = Handle(StepRepr_ShapeRepresentationRelationship)::DownCast(user);
                       !srr.IsNull() &&
                       !user->IsKind(STANDARD_TYPE(StepRepr_RepresentationRelationshipWithTransformation))) {
                // Both ends are offered because either may be the representation just left, which
                // seen then drops. Relations with a transformation are passed over, as they lead
                // into the assembly where the part is placed and would name that too.
                visit(srr->Rep1());
                visit(srr->Rep2());
            }
        }
    }
}

} // namespace

TransferDamage FindDamage(const Handle(XSControl_WorkSession) & session)
{
    TransferDamage damage;
    if (session.IsNull() || session->Model().IsNull())
        return damage;
    const Handle(Interface_InterfaceModel)& model = session->Model();
    // Being a set, it counts an entity once even if it failed both on reading and in the transfer.
    std::set<Standard_Integer> damaged;
    for (Standard_Integer i = 1; i <= model->NbEntities(); ++i)
        if (model->IsErrorEntity(i))
            damaged.insert(i);
    if (Handle(XSControl_TransferReader) tr = session->TransferReader(); !tr.IsNull()) {
        if (Handle(Transfer_TransientProcess) tp = tr->TransientProcess(); !tp.IsNull()) {
            const Interface_CheckIterator checks = tp->CheckList(Standard_False);
            // Entity numbers in the model start at 1, so a check with a lower number points to no
            // entity and is not counted.
            for (checks.Start(); checks.More(); checks.Next())
                if (checks.Value()->HasFailed() && checks.Number() > 0)
                    damaged.insert(checks.Number());
        }
    }
    damage.entities = damaged.size();
    if (damaged.empty())
        return damage;
    const Interface_Graph& graph = session->Graph();
    std::set<std::string> names;
    size_t budget = 200000; // entities looked at in all: a badly damaged large file stays quick
    for (Standard_Integer i : damaged)
        if (budget > 0)
            ProductsOf(graph, model->Value(i), names, budget);
    for (const std::string& n : names)
        damage.products.push_back(n);
    std::sort(damage.products.begin(), damage.products.end());
    damage.products.erase(std::unique(damage.products.begin(), damage.products.end()), damage.products.end());
    return damage;
}

// Entities and products choose singular or plural separately: 1 entity with products A and B gives
// "1 entity of the file could not be read or turned into shapes, so these parts may lack faces: A,
// B."
std::string DamageWarning(const TransferDamage& damage, const std::string& unnamed)
{
    if (damage.entities == 0)
        return {};
    std::string s = std::to_string(damage.entities) + (damage.entities == 1 ? " entity" : " entities") +
                    " of the file could not be read or turned into shapes, so ";
    if (damage.products.empty())
        return s + "\"" + unnamed + "\" may lack faces or parts.";
    s += damage.products.size() == 1 ? "this part may lack faces: " : "these parts may lack faces: ";
    for (size_t i = 0; i < damage.products.size(); ++i)
        s += (i ? ", " : "") + damage.products[i];
    return s + ".";
}

// A section counts when its end marker is met after a start, so a start without an end or an end
// without a start adds nothing. A file that cannot be opened gives 0.
size_t StepModelCount(const std::string& path)
{
    static const std::string marker = "ISO-10303-21;";
    std::ifstream in(path, std::ios::binary);
    size_t models = 0;
    bool open = false; // a section has begun since the last end
    std::string carry, chunk(1 << 16, '\0');
    // The last read usually comes up short and fails, yet leaves bytes in the chunk; gcount lets
    // these through before the loop ends.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const std::string text = carry + chunk.substr(0, static_cast<size_t>(in.gcount()));
        // Markers that end in the carried tail were counted with the chunk before.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            if (at + marker.size() <= carry.size())
                continue;
            if (at >= 4 && text.compare(at - 4, 4, "END-") == 0) {
                models += open ? 1 : 0;
                open = false;
            } else {
                open = true;
            }
        }
        // The tail is 13 + 3 = 16 bytes, one less than "END-ISO-10303-21;". A marker cut by the
        // chunk's border therefore keeps its "END-" and is not mistaken for a start, while one
        // already complete ends within the tail and is skipped above.
        carry = text.substr(text.size() - std::min(text.size(), marker.size() + 3));
    }
    return models;
}

} // namespace ostrana::cad
