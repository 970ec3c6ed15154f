// The command line's options of the explosion's exports (CommandLine holds one of these):
//   --export-gltf-animated OUT.glb  --export-web OUT.html  --export-svg OUT.svg  --export-pdf OUT.pdf
//   --export-bom OUT.csv  --sheet A4|A3|A2|Letter|Tabloid  --portrait | --landscape
//   --hidden-lines dashed|off  --shaded  --balloon-each
// Several exports may be asked at once; they all show the same run.
#pragma once

#include <string>
#include <vector>

namespace ostrana {

struct OutputOptions {
    std::string gltfAnimated, web, svg, pdf, bom;
    std::string sheet = "A3";
    bool portrait = false;
    bool dashedHiddenLines = false; // hidden edges left out unless asked for
    bool shaded = false;            // flat shading under the lines
    bool balloonEach = false;       // one balloon per instance instead of one with "×N"

    bool Any() const
    {
        return !gltfAnimated.empty() || !web.empty() || !svg.empty() || !pdf.empty() || !bom.empty();
    }
    std::vector<std::string*> Files() { return {&gltfAnimated, &web, &svg, &pdf, &bom}; }

    // args[i] is one of these options: takes it (and its value), 1; -1 with a message when its
    // value is wrong; 0 when args[i] is none of them.
    int Parse(const std::vector<std::string>& args, size_t& i, std::string* error);
};

} // namespace ostrana
