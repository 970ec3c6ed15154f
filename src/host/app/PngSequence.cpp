#include "host/app/PngSequence.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrana {

PngSequence::PngSequence(std::string path) : FrameSink(std::move(path)) {}

PngSequence::~PngSequence()
{
    Abandon();
}

std::string PngSequence::FrameName(int n) const
{
    QFileInfo info(QString::fromLocal8Bit(m_path.c_str()));
    char number[16];
    std::snprintf(number, sizeof number, "-%04d.png", n);
    return (info.absolutePath() + "/" + info.completeBaseName()).toLocal8Bit().toStdString() + number;
}

bool PngSequence::Open(QSize size, int, std::string* error)
{
    Abandon();
    std::string reason;
    m_folder = TemporaryBeside(m_path, true, &reason);
    if (m_folder.empty()) {
        if (error)
            *error = CannotWrite(m_path, reason);
        return false;
    }
    m_size = size;
    return true;
}

bool PngSequence::Add(const QImage& frame, std::string* error)
{
    if (m_folder.empty())
        return false;
    const QImage picture = frame.size() == m_size
                               ? frame
                               : frame.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::string name = m_folder + "/" +
                             QFileInfo(QString::fromLocal8Bit(FrameName(m_frames + 1).c_str()))
                                 .fileName()
                                 .toLocal8Bit()
                                 .toStdString();
    std::string reason;
    if (!WritePng(picture, name, &reason)) {
        std::remove(name.c_str());
        Abandon();
        if (error)
            *error = CannotWrite(FrameName(m_frames + 1), reason);
        return false;
    }
    m_written.push_back(name);
    ++m_frames;
    return true;
}

bool PngSequence::Finish(std::string* error)
{
    if (m_folder.empty())
        return false;
    for (size_t i = 0; i < m_written.size(); ++i) {
        const std::string target = FrameName(static_cast<int>(i) + 1);
        if (std::rename(m_written[i].c_str(), target.c_str()) != 0) {
            const std::string reason = std::strerror(errno);
            // The pictures moved so far go again: a sequence is there whole or not at all.
            for (size_t k = 0; k < i; ++k)
                std::remove(FrameName(static_cast<int>(k) + 1).c_str());
            Abandon();
            if (error)
                *error = CannotWrite(target, reason);
            return false;
        }
    }
    m_written.clear();
    QDir().rmdir(QString::fromLocal8Bit(m_folder.c_str()));
    m_folder.clear();
    return true;
}

void PngSequence::Abandon()
{
    for (const std::string& name : m_written)
        std::remove(name.c_str());
    m_written.clear();
    if (!m_folder.empty())
        QDir(QString::fromLocal8Bit(m_folder.c_str())).removeRecursively();
    m_folder.clear();
}

} // namespace ostrana
