/*
 * Runs jobs in a separate reader process and turns whatever becomes of that process into a result
 * and a message. ReadCadFile and CheckKeptShapes each pack a job as arguments plus input bytes and
 * give it to RunReader, which takes the waiting reader or starts one, sends the job, gathers the
 * frames that come back, then kills and reaps it. A reader thus serves one job, and PrepareReader
 * starts its successor. The spare is the state that calls share, and its mutex guards taking and
 * filling it. The first byte of an answer is its outcome, which the two callers decode.
 */
#include "host/cad/ReaderProcess.h"

#include "host/cad/ImportWire.h"
#include "host/cad/ReaderChannel.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ostrana::cad {

namespace {

// A pipe whose ends are above the standard three and the child's answer channel, closed on exec.
bool MakePipe(int fds[2])
{
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // The ends are copied onto 0, 1 and 3 in the child, so an end already sitting on one of
        // those could be overwritten by an earlier copy. With raw ends 3 and 4, the 3 is
        // duplicated to the lowest free number from 4 up, here 5, and the old 3 is closed, while 4
        // stays as it is.
        fds[i] = raw[i] > 3 ? raw[i] : ::fcntl(raw[i], F_DUPFD_CLOEXEC, 4);
        if (fds[i] != raw[i])
            ::close(raw[i]);
    }
    return fds[0] >= 0 && fds[1] >= 0;
}

// Sole owner of one descriptor: copying is deleted, so no second object can close the same number
// after the system has handed it out again. -1 means none.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::string SignalName(int sig)
{
    // The C library gives the name without its prefix ("SEGV" for 11), and null for a number it
    // has no name for, which is then shown as "signal N".
    const char* name = ::sigabbrev_np(sig);
    return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

} // namespace

std::string ReaderProgram()
{
    // The link leads to the running program wherever the host was started from: /opt/x/bin/host
    // gives /opt/x/bin/ostrana-cad-reader. If it cannot be read, the current folder is used.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()) / "ostrana-cad-reader";
}

namespace {

// A reader process: its standard input (a socket, so that writing to one that has gone is an error
// rather than SIGPIPE) and its answer channel.
struct Child {
    // A plain record that copies freely and closes nothing by itself: whoever holds the last copy
    // must call Close and reap the pid. Close leaves the pid in place for that.
    pid_t pid = -1;
    int input = -1, answer = -1;
    void Close()
    {
        if (input >= 0)
            ::close(input);
        if (answer >= 0)
            ::close(answer);
        input = answer = -1;
    }
};

// Starts `ostrana-cad-reader serve`, which warms up and then waits for its arguments.
bool Spawn(Child& c, std::string* why)
{
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        if (why)
            *why = std::string("the reader cannot be started: ") + std::strerror(errno);
        return false;
    }
    if (!MakePipe(out)) {
        ::close(in[0]), ::close(in[1]);
        if (why)
            *why = std::string("the reader cannot be started: ") + std::strerror(errno);
        return false;
    }
    const std::string program = ReaderProgram();
    char serve[] = "serve";
    char* argv[] = {const_cast<char*>(program.c_str()), serve, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each copy made by dup2 loses the close-on-exec flag, so the child keeps just these, while
    // the originals, opened with the flag, vanish at exec. The host's ends vanish there too;
    // otherwise the child would hold its own input open and never see it end.
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1); // what Open CASCADE prints goes to standard error
    posix_spawn_file_actions_adddup2(&actions, out[1], 3);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[1]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[0]), ::close(out[0]);
        if (why)
            *why = "the reader \"" + program + "\" cannot be started: " + std::strerror(spawned);
        return false;
    }
    c = {pid, in[0], out[0]};
    return true;
}

// One reader started ahead of need; whoever ends the last read starts the next.
struct Spare {
    std::mutex mutex;
    Child child;
    ~Spare()
    {
        // Its input ends: it goes without reading anything.
        child.Close();
        // WNOHANG keeps the host's exit from waiting on a reader that is still warming up.
        if (child.pid > 0)
            ::waitpid(child.pid, nullptr, WNOHANG);
    }
};
Spare& TheSpare()
{
    static Spare spare;
    return spare;
}

// The waiting reader if it is still there, else a new one.
bool TakeReader(Child& c, std::string* why)
{
    {
        std::lock_guard<std::mutex> lock(TheSpare().mutex);
        // Emptying the slot under the same lock hands the reader to one caller only; two reads at
        // once get two processes.
        c = TheSpare().child;
        TheSpare().child = {};
    }
    // Zero means the child still runs. If it had ended, this call also reaps it, and a fresh one
    // is started below.
    if (c.pid > 0 && ::waitpid(c.pid, nullptr, WNOHANG) == 0)
        return true;
    c.Close();
    return Spawn(c, why);
}

