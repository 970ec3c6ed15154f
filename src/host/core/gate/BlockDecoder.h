// Decodes each parameter block from the offsets in Blocks.h and serves the operation through the
// Host's typed API; what the module gets back is encoded here too. Knows nothing of the session
// beyond that API, and nothing of contexts: the Gate hands it the block inside its try.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrana {

class Gate;
class Host;

class BlockDecoder {
public:
    BlockDecoder(Host& host, Gate& gate) : m_host(host), m_gate(gate) {}

    // Every operation; unknown codes answer 0 and are kept in UnknownCodes.
    uint32_t Dispatch(uint32_t code, uint8_t* b);
    uint32_t OpDrawEntityTransformed(uint8_t* b);
    const std::vector<uint32_t>& UnknownCodes() const { return m_unknownCodes; }

private:
    uint32_t OpAddEntity(uint8_t* b);
    uint32_t OpPickEntity(uint8_t* b);
    uint32_t OpReplaceEntity(uint8_t* b);
    uint32_t OpEnumerateEntities(uint8_t* b);
    uint32_t OpDeleteEntity(uint8_t* b);
    uint32_t OpReadEntity(uint8_t* b);
    uint32_t OpSelectEntities(uint8_t* b);
    uint32_t OpSaveDrawingAs(uint8_t* b);
    uint32_t OpRunInteractive(uint8_t* b);
    uint32_t OpChooseColour(uint8_t* b);
    uint32_t OpSetEntityAppData(uint8_t* b);
    uint32_t OpGetEntityAppData(uint8_t* b);
    uint32_t OpHighlight(uint32_t code, uint8_t* b);
    uint32_t OpDynamic(uint32_t code, uint8_t* b);
    uint32_t OpViews(uint32_t code, uint8_t* b);
    uint32_t OpGeometry(uint32_t code, uint8_t* b);
    // 0x200, beyond the catalogue (gate/BodyTriangles.cpp).
    uint32_t OpBodyTriangles(uint8_t* b);

    Host& m_host;
    Gate& m_gate;
    std::vector<uint32_t> m_unknownCodes;
};

} // namespace ostrana
