// What the desktop host lets out: films (decoded again with FFmpeg), PNG sequences and pictures,
// the explode lines over the view during the module's run, and the files that a failed or
// cancelled export must not leave behind.
#include "AppTestSupport.h"

#include "host/app/AnimationRecorder.h"
#include "host/app/CommandLine.h"
#include "host/app/HeadlessOutput.h"
#include "host/app/ImageExport.h"
#include "host/app/ModuleDriver.h"
#include "host/app/PngSequence.h"
#include "host/app/VideoEncoder.h"
#include "host/core/ExplodeRoutes.h"
#include "support/FileSizeLimit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>

using namespace ostrana;
using apptest::AppTest;

namespace {

const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";
// Never opened in place: ModuleRunTest copies it into the test's own folder first, so no test can
// change the sample in the source tree.
const std::string ExplodedSample = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox-exploded.prt";

// What Decode() found. An empty error means that a decoder was opened, not that any frame came
// out, so the tests check error and frames together. Width and height are those of the last frame
// decoded.
struct Decoded {
    int frames = 0, width = 0, height = 0;
    std::string codec, error;
};

// Every video frame of the file, decoded.
Decoded Decode(const std::string& path)
{
    Decoded d;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg leaves the pointer null, so this early return has nothing to free.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open";
        return d;
    }
    const AVCodec* codec = nullptr;
    // Both calls report failure as a negative number, so one test of the sign covers unreadable
    // stream data as well as a file without video. On success codec points to the matching
    // decoder.
    int stream = avformat_find_stream_info(format, nullptr) < 0
                     ? -1
                     : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A null context stands for "no usable stream" and falls into the error branch below. The
    // clean-up at the end accepts it too, so both branches can share it.
    AVCodecContext* context = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!context || avcodec_parameters_to_context(context, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        d.error = "no video stream to decode";
    } else {
        d.codec = codec->name;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // One packet may give no frame, one or several, so this takes frames until the decoder
        // returns non-zero, which means either that it wants more input or that it is at its end.
        auto receive = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                ++d.frames;
                d.width = frame->width;
                d.height = frame->height;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0)
                receive();
            // Each packet read holds a reference to its data, which must be given back even when
            // the packet belongs to another stream or was refused by the decoder.
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input is over. Decoders hold frames back for
        // reordering, and without this flush the last ones would be missing from the count.
        avcodec_send_packet(context, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return d;
}

// Noise, which no encoder can make small: a full disk comes soon.
QImage Noise(QSize size, int n)
{
    // The frame number is the seed, so a frame's noise is the same in every run of the test but
    // differs from that of its neighbours, which keeps an encoder from predicting one frame from
    // the last. The OR below sets only the opaque alpha byte.
    std::mt19937 random(static_cast<unsigned>(n));
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random() | 0xFF000000u);
    return image;
}

// A picture that differs from frame to frame (an encoder may drop nothing, but may merge equals).
QImage Picture(QSize size, int n)
{
    // The frame number shifts each channel by a different step, modulo 256: the pixel at (0, 0) is
    // (0, 0, 0) in frame 0 and (13, 29, 3) in frame 1.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + n * 13) & 255, (y * 5 + n * 29) & 255, ((x ^ y) + n * 3) & 255));
    return image;
}

// The names, without their folder, of everything directly in it. Names that begin with a dot stay
// in the list, so that hidden temporary files show up in the comparisons.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '~') // the host's working files of embedded files
            names.push_back(entry.path().filename().string());
    // The directory is read in no particular order; the tests compare the result with lists
    // written in alphabetical order.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds nothing to AppTest but a suite name; the tests that need a module's run use ModuleRunTest
// below.
class OutputTest : public AppTest {};