// The layout that ReadArguments in the reader expects: a 4-byte count, then a 4-byte length and
// the bytes of each argument, in the machine's own byte order. {"shapes", "abc"} takes 4 + (4 + 6)
// + (4 + 3) = 21 bytes. The reader turns down more than 64 arguments.
std::string Request(const std::vector<std::string>& arguments)
{
    std::string r;
    auto put = [&](uint32_t n) { r.append(reinterpret_cast<const char*>(&n), 4); };
    put(static_cast<uint32_t>(arguments.size()));
    for (const std::string& a : arguments) {
        put(static_cast<uint32_t>(a.size()));
        r += a;
    }
    return r;
}

} // namespace

void PrepareReader()
{
    // The lock is held across the start, so two callers cannot both fill the slot. A failed start
    // is silent and leaves it empty; the next TakeReader tries again and reports why.
    std::lock_guard<std::mutex> lock(TheSpare().mutex);
    if (TheSpare().child.pid > 0)
        return;
    Child c;
    if (Spawn(c, nullptr))
        TheSpare().child = c;
}

ChildEnd RunReader(const ChildRun& run, const ProgressSink& progress, std::string& answer, std::string* why)
{
    auto fail = [&](const std::string& what) {
        if (why)
            *why = what;
        return ChildEnd::Failed;
    };
    answer.clear();
    Child child;
    std::string started;
    if (!TakeReader(child, &started))
        return fail(started);
    const pid_t pid = child.pid;
    Fd inWrite(child.input), outRead(child.answer);
    ::fcntl(inWrite.Get(), F_SETFL, O_NONBLOCK);
    // Arguments and job data travel as one stream: the reader takes exactly the argument bytes
    // first and leaves the rest for the job.
    const std::string input = Request(run.arguments) + run.input;

    const auto start = std::chrono::steady_clock::now();
    FrameReader frames;
    std::string damaged, stage = "Reading";
    double fraction = 0;
    size_t written = 0;
    bool answered = false, cancelled = false, overdue = false;
    std::vector<char> chunk(size_t{1} << 16);
    // Writing and reading take turns in one loop. Sending all the input first could lock both
    // sides up, with the child blocked on a full answer pipe while the host waits for it to read.
    while (outRead.Get() >= 0) {
        pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {inWrite.Get(), POLLOUT, 0}};
        const int ready = ::poll(fds, inWrite.Get() >= 0 ? 2 : 1, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && inWrite.Get() >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                ::send(inWrite.Get(), input.data() + written, input.size() - written, MSG_NOSIGNAL);
            if (n > 0)
                written += static_cast<size_t>(n);
            // A full socket (EAGAIN) is tried again on a later round. Any other send error only
            // ends the writing: the answer or the exit status will tell what happened to the
            // child.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                inWrite.Close();
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(outRead.Get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                outRead.Close();
                break;
            }
            frames.Feed(chunk.data(), static_cast<size_t>(n));
            FrameKind kind;
            std::string_view payload;
            // Every report reaches the sink before the answer is taken: Cancel is heard in order.
            while (!answered && !cancelled && frames.Next(kind, payload, &damaged)) {
                if (kind == FrameKind::Done) {
                    answer.assign(payload);
                    answered = true;
                } else if (double f; ParseProgress(payload, f, stage)) {
                    // The reported fraction never goes back, even if the child's reports do.
                    fraction = std::max(fraction, f);
                    cancelled = progress && !progress(fraction, stage.c_str());
                }
            }
            if (!damaged.empty() || answered || cancelled)
                break;
            continue;
        }
        // Reached when no output came this round. Repeating the last progress gives the sink its
        // chance to cancel while the child is silent.
        if (progress && !progress(fraction, stage.c_str())) {
            cancelled = true;
            break;
        }
        if (run.seconds && std::chrono::steady_clock::now() - start > std::chrono::seconds(run.seconds)) {
            overdue = true;
            break;
        }
    }
    // The child has nothing more to say once it answered: it need not tear down what it read.
    ::kill(pid, SIGKILL);
    outRead.Close();
    inWrite.Close();
    int status = 0;
    // Until this call the pid stays reserved, so the kill above cannot hit a stranger. A child
    // that had already ended keeps its own status, on which the messages below rest.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    PrepareReader(); // the next one warms up while this answer is used
    if (cancelled)
        return answer.clear(), ChildEnd::Cancelled;
    if (answered)
        return ChildEnd::Answered;
    if (overdue)
        return fail("it takes longer than the reader's limit of " + std::to_string(run.seconds) + " s");
    if (!damaged.empty())
        return fail(damaged);
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The kernel sends this signal when the soft processor limit that the reader set on itself
        // is used up.
        if (sig == SIGXCPU)
            return fail("it takes more processor time than the reader's limit");
        return fail("the reader stopped on " + SignalName(sig) +
                    " (the file is damaged, or reading it needs " + "more than the reader's " +
                    std::to_string(run.memoryMiB) + " MiB)");
    }
    return fail("the reader ended without an answer (exit status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

bool CheckKeptShapes(const std::vector<const ExactShape*>& shapes, unsigned seconds,
                     std::vector<std::string>& damaged, std::string* why)
{
    damaged.assign(shapes.size(), std::string());
    const ImportOptions budget;
    ChildRun run;
    // The processor limit lies above the wall-clock one, so a single busy thread meets the host's
    // clock first: with 30 seconds here, the reader sets 35.
    run.arguments = {"shapes", "--memory-mib=" + std::to_string(budget.memoryMiB),
                     "--cpu-seconds=" + std::to_string(seconds + 5)};
    run.seconds = seconds;
    run.memoryMiB = budget.memoryMiB;
    // Counts and sizes are 8 bytes here, as CheckShapes reads them, unlike the 4-byte ones of the
    // arguments.
    auto put = [&](uint64_t n) { run.input.append(reinterpret_cast<const char*>(&n), 8); };
    put(shapes.size());
    for (const ExactShape* s : shapes) {
        put(s->textSize);
        put(s->zlib.size());
        run.input.append(reinterpret_cast<const char*>(s->zlib.data()), s->zlib.size());
    }
    std::string answer;
    if (RunReader(run, {}, answer, why) != ChildEnd::Answered)
        return false;
    if (answer.empty() || answer[0] != 'R') {
        if (why)
            *why = answer.size() > 1 ? answer.substr(1) : "the reader's answer is damaged";
        return false;
    }
    // "INDEX<TAB>WHY" lines.
    for (size_t at = 1; at < answer.size();) {
        // Parsing starts after the outcome letter. For "R2<TAB>bad" and a newline, the number at 1
        // is 2, the tab is at 2 and the line ends at 6, so damaged[2] becomes "bad".
        const size_t tab = answer.find('\t', at), end = answer.find('\n', at);
        if (tab == std::string::npos || end == std::string::npos || tab > end)
            break;
        const size_t i = std::strtoull(answer.c_str() + at, nullptr, 10);
        if (i < damaged.size())
            damaged[i] = answer.substr(tab + 1, end - tab - 1);
        at = end + 1;
    }
    return true;
}

ReadResult ReadCadFile(const std::string& path, const ImportOptions& options, const ProgressSink& progress,
                       ImportedFile& out, std::string* error)
{
    out = ImportedFile{};
    auto fail = [&](const std::string& what) {
        // The reader strips this same prefix from its own messages, so the name appears once.
        if (error)
            *error = "\"" + path + "\": " + what;
        return ReadResult::Failed;
    };
    std::error_code ec;
    // A waiting reader keeps the working folder it was started in, which the host may have left
    // since; a relative path could lead it elsewhere.
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    // Processor time adds up over threads, so the budget is multiplied: 60 seconds on 8 threads
    // allow 480. The count is at least 1 because hardware_concurrency may return 0.
    const unsigned threads =
        options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    char deflection[64];
    // Seventeen significant digits bring a double back exactly when the reader parses it.
    std::snprintf(deflection, sizeof deflection, "%.17g:%.17g", options.relativeDeflection,
                  options.angularDeflection);
    ChildRun run;
    run.arguments = {"import",
                     "--deflection=" + std::string(deflection),
                     "--threads=" + std::to_string(options.threads),
                     "--keep-shapes=" + std::string(options.keepShapes ? "1" : "0"),
                     "--memory-mib=" + std::to_string(options.memoryMiB),
                     "--cpu-seconds=" + std::to_string(options.seconds * threads),
                     "--",
                     ec ? path : absolute};
    run.seconds = options.seconds;
    run.memoryMiB = options.memoryMiB;
    std::string answer, why;
    switch (RunReader(run, progress, answer, &why)) {
    case ChildEnd::Cancelled:
        return ReadResult::Cancelled;
    case ChildEnd::Failed:
        return fail(why);
    case ChildEnd::Answered:
        break;
    }
    // The answer: the outcome, the message for a failure, and the result for a read.
    if (answer.empty())
        return fail("the reader's answer is damaged");
    const char outcome = answer[0];
    if (outcome == 'F')
        return fail(answer.substr(1));
    if (outcome == 'C')
        return ReadResult::Cancelled;
    if (outcome != 'R' || !DecodeImport(std::string_view(answer).substr(1), out, &why))
        return fail("the reader's answer is damaged (" +
                    (why.empty() ? std::string("unknown outcome") : why) + ")");
    // The result is already complete, so the sink's reply is ignored here.
    if (progress)
        progress(1, "Done");
    return ReadResult::Read;
}

} // namespace ostrana::cad
