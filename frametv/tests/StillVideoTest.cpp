/*
 * Tests StillVideo, which turns encoded pictures into a local MP4 that holds each picture for a
 * set time beside silent audio, by reading the written file back independently. probe opens the
 * file with libavformat, decodes its video with libavcodec and converts chosen frames to QImage
 * through libswscale. boxes walks the top-level MP4 boxes to check their order. Every test writes
 * into the fixture's QTemporaryDir and checks what is left there, so refused, cancelled and
 * out-of-space writes are shown to leave no file. Tmpfs mounts a tiny file system over that folder
 * where a private mount namespace allows it.
 */
#include "frametv/StillVideo.h"

#include "frametv/FrameError.h"
#include "platform/AsyncErrors.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sys/mount.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

using namespace vantrel;
using korvel::testing::runTask;
using korvel::testing::runTaskExpectingError;
using namespace std::chrono_literals;

namespace {

// JPG is saved at quality 95 so colours stay within near()'s tolerance; other formats use Qt's
// default quality (-1).
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArrayLiteral("JPG") ? 95 : -1);
    return bytes;
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each pixel gets random RGB with full alpha from a seeded generator, so one seed always gives the
// same picture, and such pictures barely compress.
QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// What libavformat and libavcodec read back from a written file: an independent reading of the
// container and of the decoded pictures.
struct Probe
{
    std::string container;
    int streams = 0;

    AVCodecID videoCodec = AV_CODEC_ID_NONE;
    int profile = 0;
    int width = 0;
    int height = 0;
    AVRational frameRate {};
    // Video packets counted while reading; probe checks this equals the number of frames decoded.
    int videoFrames = 0;
    double lastFrameAt = -1; // seconds
    std::map<int, QImage> pictures; // decoded frames asked for, by number

    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    // Stream duration converted from its time base to seconds.
    double audioSeconds = 0;
};

// These deleters let unique_ptr release libav objects with the matching free call, each of which
// takes a pointer to the pointer.
struct InputDeleter
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct DecoderDeleter
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Converts a decoded frame of any pixel format into a same-sized QImage; Format_RGB32 holds BGRA
// bytes on little-endian machines. Returns a null image if swscale cannot set up the conversion.
QImage toImage(const AVFrame* frame)
{
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
        frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    // Reads the source as BT.709 in limited range and writes full range. Brightness is 0, and
    // contrast and saturation are 1 << 16, which is 1.0 in swscale's 16.16 fixed point.
    sws_setColorspaceDetails(
        scaler, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // Packed output has one plane, so only the first pointer and stride are used.
    uint8_t* target[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int stride[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, stride);
    sws_freeContext(scaler);
    return image;
}

// wanted holds frame numbers in decoder output order, and only those frames are converted into
// pictures. An open failure is reported as a test failure and returns a Probe left at its
// defaults.
Probe probe(const QString& path, const std::set<int>& wanted = {})
{
    Probe result;
    AVFormatContext* opened = nullptr;
    // The file: prefix makes libavformat read the path as a local file.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (avformat_open_input(&opened, url.constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open " << path.toStdString();
        return result;
    }
    std::unique_ptr<AVFormatContext, InputDeleter> input(opened);
    EXPECT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
    result.container = input->iformat->name;
    result.streams = int(input->nb_streams);

    int videoIndex = -1;
    std::unique_ptr<AVCodecContext, DecoderDeleter> decoder;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = int(i);
            result.videoCodec = parameters->codec_id;
            result.profile = parameters->profile;
            result.width = parameters->width;
            result.height = parameters->height;
            result.frameRate = stream->avg_frame_rate;
            const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
            if (codec) {
                decoder.reset(avcodec_alloc_context3(codec));
                avcodec_parameters_to_context(decoder.get(), parameters);
                EXPECT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
            }
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            result.audioCodec = parameters->codec_id;
            result.sampleRate = parameters->sample_rate;
            result.channels = parameters->ch_layout.nb_channels;
            result.audioSeconds = double(stream->duration) * av_q2d(stream->time_base);
        }
    }
    // With no video stream or no decoder, only the stream facts are returned and no packets are
    // read.
    if (videoIndex < 0 || !decoder)
        return result;

    const AVStream* video = input->streams[videoIndex];
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    int decoded = 0;
    // Pulls every frame the decoder has ready, numbering them in output order.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (wanted.count(decoded))
                result.pictures[decoded] = toImage(frame.get());
            ++decoded;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) {
            ++result.videoFrames;
            // Packets come in decode order, which can differ from presentation order, so the
            // greatest timestamp is kept rather than the last one.
            result.lastFrameAt = std::max(result.lastFrameAt, double(packet->pts) * av_q2d(video->time_base));
            avcodec_send_packet(decoder.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder so the frames it still buffers are drained too; without it
    // the last frames would be missed and the count check would fail.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    EXPECT_EQ(decoded, result.videoFrames);
    return result;
}

// The top-level boxes of an MP4 file, in file order.
std::vector<std::string> boxes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::string> names;
    qint64 at = 0;
    // Each box starts with a big-endian 32-bit size and a four-character type. A size of 1 means a
    // 64-bit size follows the type. A size below 8, including 0, stops the walk, and at most 32
    // names are read. For example, a box of size 32 at offset 0 moves the walk to 32.
    while (at + 8 <= file.size() && names.size() < 32) {
        file.seek(at);
        const QByteArray head = file.read(16);
        quint64 size = qFromBigEndian<quint32>(head.constData());
        if (size == 1 && head.size() == 16)
            size = qFromBigEndian<quint64>(head.constData() + 8);
        names.emplace_back(head.constData() + 4, 4);
        if (size < 8)
            break;
        at += qint64(size);
    }
    return names;
}

