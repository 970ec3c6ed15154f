/*
 * Scales frames to the opened size and writes them as numbered PNG files through a file set, which
 * holds them back until the commit. Open must succeed before Add or Finish does anything; a failed
 * write abandons the whole sequence, so later frames are refused until it is opened again.
 */
#include "host/app/PngSequence.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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
    // Four digits are a minimum: frame 12 gives -0012.png and frame 10000 gives -10000.png, which
    // the pattern in Finish also accepts.
    std::snprintf(number, sizeof number, "-%04d.png", n);
    return (info.absolutePath() + "/" + info.completeBaseName()).toLocal8Bit().toStdString() + number;
}

bool PngSequence::Open(QSize size, int, std::string* error)
{
    Abandon();
    if (!m_set.Begin(m_path, error))
        return false;
    m_open = true;
    m_size = size;
    return true;
}

bool PngSequence::Add(const QImage& frame, std::string* error)
{
    if (!m_open)
        return false;
    const QImage picture = frame.size() == m_size
                               ? frame
                               : frame.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::string target = FrameName(m_frames + 1);
    std::string reason;
    // Only the name after the last slash goes to the scratch folder; an error names the final
    // path.
    if (!WritePng(picture, m_set.Scratch(target.substr(target.rfind('/') + 1)), &reason)) {
        Abandon();
        if (error)
            *error = CannotWrite(target, reason);
        return false;
    }
    ++m_frames;
    return true;
}

bool PngSequence::Finish(std::string* error)
{
    if (!m_open)
        return false;
    // Frames of an older sequence beyond this one's last go with it.
    const QFileInfo info(QString::fromLocal8Bit(m_path.c_str()));
    // The base name is escaped so that a dot in it matches only a dot.
    const QRegularExpression frame(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.completeBaseName()) + QStringLiteral("-(\\d{4,})\\.png")));
    for (const QString& name : QDir(QString::fromLocal8Bit(m_set.Folder().c_str())).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = frame.match(name);
        // Compared as numbers: after 120 new frames, 0121 and up are retired, while 0120 is left
        // to the commit.
        if (m.hasMatch() && m.captured(1).toLongLong() > m_frames)
            m_set.Retire(name.toLocal8Bit().toStdString());
    }
    const bool committed = m_set.Commit(error);
    m_open = false;
    return committed;
}

void PngSequence::Abandon()
{
    m_set.Abandon();
    m_open = false;
}

} // namespace ostrana