TEST_F(OutputTest, FilmsDecodeToEveryFrameAtTheAskedSizeAndSequencesNumberTheirPictures)
{
    // The size asked for and the size encoded are kept apart because they may differ: 97 x 65 must
    // come out as 96 x 64, each odd side one pixel smaller, while a PNG sequence keeps the size as
    // asked.
    const struct {
        const char* file;
        QSize asked, encoded;
        const char* decoder; // empty: a PNG sequence
    } cases[] = {
        {"film.mp4", {96, 64}, {96, 64}, "h264"},
        {"film.webm", {80, 48}, {80, 48}, "vp9"},
        {"odd.mp4", {97, 65}, {96, 64}, "h264"}, // 4:2:0 wants even sides
        {"frame.png", {40, 30}, {40, 30}, ""},
    };
    const int frames = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        std::unique_ptr<FrameSink> sink = FrameSink::ForFile(File(c.file), &error);
        ASSERT_NE(sink, nullptr) << error;
        ASSERT_TRUE(sink->Open(c.asked, 25, &error)) << error;
        // Odd frames come in the asked size and even ones as 200 x 150, so the sink has to bring
        // pictures of changing size to the one size it was opened with.
        for (int n = 0; n < frames; ++n)
            ASSERT_TRUE(sink->Add(Picture(n % 2 ? c.asked : QSize(200, 150), n), &error)) << error;
        EXPECT_FALSE(std::filesystem::exists(File(c.file))) << "nothing under the name before the end";
        ASSERT_TRUE(sink->Finish(&error)) << error;
        if (*c.decoder) {
            const Decoded d = Decode(File(c.file));
            EXPECT_EQ(d.error, "");
            EXPECT_EQ(d.codec, c.decoder);
            EXPECT_EQ(d.frames, frames);
            EXPECT_EQ(QSize(d.width, d.height), c.encoded);
        } else {
            // The cast relies on ForFile() choosing a PngSequence for the .png extension, the one
            // case here with an empty decoder name.
            auto* sequence = static_cast<PngSequence*>(sink.get());
            // Pictures are numbered from 1, although the loop above counts from 0: 12 frames give
            // the numbers 1 to 12, and number 13 must not exist.
            for (int n = 1; n <= frames; ++n) {
                QImage picture(QString::fromStdString(sequence->FrameName(n)));
                EXPECT_EQ(picture.size(), c.encoded) << n;
            }
            EXPECT_FALSE(std::filesystem::exists(sequence->FrameName(frames + 1)));
            EXPECT_EQ(std::filesystem::path(sequence->FrameName(3)).filename(), "frame-0003.png");
        }
    }
    // Nothing else is left in the folder: no temporary file, no temporary folder.
    for (const std::string& name : FilesIn(Folder()))
        EXPECT_NE(name[0], '.') << name;
}

