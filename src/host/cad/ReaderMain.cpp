// ostrana-cad-reader: reads one CAD or mesh file for the host, in a process of its own, within the
// limits it is given and unable to write any file. Its answer goes to descriptor 3 as frames (see
// ReaderChannel.h): progress, then the outcome ('R' and the import result, 'F' and the message).
//
//   ostrana-cad-reader import --deflection=REL:ANG --threads=N --keep-shapes=0|1 --memory-mib=N
//                             --cpu-seconds=N -- FILE
//   ostrana-cad-reader serve   (warms up, then takes those arguments from its standard input)
#include "host/cad/CadImport.h"
#include "host/cad/ImportWire.h"
#include "host/cad/ReaderChannel.h"
#include "host/cad/ReaderLimits.h"
#include "host/cad/ShapeText.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ostrana::cad;

#if defined(__SANITIZE_ADDRESS__)
// Sanitized, the reader still ends on a crash by its signal, as a plain build does, so that the host
// tells the user the same thing; leaks at such an end are not the reader's to report.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0";
}
#endif

namespace {

constexpr int Channel = 3;

int Usage()
{
    std::fprintf(stderr,
                 "usage: ostrana-cad-reader import --deflection=REL:ANG --threads=N --keep-shapes=0|1 "
                 "--memory-mib=N --cpu-seconds=N -- FILE\n"
                 "(the host starts it; its answer goes to descriptor 3)\n");
    return 2;
}

bool Value(const char* arg, const char* name, std::string& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    value = arg + n + 1;
    return true;
}

// One frame at a time on the channel, also when a worker thread ends the process.
std::mutex g_channel;
unsigned g_memoryMiB = 0;

void Send(FrameKind kind, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(g_channel);
    SendFrame(Channel, kind, payload);
}

[[noreturn]] void Finish(char outcome, const std::string& rest)
{
    Send(FrameKind::Done, std::string(1, outcome) + rest);
    // What was read is freed with the process, not piece by piece.
    std::_Exit(0);
}

} // namespace

// Kept shapes of a drawing, from standard input after the arguments: a count, then each as its
// inflated size, its stored length and bytes. Each is loaded as an export would; the answer 'R'
// lists those that cannot be, a line "INDEX<TAB>WHY" each.
int CheckShapes(int argc, char** argv)
{
    ReaderLimits limits;
    std::string v;
    for (int i = 2; i < argc; ++i) {
        if (Value(argv[i], "--memory-mib", v))
            limits.memoryMiB = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else if (Value(argv[i], "--cpu-seconds", v))
            limits.cpuSeconds = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    }
    ::close_range(Channel + 1, ~0u, 0);
    std::string why;
    if (!LimitThisProcess(limits, nullptr, &why))
        Finish('F', "the reader cannot limit itself (" + why + ")");
    auto readAll = [](void* p, size_t n) {
        for (size_t done = 0; done < n;) {
            const ssize_t r = ::read(0, static_cast<char*>(p) + done, n - done);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += static_cast<size_t>(r);
        }
        return true;
    };
    uint64_t count = 0;
    if (!readAll(&count, 8))
        Finish('F', "no shapes were sent");
    std::string failures;
    for (uint64_t i = 0; i < count; ++i) {
        ostrana::ExactShape shape;
        uint64_t length = 0;
        if (!readAll(&shape.textSize, 8) || !readAll(&length, 8) || length > (uint64_t{1} << 30))
            Finish('F', "the shapes sent are cut short");
        shape.zlib.resize(static_cast<size_t>(length));
        if (!readAll(shape.zlib.data(), shape.zlib.size()))
            Finish('F', "the shapes sent are cut short");
        if (LoadShape(shape, &why).IsNull())
            failures += std::to_string(i) + "\t" + why + "\n";
    }
    Finish('R', failures);
}

// The arguments a waiting reader is sent: a count, then each as its length and bytes. False at the
// end of its input (the host went without asking anything).
bool ReadArguments(std::vector<std::string>& args)
{
    auto readAll = [](void* p, size_t n) {
        for (size_t done = 0; done < n;) {
            const ssize_t r = ::read(0, static_cast<char*>(p) + done, n - done);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += static_cast<size_t>(r);
        }
        return true;
    };
    uint32_t count = 0;
    if (!readAll(&count, 4) || count > 64)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        if (!readAll(&n, 4) || n > (1u << 20))
            return false;
        std::string a(n, '\0');
        if (!readAll(a.data(), n))
            return false;
        args.push_back(std::move(a));
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 2 || ::fcntl(Channel, F_GETFD) < 0)
        return Usage();
    // Started ahead of need: the libraries and the readers' tables are made while the host waits
    // for the user, so that an import pays only for its own reading.
    std::vector<std::string> sent{argv[0]};
    std::vector<char*> asked;
    if (std::strcmp(argv[1], "serve") == 0) {
        WarmUpReaders();
        if (!ReadArguments(sent))
            return 0;
        for (std::string& a : sent)
            asked.push_back(a.data());
        argc = static_cast<int>(asked.size());
        argv = asked.data();
    }
    if (argc >= 2 && std::strcmp(argv[1], "shapes") == 0)
        return CheckShapes(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "import") != 0)
        return Usage();
    ImportOptions options;
    ReaderLimits limits;
    std::string path, v;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && i + 2 == argc) {
            path = argv[i + 1];
            break;
        }
        if (Value(argv[i], "--deflection", v))
            std::sscanf(v.c_str(), "%lf:%lf", &options.relativeDeflection, &options.angularDeflection);
        else if (Value(argv[i], "--threads", v))
            options.threads = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else if (Value(argv[i], "--keep-shapes", v))
            options.keepShapes = v == "1";
        else if (Value(argv[i], "--memory-mib", v))
            limits.memoryMiB = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else if (Value(argv[i], "--cpu-seconds", v))
            limits.cpuSeconds = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else
            return Usage();
    }
    if (path.empty())
        return Usage();
    // An exception that no one catches (one on a thread of Open CASCADE's) still gets an answer.
    g_memoryMiB = limits.memoryMiB;
    std::set_terminate([] {
        try {
            if (std::exception_ptr e = std::current_exception())
                std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            Finish('F', "not enough memory to read it (the reader may take " + std::to_string(g_memoryMiB) +
                            " MiB)");
        } catch (...) {
        }
        std::abort();
    });
    // Nothing of the host's but the answer channel stays open here.
    ::close_range(Channel + 1, ~0u, 0);
    std::string why;
    if (!LimitThisProcess(limits, nullptr, &why))
        Finish('F', "the reader cannot limit itself (" + why + ")");

    ImportedFile file;
    std::string error;
    const ReadResult r = ReadCadFileInProcess(
        path, options,
        [](double fraction, const char* stage) {
            Send(FrameKind::Progress, ProgressPayload(fraction, stage));
            return true;
        },
        file, &error);
    if (r == ReadResult::Read)
        Finish('R', EncodeImport(file));
    // The host names the file itself.
    const std::string prefix = "\"" + path + "\": ";
    if (error.rfind(prefix, 0) == 0)
        error.erase(0, prefix.size());
    if (error.find("not enough memory") != std::string::npos && limits.memoryMiB)
        error += " (the reader may take " + std::to_string(limits.memoryMiB) + " MiB)";
    Finish(r == ReadResult::Cancelled ? 'C' : 'F', error);
}
