// A numbered PNG sequence: OUT.png becomes OUT-0001.png, OUT-0002.png, ... Frames are written into
// a temporary folder beside them and moved into place together only when the sequence is finished,
// which also retires the frames of an older, longer sequence of that name: all new or all old.
#pragma once

#include "host/app/FrameSink.h"
#include "host/core/AtomicFile.h"

#include <vector>

namespace ostrana {

class PngSequence : public FrameSink {
public:
    explicit PngSequence(std::string path);
    ~PngSequence() override;

    bool Open(QSize size, int framesPerSecond, std::string* error) override;
    bool Add(const QImage& frame, std::string* error) override;
    bool Finish(std::string* error) override;
    void Abandon() override;
    // The name of frame n (from 1).
    std::string FrameName(int n) const;

private:
    FileSet m_set; // the frames, put in place together
    bool m_open = false;
    QSize m_size;
};

} // namespace ostrana
