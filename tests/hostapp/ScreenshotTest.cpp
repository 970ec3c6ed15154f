// The headless run of the real executable: load, render one frame, write a PNG, quit.
#include "AppTestSupport.h"

#include "host/core/DrawingFile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using apptest::AppTest;

namespace {

// What one run of the host left: exitCode stays -1 unless the process ended by itself, so a crash
// cannot match any of the codes the tests expect (0 to 3).
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// Runs the host to its end and blocks meanwhile. The child gets a copy of this process's
// environment as it is at the call, so a variable a test sets beforehand, such as TMPDIR, reaches
// it; only the Qt platform is forced, so that no display is needed.
Outcome RunHost(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(OSTRANA_HOST_EXE, arguments);
    // A host still running after a minute is killed; the second wait lets QProcess note the end,
    // which then counts as a crash and gives -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

class ScreenshotTest : public AppTest {};

} // namespace

TEST_F(ScreenshotTest, WritesAPictureOfTheDrawing)
{
    QString shot = QString::fromStdString(File("shot.png"));
    Outcome r =
        RunHost({QString::fromStdString(Sample()), "--no-module", "--screenshot", shot, "--size", "480x360"});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 480);
    EXPECT_GE(image.height(), 360);
    // Not blank: many pixels differ from the background of their row (the left edge of the view).
    int differing = 0, y0 = image.height() / 4;
    for (int y = y0; y < image.height() - 4; y += 2)
        for (int x = 0; x < image.width(); x += 2)
            differing += image.pixelColor(x, y) != image.pixelColor(2, y);
    // At least about one sample in twenty must differ. For a picture of 480 by 360, y0 is 90 and
    // the bound is 240 * 135 / 20 = 1620.
    EXPECT_GT(differing, (image.width() / 2) * ((image.height() - y0) / 2) / 20);
}

TEST_F(ScreenshotTest, FailuresEndWithAMessageAndNoPicture)
{
    std::ofstream(File("bad.prt")) << "{ not json";
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const QString shot = QString::fromStdString(File("none.png"));
    // Code 2 stands for a drawing that cannot be loaded, 1 for a bad command line, 3 for a module
    // that is not there. An empty message asks for nothing beyond the "ostrana-host: " prefix, as
    // every string contains the empty one.
    const Case cases[] = {
        {{QString::fromStdString(File("bad.prt")), "--no-module", "--screenshot", shot}, 2, ""},
        {{QString::fromStdString(File("missing.prt")), "--no-module", "--screenshot", shot}, 2, ""},
        {{"--size", "12", "--screenshot", shot}, 1, "--size"},
        {{"--frobnicate"}, 1, "--frobnicate"},
        {{QString::fromStdString(Sample()), "--module", QString::fromStdString(File("nothing.so")),
          "--run-command", "--screenshot", shot},
         3,
         "nothing.so"},
    };
    for (const Case& c : cases) {
        Outcome r = RunHost(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << "\n"
                                          << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains("ostrana-host: ")) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(c.message)) << r.errors.toStdString();
        EXPECT_FALSE(QFile::exists(shot)) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(ScreenshotTest, AModulesMessageInAHeadlessRunIsAnsweredOnStandardError)
{
    // The exploded gearbox with its explode data damaged at the start: the module says so in a
    // message box, which nobody would answer in a headless run.
    std::string error;
    auto drawing =
        ostrana::DrawingFile::Load(std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox-exploded.prt", &error);
    ASSERT_TRUE(drawing) << error;
    bool damaged = false;
    // The loop sees the entities as const, so it only gathers handles; the contents are changed
    // afterwards through Find().
    std::vector<uint32_t> files;
    for (const auto& [serial, e] : drawing->Entities())
        if (e.type == ostrana::type::EmbeddedFile && e.content.size() > 32)
            files.push_back(e.handle);
    for (uint32_t h : files) {
        ostrana::Entity* e = drawing->Find(h);
        // The size stays the same and only the first 21 bytes are zeroed; the filter above (more
        // than 32 bytes) keeps this within the content.
        std::fill(e->content.begin(), e->content.begin() + 21, uint8_t{0});
        damaged = true;
    }
    // Without an embedded file to damage, the run below would prove nothing.
    ASSERT_TRUE(damaged);
    ASSERT_EQ(ostrana::DrawingFile::Save(File("damaged.prt"), *drawing, &error), ostrana::SaveResult::Written)
        << error;
    const QString shot = QString::fromStdString(File("shot.png"));
    // No --no-module here, unlike the other runs that load a drawing: the module itself has to
    // raise the message.
    Outcome r = RunHost({QString::fromStdString(File("damaged.prt")), "--run-command", "--screenshot", shot});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("Splinta: ")) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("[answered OK]")) << r.errors.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

TEST_F(ScreenshotTest, AtStartWhatEndedHostsLeftBehindGoes)
{
    // Working folders of a host that has ended (a child reaped at once) and of one still running.
    const pid_t gone = ::fork();
    // _exit skips the exit handlers and buffer flushing that the child copied from the test
    // process.
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child keeps its process number as a zombie and could still
    // pass for a running host.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string temp = File("tmp");
    const std::string stale = temp + "/ostrana-host-" + std::to_string(gone) + "-abcdef";
    // The parent of the test process serves as the host still running.
    const std::string live = temp + "/ostrana-host-" + std::to_string(::getppid()) + "-abcdef";
    std::filesystem::create_directories(stale);
    std::filesystem::create_directories(live);
    // With a file inside, the stale folder goes only if its contents are removed too.
    std::ofstream(stale + "/1a2b3c.tmp") << "a working file";
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string restore = before ? before : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const QString shot = QString::fromStdString(File("shot.png"));
    Outcome r = RunHost({QString::fromStdString(Sample()), "--no-module", "--screenshot", shot});
    // Put back before the checks; a variable that was absent is unset again rather than left
    // empty.
    before ? ::setenv("TMPDIR", restore.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
}
