#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// The TV's side socket ("d2d"): a separate TCP or TLS connection on which a
// Frame sends thumbnails and receives uploads. One connection per call.
namespace vantrel::D2DSocket {

struct ReceivedFile
{
    QString name; // the TV's file id, ".", its file type
    QByteArray data;
    qint64 index = 0;
    qint64 total = 0;

    bool operator==(const ReceivedFile&) const = default;
};

// What the library accepts from a TV before allocating anything.
constexpr qint64 maxHeaderLength = 1024 * 1024;
constexpr qint64 maxFileLength = 64 * 1024 * 1024;
constexpr qint64 maxFiles = 10000;
constexpr qint64 maxNameLength = 1024; // a file's id and type, in bytes

// One file's header as the TV sends it before the file's bytes.
struct FileHeader
{
    qint64 fileLength = 0;
    std::optional<qint64> number; // "num"
    std::optional<qint64> total;
    QString name; // the TV's file id, ".", its file type
};

// Reads a header's JSON text; fails with FrameError::badResponse on anything a TV should not
// send (no JSON object, no whole fileLength, a file over `maxFileLength`, a name over
// `maxNameLength`).
FileHeader parseHeader(const QByteArray& text);

// Reads every file the TV sends; connecting and reading each have `timeout`
// ("d2d connect", "d2d files"). At most `maxFiles` files and 8 × `maxFileLength`
// bytes are held for one call, whatever the TV announces.
QCoro::Task<std::vector<ReceivedFile>> receiveFiles(
    QString host, qint64 port, bool tls, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock);

// Connects, sends the packet whole and closes, all within `timeout` ("d2d socket").
QCoro::Task<> send(QByteArray packet, QString host, qint64 port, bool tls, std::chrono::milliseconds timeout,
    std::shared_ptr<korvel::Clock> clock);

} // namespace vantrel::D2DSocket
