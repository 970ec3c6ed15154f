// Films of the explosion. The module's run is walked through every percentage first (its own
// states, with whatever its engine does: paths, levels one after another); the film is then made
// from those states, so its pace is its own: holds at the start and the end, the travel over a
// number of seconds with a slow start and end, an optional way back to 0 %, an optional slow turn
// about the up axis. The camera frames every body of every state (the union of the drawn extents
// over the run) with a margin, so nothing leaves the picture at any frame.
#pragma once

#include "host/app/PictureLook.h"
#include "host/core/DrawnState.h"
#include "host/core/Views.h"

#include <QSize>
#include <functional>
#include <string>
#include <vector>

namespace ostrana {

class Host;
class HostWindow;

struct FilmOptions {
    std::string path; // .mp4, .webm or .png (a numbered sequence)
    QSize size{1280, 720};
    int framesPerSecond = 30;
    double seconds = 4;      // the travel from 0 % to the end state
    double holdStart = 0.5;  // seconds at rest first
    double holdEnd = 1.0;    // seconds at the end state
    bool ease = true;        // slow in and out
    bool assemble = false;   // then back to 0 % over the same time, and the start's hold again
    double orbitDegrees = 0; // a turn about the up axis over the whole film
    int endPercent = 100;
    PictureLook look;
};

// The explosion's states, one per percentage 0 to endPercent, as the module drew them.
struct RunTrack {
    std::vector<DrawnState> states;
    // The state at a fractional percentage: placements in between two drawn ones.
    DrawnState At(double percent) const;
};

struct FilmFrame {
    double percent;
    Camera camera;
};

// The frames' percentages and cameras. `points` bound what is drawn over the whole run.
std::vector<FilmFrame> PlanFilm(const FilmOptions& options, const Camera& base,
                                const std::vector<Vec3>& points);

// Walks the module's run (its dialog must be open) and keeps its states. False with a message.
bool TrackRun(HostWindow& window, int endPercent, RunTrack& track, std::string* error);
// Every drawn point of every state (bodies by the corners of their extents).
std::vector<Vec3> TrackPoints(const HostWindow& window, const RunTrack& track);
// The explode lines of a frame: each moved body's route through the states up to the percentage.
std::vector<OverlayPolyline> TrackLines(const Host& host, const RunTrack& track, double percent,
                                        const Camera& camera);

// The whole film: the track, the plan, every frame rendered and written. progress (frames done,
// frames in all) returns false to cancel (no file then, error empty). False with a message.
bool MakeFilm(HostWindow& window, const FilmOptions& options, const std::function<bool(int, int)>& progress,
              std::string* error);

} // namespace ostrana
