// ostrana-drawing FILE [--dump NAME OUT]: prints a drawing; --dump writes one embedded file to OUT.
#include "host/core/CodePage.h"
#include "host/core/DrawingFile.h"
#include "host/tools/DrawingPrinter.h"

#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    // The count is tested first, so argv[2] is read only when it exists.
    if (argc != 2 && !(argc == 5 && std::strcmp(argv[2], "--dump") == 0)) {
        std::cerr << "usage: ostrana-drawing FILE [--dump NAME OUT]\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<ostrana::Drawing> d = ostrana::DrawingFile::Load(argv[1], &error);
    if (!d) {
        std::cerr << "ostrana-drawing: " << error << "\n";
        return 1;
    }
    if (argc == 2) {
        d->SetFileName(argv[1]);
        ostrana::DrawingPrinter::Print(*d, std::cout);
        return 0;
    }
    // The stored name is converted to UTF-8 before it is compared with the argument, byte for byte
    // and case included. The first match ends the run, so a later file of the same name is not
    // reached.
    for (auto& [serial, e] : d->Entities())
        if (e.type == ostrana::type::EmbeddedFile && ostrana::AnsiToUtf8(e.fileName) == argv[3]) {
            std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(e.content.data()),
                      static_cast<std::streamsize>(e.content.size()));
            // A failed open or write leaves the stream in error, and the flush brings out errors
            // of bytes still buffered, so this one test covers all three.
            if (!out.flush()) {
                std::cerr << "ostrana-drawing: cannot write \"" << argv[4] << "\"\n";
                return 1;
            }
            return 0;
        }
    std::cerr << "ostrana-drawing: no embedded file \"" << argv[3] << "\" in " << argv[1] << "\n";
    return 1;
}
