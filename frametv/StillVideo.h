#pragma once

#include "platform/CancelToken.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace vantrel {

// Turns still pictures into a short MP4: an H.264 track that shows each picture for a set time,
// centred on black, and a silent stereo AAC track of the same length, with the index at the
// front so that a player can start before the whole file has arrived. The writing runs on the
// thread pool; the caller owns the finished file.
namespace StillVideo {

struct Environment
{
    QString folder = QDir::tempPath();
    // Ends the writing at the next frame with korvel::Cancelled.
    korvel::CancelToken cancel;
};

// Frames each picture is shown for: the frame rate times the seconds, at least 1.
qint64 framesPerPicture(int frameRate, double seconds);
// Silent audio samples (at 44.1 kHz) that go with one frame; the fraction is dropped.
int samplesPerFrame(int frameRate);

// Writes "tessiro-<UUID>.mp4" into the folder and returns its file URL. Pictures that do not
// decode are skipped; when none does, fails with FrameError::badResponse("image"). Sizes must be
// even whole numbers from 16 to 8192, the frame rate 1 to 240, and the seconds positive
// (FrameError::unsupported otherwise). Any failure part way leaves no file behind.
QCoro::Task<QUrl> fromPictures(QList<QByteArray> pictures, int frameRate, double seconds, double width, double height,
    Environment environment = {});
QCoro::Task<QUrl> fromPicture(
    QByteArray picture, int frameRate, double seconds, double width, double height, Environment environment = {});

} // namespace StillVideo
} // namespace vantrel