TEST_F(OutputTest, AFileThatCannotBeWrittenGivesItsNameAndReasonAndLeavesNothing)
{
    // Two files that must survive the test: plain.txt takes the place of a folder in one of the
    // bad paths, and kept.mp4 is the target of the film that is abandoned at the end.
    std::ofstream(File("plain.txt")) << "a file, not a folder";
    std::ofstream(File("kept.mp4")) << "an older film";
    const struct {
        std::string path, reason;
        bool opens; // the sink is made (the extension is known)
    } cases[] = {
        {File("film.avi"), "unknown extension", false},
        {File("film"), "unknown extension", false},
        {File("missing/film.mp4"), "No such file or directory", true},
        {File("plain.txt/film.webm"), "Not a directory", true},
        {File("missing/frame.png"), "No such file or directory", true},
    };
    // A bad path fails at one of two points: an unknown extension gives no sink at all, while a
    // bad folder shows only in Open(). Either way the same error string must hold the full path in
    // quotes and the reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        std::unique_ptr<FrameSink> sink = FrameSink::ForFile(c.path, &error);
        ASSERT_EQ(sink != nullptr, c.opens);
        if (sink) {
            EXPECT_FALSE(sink->Open({64, 48}, 30, &error));
        }
        EXPECT_NE(error.find("\"" + c.path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Abandoned half way (Cancel): the older film of that name is still the older film.
    std::string error;
    // Opened over a file that already exists and given one frame, so the sink has work of its own
    // to throw away without touching the older film.
    auto sink = FrameSink::ForFile(File("kept.mp4"), &error);
    ASSERT_TRUE(sink && sink->Open({64, 48}, 30, &error)) << error;
    ASSERT_TRUE(sink->Add(Picture({64, 48}, 1), &error)) << error;
    sink->Abandon();
    EXPECT_FALSE(sink->Finish(&error)) << "an abandoned film cannot be finished any more";
    std::ifstream kept(File("kept.mp4"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older film");
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"kept.mp4", "plain.txt"}));
}

using support::FileSizeLimit;

TEST_F(OutputTest, ADiskThatFillsDuringTheExportLeavesNoFile)
{
    // The folder must be empty again after each round, so leftovers of one format cannot be taken
    // for those of the next.
    for (const char* name : {"film.mp4", "film.webm", "frame.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        std::unique_ptr<FrameSink> sink = FrameSink::ForFile(File(name), &error);
        ASSERT_NE(sink, nullptr);
        bool failed = false;
        {
            // The limit object lives only in this block, so the checks below run after it is gone.
            FileSizeLimit limit(48 * 1024);
            // An encoder may hold data back, so the write that hits the limit can come in Open(),
            // Add() or Finish(). The first failure stops further calls and keeps its message. For
            // the PNG sequence one frame is enough: 320 x 240 pixels of three random bytes are
            // 230,400 bytes against the 49,152 allowed.
            failed = !sink->Open({320, 240}, 30, &error);
            for (int n = 0; n < 60 && !failed; ++n)
                failed = !sink->Add(Noise({320, 240}, n), &error);
            failed = failed || !sink->Finish(&error);
        }
        EXPECT_TRUE(failed) << "60 noisy frames do not fit in 48 KiB";
        // Compared without the extension, because a sequence writes numbered files: "frame" is
        // part of both frame.png and frame-0001.png, while "frame.png" is not part of the second.
        EXPECT_NE(error.find(File(name).substr(0, File(name).rfind('.'))), std::string::npos) << error;
        EXPECT_NE(error.find("too large"), std::string::npos) << error; // EFBIG: as full as it gets
        EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{}) << "neither the file nor its parts";
    }
}

TEST_F(OutputTest, AnExportedPictureHasTheAskedSizeAndShowsTheDrawing)
{
    std::string error;
    ASSERT_TRUE(Window(320, 240).OpenFile(Sample(), &error)) << error;
    Window().View().Rendered();
    const struct {
        const char* file;
        QSize size;
        bool transparent;
    } cases[] = {
        {"white.png", {300, 200}, false},
        {"clear.png", {1500, 1100}, true}, // larger than a tile of the renderer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(
            ExportImage(Window().GetHost(), Window().View(), File(c.file), {c.size, c.transparent}, &error))
            << error;
        QImage picture(QString::fromStdString(File(c.file)));
        ASSERT_EQ(picture.size(), c.size);
        EXPECT_EQ(picture.hasAlphaChannel(), c.transparent);
        // The corner serves as the sample of the background. In a transparent picture only its
        // alpha must be 0, as its colour does not matter; otherwise the whole pixel must be white.
        const QRgb corner = picture.pixel(0, 0);
        EXPECT_EQ(c.transparent ? qAlpha(corner) : corner, c.transparent ? 0u : qRgb(255, 255, 255));
        // The gearbox fills the middle: many pixels there are neither background nor alike.
        std::set<QRgb> colours;
        int drawn = 0;
        // Every fourth pixel of the middle half in both directions. For 300 x 200 that is x from
        // 75 to 223 and y from 50 to 146, 38 by 25 or 950 samples, of which more than 100 must
        // differ from the background. The count of colours tells a shaded drawing from a flat
        // patch.
        for (int y = c.size.height() / 4; y < 3 * c.size.height() / 4; y += 4)
            for (int x = c.size.width() / 4; x < 3 * c.size.width() / 4; x += 4) {
                const QRgb p = picture.pixel(x, y);
                colours.insert(p);
                drawn += p != corner;
            }
        EXPECT_GT(colours.size(), 20u);
        EXPECT_GT(drawn, 100);
    }
    // Each of these must be refused with its path and reason and must leave no file behind. The
    // width of 8193 is one pixel above the limit that the message has to name.
    const struct {
        std::string path;
        QSize size;
        const char* reason;
    } bad[] = {
        {File("picture.jpg"), {100, 100}, "unknown extension"},
        {File("missing/picture.png"), {100, 100}, "No such file or directory"},
        {File("huge.png"), {8193, 100}, "8192"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(ExportImage(Window().GetHost(), Window().View(), c.path, {c.size, false}, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"clear.png", "white.png"}));
}

// Starts each test with the module loaded, the exploded sample open and the module's command
// started, so that a click on Play begins a run. The run takes place inside that click: it returns
// only when the run is over, so the tests act on a run from handlers of FrameDrawn and check the
// results after the click.
class ModuleRunTest : public AppTest {
protected:
    void SetUp() override
    {
        // The copy is also why exploded.prt appears in the lists of files that these tests expect.
        std::filesystem::copy_file(ExplodedSample, File("exploded.prt"));
        std::string error;
        // A fatal failure in SetUp() makes the test framework skip the test's body, so the tests
        // can take the module, the drawing and the started command for granted.
        ASSERT_TRUE(Window(320, 240).LoadModule(ModulePath, &error)) << error;
        ASSERT_TRUE(Window().OpenFile(File("exploded.prt"), &error)) << error;
        Window().View().Rendered();
        ASSERT_EQ(Window().RunModuleCommand(), 0);
        Window().GetHost().SetDynamicStepLimit(400); // a run that never ends fails, not hangs
    }
    QPushButton* Button(int id)
    {
        QPushButton* b = ModuleButton(id, m_window.get());
        if (!b)
            ADD_FAILURE() << "no button " << id;
        return b;
    }
};

TEST_F(ModuleRunTest, TheViewDrawsTheExplodeLinesOfTheRunWhileTheDrawingSaysSo)
{
    Host& host = Window().GetHost();
    DrawingView& view = Window().View();
    ASSERT_TRUE(host.GetDrawing().ShowsExplodeLines()) << "the sample shows them";
    // Taken before the run. The handler switches the flag off at frame 20 and on again at frame
    // 40, so equal bytes at the end show that neither the run nor this detour left a trace.
    const std::string before = DrawingFile::ToBytes(host.GetDrawing());
    struct Seen {
        size_t overlay = 0, lines = 0;
        bool same = true;
    };
    std::map<int, Seen> seen; // frame -> what the view had
    int frame = 0;
    // The timetable of the run: frame 20 compares the lines and switches them off, 21 must show
    // none, 40 switches them on, 60 compares again and 61 stops. That leaves exactly three entries
    // in the map.
    QObject::connect(&view, &DrawingView::FrameDrawn, &view, [&] {
        ++frame;
        if (frame == 20 || frame == 60) {
            const auto& overlay = view.Rendered().OverlayPolylines();
            // The expected lines are worked out afresh from the host at this very frame, with the
            // threshold for the current camera, and then held against what the view has drawn.
            const auto lines = RunExplodeLines(host, ExplodeLineThreshold(host.GetDrawing().GetCamera()));
            // Equal counts come first: if they differ, the loop below does not start, and
            // overlay[i] is never read past its end.
            Seen s{overlay.size(), lines.size(), overlay.size() == lines.size()};
            for (size_t i = 0; s.same && i < lines.size(); ++i)
                s.same = overlay[i].points.size() == lines[i].points.size() && overlay[i].dashed;
            seen[frame] = s;
            if (frame == 20)
                host.GetDrawing().SetShowExplodeLines(false); // off for the next frames
        }
        if (frame == 40)
            host.GetDrawing().SetShowExplodeLines(true);
        // Only the overlay count matters here; the 0 and the true just fill the other fields and
        // are not checked.
        if (frame == 21)
            seen[21] = Seen{view.Rendered().OverlayPolylines().size(), 0, true};
        if (frame == 61)
            Button(control::Stop)->click();
    });
    Button(control::Play)->click();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GE(seen[20].lines, 15u) << "bolts, cover, shafts, gears, bearings and the upper housing";
    EXPECT_TRUE(seen[20].same);
    EXPECT_EQ(seen[20].overlay, seen[20].lines);
    EXPECT_EQ(seen[21].overlay, 0u) << "switched off";
    EXPECT_EQ(seen[60].overlay, seen[60].lines);
    EXPECT_TRUE(seen[60].same);
    EXPECT_EQ(DrawingFile::ToBytes(host.GetDrawing()), before) << "the run changed nothing in the drawing";

    // The menu item is the drawing's flag.
    QAction* item = Window().findChild<QAction*>("explodeLines");
    ASSERT_NE(item, nullptr);
    // The flag is on again since frame 40, so one trigger must turn it off.
    item->trigger();
    EXPECT_FALSE(host.GetDrawing().ShowsExplodeLines());
    EXPECT_TRUE(Window().IsModified()) << "saved with the drawing";
}

TEST_F(ModuleRunTest, AHeadlessRecordingIsTheWholeExplosionAtTheAskedSizeAndPace)
{
    std::string error;
    CommandLine cl;
    ASSERT_TRUE(CommandLine::Parse({"--record", File("run.mp4"), "--size", "96x72", "--fps", "25",
                                    "--seconds", "2", "--view", "Explosion-View-1"},
                                   cl, &error))
        << error;
    EXPECT_EQ(RecordHeadless(Window(), cl), 0);
    const Decoded d = Decode(File("run.mp4"));
    EXPECT_EQ(d.error, "");
    // At 25 frames a second, half a second is 12.5 frames, rounded up to 13. Two seconds are 50
    // steps, and with both 0 and 100 % shown 51 frames. The held second adds 25, which makes 89.
    EXPECT_EQ(d.frames, 13 + 51 + 25) << "half a second at rest, 0 to 100 % in two seconds, a second held";
    EXPECT_EQ(QSize(d.width, d.height), QSize(96, 72));
    EXPECT_FALSE(Window().GetHost().InDynamicLoop());
    EXPECT_FALSE(Window().IsModified()) << "the drawing is untouched (the camera aside)";
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"exploded.prt", "run.mp4"}));

    // A cancelled recording leaves no file, even after the run it waited for.
    AnimationRecorder recorder(Window().GetHost(), Window().View());
    // Armed before Play is clicked, as the recorder takes its pictures from the run that follows.
    ASSERT_TRUE(recorder.Arm({File("cancelled.webm"), {64, 48}, 30, 100}, &error)) << error;
    int finished = 0;
    // Cancelling must be reported exactly once, as not written and without a text, although the
    // run goes on after it.
    QObject::connect(&recorder, &AnimationRecorder::Finished, [&](bool written, const QString& text) {
        ++finished;
        EXPECT_FALSE(written);
        EXPECT_TRUE(text.isEmpty());
    });
    int frame = 0;
    QObject::connect(&Window().View(), &DrawingView::FrameDrawn, &recorder, [&] {
        // The run is stopped two frames after the cancel, so the recorder still sees frames arrive
        // that it must no longer record.
        if (++frame == 10)
            recorder.Cancel();
        if (frame == 12)
            Button(control::Stop)->click();
    });
    Button(control::Play)->click();
    // Lets anything still waiting in the event queue arrive before the signals are counted and the
    // folder is read.
    QApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"exploded.prt", "run.mp4"}));
}

