// A numbered PNG sequence: OUT.png becomes OUT-0001.png, OUT-0002.png, ... Frames are written into
// a temporary folder beside them and moved into place only when the sequence is finished.
#pragma once

#include "host/app/FrameSink.h"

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
    std::string m_folder; // temporary, beside the pictures
    QSize m_size;
    std::vector<std::string> m_written; // names in the temporary folder
};

} // namespace ostrana