// Lossy encoding and colour conversion shift colours, so each channel may differ by up to 40.
bool near(QRgb actual, QColor expected, int tolerance = 40)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance
        && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

std::string describe(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)).toStdString();
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot still
// counts.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
}

class StillVideoTest : public ::testing::Test
{
protected:
    // Points StillVideo at this test's temporary folder; the other Environment fields keep their
    // defaults.
    StillVideo::Environment environment() const
    {
        StillVideo::Environment environment;
        environment.folder = folder.path();
        return environment;
    }

    QTemporaryDir folder;
};

TEST_F(StillVideoTest, ShowsEachPictureForItsTimeBesideSilence)
{
    // The second entry cannot be decoded and is skipped. The green picture is 640x360 and is
    // scaled to the 320x180 video.
    const QList<QByteArray> pictures { encoded(filled(320, 180, Qt::red), "PNG"), QByteArray("not a picture"),
        encoded(filled(640, 360, Qt::green), "JPG"), encoded(filled(320, 180, Qt::blue), "PNG") };
    const QUrl url = runTask(StillVideo::fromPictures(pictures, 30, 2, 320, 180, environment()), 60s);

    ASSERT_TRUE(url.isLocalFile());
    const QFileInfo file(url.toLocalFile());
    EXPECT_EQ(file.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(file.fileName().startsWith(QLatin1String("tessiro-")));
    EXPECT_TRUE(file.fileName().endsWith(QLatin1String(".mp4")));
    // Only the finished file is left, with nothing temporary beside it.
    EXPECT_EQ(entries(folder.path()), QStringList { file.fileName() });

    // The index comes before the media, so a player can start at once.
    const std::vector<std::string> order = boxes(file.filePath());
    const auto moov = std::find(order.begin(), order.end(), "moov");
    const auto mdat = std::find(order.begin(), order.end(), "mdat");
    ASSERT_NE(moov, order.end());
    ASSERT_NE(mdat, order.end());
    EXPECT_LT(moov, mdat);

    // Three decodable pictures of two seconds each at 30 fps: 180 frames, the last at 179/30 s.
    const Probe video = probe(file.filePath(), { 0, 59, 60, 119, 120, 179 });
    EXPECT_NE(video.container.find("mp4"), std::string::npos);
    EXPECT_EQ(video.streams, 2);
    EXPECT_EQ(video.videoCodec, AV_CODEC_ID_H264);
    EXPECT_EQ(video.profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    // frameRate is a ratio, so 30 fps is checked as num equal to 30 times den.
    EXPECT_EQ(video.frameRate.num, 30 * video.frameRate.den);
    EXPECT_EQ(video.videoFrames, 180);
    EXPECT_NEAR(video.lastFrameAt, 179.0 / 30, 1e-6);
    EXPECT_EQ(video.audioCodec, AV_CODEC_ID_AAC);
    EXPECT_EQ(video.sampleRate, 44100);
    EXPECT_EQ(video.channels, 2);
    // 180 frames of 1,470 samples: the length of the video.
    EXPECT_NEAR(video.audioSeconds, 6.0, 0.03);

    // The first and last frame of each picture's two-second run: frames 0 to 59 are red, 60 to 119
    // green and 120 to 179 blue.
    const std::map<int, QColor> shown { { 0, Qt::red }, { 59, Qt::red }, { 60, Qt::green }, { 119, Qt::green },
        { 120, Qt::blue }, { 179, Qt::blue } };
    for (const auto& [number, colour] : shown) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(video.pictures.count(number));
        const QImage& picture = video.pictures.at(number);
        // The centre and two points near opposite corners, showing that the picture fills the
        // whole frame.
        for (const QPoint point : { QPoint(160, 90), QPoint(4, 4), QPoint(315, 175) })
            EXPECT_TRUE(near(picture.pixel(point), colour)) << describe(picture.pixel(point));
    }

    // The same pictures again give a file of their own.
    const QUrl again = runTask(StillVideo::fromPicture(pictures[0], 30, 0.01, 320, 180, environment()), 60s);
    // Even at 0.01 s the picture gets one frame, and the new file is written beside the first
    // rather than over it.
    EXPECT_NE(again, url);
    EXPECT_EQ(entries(folder.path()).size(), 2);
}

TEST_F(StillVideoTest, FitsEachPictureOnBlack)
{
    // A picture smaller than the video, upright in a landscape video, and a wide one: each
    // fills one side and is centred between black bars on the other. Under two frames' worth
    // of seconds shows each picture once.
    const QList<QByteArray> pictures { encoded(filled(90, 160, Qt::white), "PNG"),
        encoded(filled(800, 200, Qt::white), "PNG") };
    const QUrl url = runTask(StillVideo::fromPictures(pictures, 30, 0.05, 320, 180, environment()), 60s);
    const Probe video = probe(url.toLocalFile(), { 0, 1 });
    // 0.05 s at 30 fps is 1.5 frames, which becomes one frame per picture.
    ASSERT_EQ(video.videoFrames, 2);
    // One 30 fps frame carries 1,470 samples at 44,100 Hz, so two frames give about 0.067 s of
    // silence.
    EXPECT_NEAR(video.audioSeconds, 2 * 1470 / 44100.0, 0.03);

    struct Row
    {
        int frame;
        QPoint point;
        QColor colour;
    };
    // Upright: 101 pixels wide and the full height, from x = 109 to 210. Wide: the full width
    // and 80 pixels high, from y = 50 to 130.
    for (const Row& row :
        { Row { 0, { 160, 90 }, Qt::white }, Row { 0, { 160, 2 }, Qt::white }, Row { 0, { 160, 177 }, Qt::white },
            Row { 0, { 100, 90 }, Qt::black }, Row { 0, { 220, 90 }, Qt::black }, Row { 0, { 4, 4 }, Qt::black },
            Row { 1, { 160, 90 }, Qt::white }, Row { 1, { 2, 90 }, Qt::white }, Row { 1, { 317, 90 }, Qt::white },
            Row { 1, { 160, 42 }, Qt::black }, Row { 1, { 160, 138 }, Qt::black } }) {
        // The upright picture is scaled by 180/160 = 1.125 to 101.25 pixels wide, kept as 101 and
        // centred at (320 - 101) / 2 ≈ 109. The wide one is scaled by 320/800 = 0.4 to 80 pixels
        // high and centred at (180 - 80) / 2 = 50. Black is checked a few pixels outside each
        // edge.
        SCOPED_TRACE(testing::Message() << "frame " << row.frame << " at " << row.point.x() << "," << row.point.y());
        ASSERT_TRUE(video.pictures.count(row.frame));
        const QRgb pixel = video.pictures.at(row.frame).pixel(row.point);
        EXPECT_TRUE(near(pixel, row.colour)) << describe(pixel);
    }
}

TEST_F(StillVideoTest, CountsFramesAndSilence)
{
    struct Row
    {
        int frameRate;
        double seconds;
        qint64 frames;
    };
    for (const Row& row : { Row { 30, 2.5, 75 }, Row { 30, 2, 60 }, Row { 30, 0.01, 1 }, Row { 30, 1.9 / 30, 1 },
             Row { 24, 1, 24 }, Row { 25, 0.999, 24 } }) {
        SCOPED_TRACE(testing::Message() << row.frameRate << " fps, " << row.seconds << " s");
        // The frame count is rate times seconds rounded down, but never below one. 2.5 s at 30 fps
        // gives 75, 0.01 s gives 0.3 and still 1, and 0.999 s at 25 fps gives 24.975, so 24.
        EXPECT_EQ(StillVideo::framesPerPicture(row.frameRate, row.seconds), row.frames);
    }
    // 44,100 Hz shared out over the frames; 24 fps drops half a sample a frame.
    EXPECT_EQ(StillVideo::samplesPerFrame(30), 1470);
    EXPECT_EQ(StillVideo::samplesPerFrame(25), 1764);
    EXPECT_EQ(StillVideo::samplesPerFrame(24), 1837);
}

TEST_F(StillVideoTest, RefusesWhatItCannotWriteAndLeavesNoFile)
{
    const QByteArray picture = encoded(filled(64, 36, Qt::red), "PNG");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* name;
        QList<QByteArray> pictures;
        int frameRate;
        double seconds;
        double width;
        double height;
        FrameError expected;
    };
    // An empty list and a list where nothing decodes both fail as a bad image response.
    const FrameError noImage = FrameError::badResponse(QStringLiteral("image"));
    // Width and height are passed as doubles, so not-a-number, huge and negative sizes reach the
    // check along with an odd width. Seconds must be finite and above zero.
    const Row rows[] = {
        { "no pictures", {}, 30, 2, 320, 180, noImage },
        { "nothing decodable", { QByteArray(), QByteArray("GIF89a"), picture.left(40) }, 30, 2, 320, 180, noImage },
        { "no frame rate", { picture }, 0, 2, 320, 180, FrameError::unsupported(QStringLiteral("frame rate 0")) },
        { "negative frame rate", { picture }, -30, 2, 320, 180,
            FrameError::unsupported(QStringLiteral("frame rate -30")) },
        { "no time", { picture }, 30, 0, 320, 180, FrameError::unsupported(QStringLiteral("seconds per picture")) },
        { "time not a number", { picture }, 30, nan, 320, 180,
            FrameError::unsupported(QStringLiteral("seconds per picture")) },
        { "endless time", { picture }, 30, inf, 320, 180,
            FrameError::unsupported(QStringLiteral("seconds per picture")) },
        { "odd width", { picture }, 30, 2, 321, 180, FrameError::unsupported(QStringLiteral("video size")) },
        { "width not a number", { picture }, 30, 2, nan, 180, FrameError::unsupported(QStringLiteral("video size")) },
        { "huge height", { picture }, 30, 2, 320, 1e12, FrameError::unsupported(QStringLiteral("video size")) },
        { "negative height", { picture }, 30, 2, 320, -180, FrameError::unsupported(QStringLiteral("video size")) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FrameError error = runTaskExpectingError<FrameError>(
            StillVideo::fromPictures(row.pictures, row.frameRate, row.seconds, row.width, row.height, environment()),
            60s);
        EXPECT_EQ(error, row.expected) << error.description().toStdString();
        // Checked after each row: a refused request leaves no file at all, partial or temporary.
        EXPECT_TRUE(entries(folder.path()).isEmpty()) << entries(folder.path()).join(' ').toStdString();
    }
}

TEST_F(StillVideoTest, CancelledWritingLeavesNoFile)
{
    // A day per picture: writing ends only by being cancelled.
    StillVideo::Environment stoppable = environment();
    const QList<QByteArray> pictures { encoded(filled(64, 36, Qt::red), "PNG") };
    // stoppable is kept in a variable so its cancel token can be triggered after the task has
    // started.
    auto outcome = korvel::testing::watch(StillVideo::fromPictures(pictures, 30, 86400, 64, 36, stoppable));
    // Cancelled once the file is being written.
    ASSERT_TRUE(korvel::testing::runUntil([&] { return !entries(folder.path()).isEmpty(); }, 60s));
    stoppable.cancel.cancel();
    ASSERT_TRUE(korvel::testing::runUntil([&] { return outcome->done; }, 60s));
    ASSERT_TRUE(outcome->error);
    // Cancellation comes out as korvel::Cancelled rather than as a FrameError.
    EXPECT_THROW(std::rethrow_exception(outcome->error), korvel::Cancelled);
    EXPECT_TRUE(entries(folder.path()).isEmpty()) << entries(folder.path()).join(' ').toStdString();
}

// A tmpfs over the test's folder while it lives, where the test runs in a mount namespace of
// its own (so the mount is private to it and vanishes with it).
class Tmpfs
{
public:
    // The variable KORVEL_PRIVATE_MOUNTS set to 1 is taken as the sign of a private mount
    // namespace; without it nothing is mounted. The mount is nosuid and nodev, and options carries
    // the size. m_whyNot stays empty only when the mount succeeds.
    Tmpfs(const QString& folder, const char* options)
        : m_folder(QFile::encodeName(folder))
    {
        if (qgetenv("KORVEL_PRIVATE_MOUNTS") != "1")
            m_whyNot = "no private mount namespace could be made here (unshare refused)";
        else if (::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
            m_whyNot = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
    // MNT_DETACH unmounts lazily, so the mount goes even if the folder is still held open; only a
    // mount this object made is undone.
    ~Tmpfs()
    {
        if (mounted())
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    // Not copyable, so the unmount happens only once.
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }

private:
    QByteArray m_folder;
    std::string m_whyNot;
};

TEST_F(StillVideoTest, AFullDiskLeavesNoPartialFile)
{
    // Mounted before anything is written so the whole file lands on the 64 KiB tmpfs, and it stays
    // mounted until the test ends, after the folder is checked.
    const Tmpfs disk(folder.path(), "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << "No small file system here: " << disk.whyNot()
                     << ". CancelledWritingLeavesNoFile covers the same clean-up.";
    // Noise does not compress: a few frames of it fill the disk half way through the file.
    QList<QByteArray> pictures;
    // Twelve pictures at 0.05 s each give one frame apiece, twelve frames in all.
    for (quint32 seed = 1; seed <= 12; ++seed)
        pictures.append(encoded(noise(320, 180, seed), "PNG"));
    const FrameError error
        = runTaskExpectingError<FrameError>(StillVideo::fromPictures(pictures, 30, 0.05, 320, 180, environment()), 60s);
    // Running out of space is reported as a bad writer response, and the partial file must be
    // gone.
    EXPECT_EQ(error, FrameError::badResponse(QStringLiteral("writer")));
    EXPECT_TRUE(entries(folder.path()).isEmpty()) << entries(folder.path()).join(' ').toStdString();
}

} // namespace