using apptest::DialogAnswers;
using apptest::ExportAction;

TEST_F(ModuleRunTest, ThePictureAndTheFilmComeOutOfTheExportMenu)
{
    {
        // Must exist before the action is triggered, since the dialogs open and are answered
        // during trigger(); the count is read as soon as that returns.
        DialogAnswers answers(File("menu.png"), {200, 150});
        ExportAction(Window(), "&Image...")->trigger();
        EXPECT_EQ(answers.answered, 2) << "the file, then the size";
    }
    EXPECT_EQ(QImage(QString::fromStdString(File("menu.png"))).size(), QSize(200, 150));

    {
        DialogAnswers answers(File("menu.webm"), {64, 48, 20});
        ExportAction(Window(), "&Animation...")->trigger();
        EXPECT_EQ(answers.answered, 2) << "the file, then size and pace";
    }
    auto* progress = Window().findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr) << "the recording shows its progress";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(std::filesystem::exists(File("menu.webm"))) << "armed: waits for the run";
    int frame = 0;
    QObject::connect(&Window().View(), &DrawingView::FrameDrawn, &Window(), [&] {
        // The progress is one ahead of the frames drawn, because the picture at rest was taken
        // before the run's first frame: 1 + 30 = 31.
        if (++frame == 30) {
            EXPECT_EQ(progress->value(), 31) << "the rest and 30 frames";
        }
        // Later than the 100 frames expected in the film, so its length is shown not to depend on
        // when the run stops.
        if (frame == 105)
            Button(control::Stop)->click();
    });
    Button(control::Play)->click();
    QApplication::processEvents();
    const Decoded d = Decode(File("menu.webm"));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.frames, 100);
    EXPECT_EQ(QSize(d.width, d.height), QSize(64, 48));
}

