// ostrana-samples gearbox OUT      writes the gearbox sample
// ostrana-samples grid N OUT       writes an assembly of N bodies (for trying large drawings)
// ostrana-samples gearbox-step OUT writes the gearbox as a STEP assembly of solids
#include "host/cad/GearboxStep.h"
#include "host/core/DrawingFile.h"
#include "host/core/SampleAssembly.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/personality.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::unique_ptr<ostrana::Drawing> d;
    const char* out = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "gearbox-step") == 0) {
        // The STEP writer orders colour styles by the shapes' addresses: run again with the
        // address layout fixed, so that the file comes out the same every time.
        const int persona = personality(0xffffffff);
        if (persona != -1 && !(persona & ADDR_NO_RANDOMIZE) && personality(persona | ADDR_NO_RANDOMIZE) != -1)
            execv("/proc/self/exe", argv);
        std::string error;
        if (!ostrana::cad::WriteGearboxStep(argv[2], &error)) {
            std::cerr << "ostrana-samples: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "gearbox") == 0) {
        d = ostrana::SampleAssembly::Gearbox();
        out = argv[2];
    } else if (argc == 4 && std::strcmp(argv[1], "grid") == 0 && std::atol(argv[2]) > 0) {
        d = ostrana::SampleAssembly::Grid(static_cast<size_t>(std::atol(argv[2])));
        out = argv[3];
    } else {
        std::cerr << "usage: ostrana-samples gearbox OUT | ostrana-samples grid N OUT | ostrana-samples "
                     "gearbox-step OUT\n";
        return 2;
    }
    std::string error;
    if (ostrana::DrawingFile::Save(out, *d, &error) != ostrana::SaveResult::Written) {
        std::cerr << "ostrana-samples: " << error << "\n";
        return 1;
    }
    return 0;
}