TEST_F(ModuleRunTest, AFilmOfTheExplosionComesOutOfTheExportMenuAndSaysWhereItWrote)
{
    // The place of the file is told on standard output, so the capture has to surround the whole
    // export.
    testing::internal::CaptureStdout();
    {
        DialogAnswers answers(File("menu-film.webm"), {64, 48, 10});
        ExportAction(Window(), "&Film of the Explosion...")->trigger();
        EXPECT_GE(answers.answered, 2) << "the file, then size, pace and length";
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Wrote " + File("menu-film.webm")), std::string::npos) << said;
    const Decoded d = Decode(File("menu-film.webm"));
    EXPECT_EQ(d.error, "");
    // The same sum as for the headless recording, at 10 frames a second: 5 at rest, 4 x 10 + 1 =
    // 41 for the way out and 10 held, 56 in all.
    EXPECT_EQ(d.frames, 5 + 41 + 10) << "half a second at rest, four seconds out, a second held";
    EXPECT_EQ(QSize(d.width, d.height), QSize(64, 48));
    EXPECT_FALSE(Window().GetHost().InDynamicLoop());

    // During a run the film is refused with the reason, and nothing is asked.
    QObject::connect(&Window().View(), &DrawingView::FrameDrawn, &Window(), [&] {
        // Picks one moment in the middle of a run. No DialogAnswers is waiting here, so the
        // refusal has to come before any dialog opens.
        if (Window().GetHost().GetCounters().steps == 3) {
            testing::internal::CaptureStderr();
            ExportAction(Window(), "&Film of the Explosion...")->trigger();
            const std::string why = testing::internal::GetCapturedStderr();
            EXPECT_NE(why.find("stop the run"), std::string::npos) << why;
            Button(control::Stop)->click();
        }
    });
    Button(control::Play)->click();
    EXPECT_FALSE(std::filesystem::exists(File("menu-film-2.webm")));
}

TEST(OutputCommandLine, ExportsAndTheirOptions)
{
    // For a good line the fields are what the parser must fill in, and fps stays at the expected
    // default of 30 unless the case gives another. For a bad line only the message counts, and it
    // needs to be just a part of the error.
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string image, record, view, message;
        int fps = 30;
    } cases[] = {
        {{"a.prt", "--export-image", "a.png", "--view", "front"}, true, "a.png", "", "front", ""},
        {{"a.prt", "--record", "a.webm", "--fps", "12"}, true, "", "a.webm", "", "", 12},
        {{"--export-image"}, false, "", "", "", "--export-image needs a file name"},
        {{"--record", "a.mp4", "--fps", "0"}, false, "", "", "", "--fps needs"},
        {{"--record", "a.mp4", "--fps", "12x"}, false, "", "", "", "--fps needs"},
        {{"--view"}, false, "", "", "", "--view needs"},
        {{"--screenshot", "s.png", "--record", "a.mp4"}, false, "", "", "", "one at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandLine cl;
        std::string error;
        ASSERT_EQ(CommandLine::Parse(c.args, cl, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(cl.exportImage, c.image);
        EXPECT_EQ(cl.record, c.record);
        EXPECT_EQ(cl.view, c.view);
        EXPECT_EQ(cl.framesPerSecond, c.fps);
        EXPECT_TRUE(cl.Headless());
        // Checked in both directions: a recording switches the module's command on, and the export
        // of a picture must leave it off.
        EXPECT_EQ(cl.runCommand, !c.record.empty()) << "a recording needs the module's run";
    }
}

TEST(OutputCommandLine, ViewNamesTurnTheCameraToTheirSide)
{
    const struct {
        const char* name;
        Vec3 direction; // from the target to the eye
    } cases[] = {{"front", {0, -1, 0}}, {"back", {0, 1, 0}},    {"left", {-1, 0, 0}}, {"right", {1, 0, 0}},
                 {"top", {0, 0, 1}},    {"bottom", {0, 0, -1}}, {"iso", {1, -1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target lies away from the origin, so a turn about the origin instead of the target
        // would show. The eye starts 500 above it, 530 - 30 along z, and that distance must stay.
        Camera camera;
        camera.target = {10, 20, 30};
        camera.eye = {10, 20, 530};
        ASSERT_TRUE(TurnCamera(camera, c.name));
        const Vec3 towards = camera.eye - camera.target;
        EXPECT_NEAR(towards.Length(), 500, 1e-9) << "the distance stays";
        // The dot product of two unit vectors is 1 only when they point the same way. Both sides
        // are normalised because the iso direction has length √3.
        EXPECT_NEAR(towards.Normalised().Dot(c.direction.Normalised()), 1, 1e-12);
    }
    Camera camera;
    // An unknown name must be reported to the caller, not taken for some default view.
    EXPECT_FALSE(TurnCamera(camera, "sideways"));
}

} // namespace
