/*
 * Turns still pictures into an MP4 with H.264 video and silent AAC audio, showing each picture for
 * a set time. fromPictures checks the parameters, builds a Job and runs write on the thread pool.
 * write draws each decodable picture centred on black, converts it to YUV 4:2:0 and hands it to a
 * Writer, which encodes it for framesPerPicture frames alongside matching silence. The file is
 * written under a ".part" name, renamed only once complete, and removed on any failure.
 * Cancellation reaches the worker through an atomic flag checked before each picture and each
 * frame.
 */
#include "StillVideo.h"

#include "frametv/Compositor.h"
#include "frametv/FrameError.h"
#include "frametv/VantrelLog.h"
#include "platform/AsyncErrors.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vantrel::StillVideo {
namespace {

// Audio sample rate; with samplesPerFrame, 30 fps gives 1470 samples of silence per video frame.
constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr qint64 videoBitRate = 400000;
constexpr qint64 audioBitRate = 64000;
constexpr int minSide = 16;
constexpr int maxSide = 8192;
constexpr int maxFrameRate = 240;
// A day of video: far beyond any still picture's use, and safe from overflow.
constexpr double maxSecondsPerPicture = 86400;

struct FormatDeleter
{
    // The file is closed here only when finish has not already closed it, because avio_closep
    // leaves pb null after closing.
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecDeleter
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
struct ScalerDeleter
{
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

QString avText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// The writer's failure: logged with FFmpeg's reason, reported as the caller's short text.
[[noreturn]] void fail(const char* what, const char* step, int error = 0)
{
    if (error)
        qCWarning(lcVantrel) << "still video:" << step << "failed:" << avText(error);
    else
        qCWarning(lcVantrel) << "still video:" << step << "failed";
    throw FrameError::badResponse(QString::fromLatin1(what));
}

// Negative results are FFmpeg errors; zero and positive ones pass.
void check(int result, const char* step)
{
    if (result < 0)
        fail("writer", step, result);
}

// What the worker needs, copied into its task; the cancelled flag is shared with the caller's
// cancel registration.
struct Job
{
    QList<QByteArray> pictures;
    int frameRate = 0;
    qint64 framesPerPicture = 0;
    int width = 0;
    int height = 0;
    QString partPath;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// The picture centred on black at the video's size, as the encoder takes it.
Frame pictureFrame(const QImage& picture, int width, int height, SwsContext* scaler)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        fail("pixel buffer", "canvas");
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the picture inside the video and centres it: 4000×3000 into 1920×1080 gives scale
        // min(0.48, 0.36) = 0.36, a 1440×1080 picture drawn from x 240.
        const double scale = std::min(double(width) / picture.width(), double(height) / picture.height());
        const QSizeF drawn(picture.width() * scale, picture.height() * scale);
        painter.drawImage(
            QRectF(QPointF((width - drawn.width()) * 0.5, (height - drawn.height()) * 0.5), drawn), picture);
    }
    Frame frame(av_frame_alloc());
    if (!frame)
        fail("pixel buffer", "frame");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        fail("pixel buffer", "frame buffer");
    // RGB32 pixels sit in memory as B, G, R, A bytes on a little-endian machine, which is the BGRA
    // input the scaler was set up for.
    const uint8_t* source[4] = { canvas.constBits(), nullptr, nullptr, nullptr };
    const int sourceStride[4] = { int(canvas.bytesPerLine()), 0, 0, 0 };
    // sws_scale returns the rows it wrote; anything short of the full height is a failure.
    if (sws_scale(scaler, source, sourceStride, 0, height, frame->data, frame->linesize) != height)
        fail("pixel buffer", "colour conversion");
    return frame;
}

class Writer
{
public:
    // Keeps a reference to the job, which must outlive the writer; write holds both.
    explicit Writer(const Job& job)
        : m_job(job)
    {
    }

    // Creates the file and opens both encoders; called once the first picture has decoded, so
    // that a list with nothing usable creates no file.
    void open()
    {
        openFile();
        m_samplesPerFrame = samplesPerFrame(m_job.frameRate);
    }

    // Shows one picture for its frames, with the silence that goes with them.
    void addPicture(AVFrame* picture)
    {
        for (qint64 shown = 0; shown < m_job.framesPerPicture; ++shown) {
            if (m_job.cancelled->load())
                throw korvel::Cancelled();
            // The same picture frame is sent again each time with the next timestamp, in
            // 1/frameRate units.
            picture->pts = m_frames++;
            encode(m_video.get(), m_videoStream, picture);
            // After each video frame the audio is topped up to match, e.g. at 30 fps with
            // 1024-sample frames: after frame 1 one silence frame (1024 of 1470), after frame 2
            // one more (2048 of 2940).
            addSilence(m_frames * m_samplesPerFrame);
        }
    }

    // Flushes both encoders and completes the file.
    void finish()
    {
        // The audio is brought to the video's exact end: 75 frames at 30 fps need 110250 samples,
        // which is 107 full 1024-sample frames plus a rest of 682.
        addRest(m_frames * m_samplesPerFrame);
        // A null frame flushes each encoder so its held packets are written before the trailer.
        encode(m_video.get(), m_videoStream, nullptr);
        encode(m_audio.get(), m_audioStream, nullptr);
        check(av_write_trailer(m_format.get()), "trailer");
        // Closing here lets a failed close be reported; the deleter then sees pb null.
        check(avio_closep(&m_format->pb), "closing the file");
    }

private:
    void openFile()
    {
        // The "file:" prefix makes FFmpeg open the path as a local file, whatever characters it
        // holds.
        const QByteArray url = "file:" + QFile::encodeName(m_job.partPath);
        AVFormatContext* format = nullptr;
        check(avformat_alloc_output_context2(&format, nullptr, "mp4", url.constData()), "container");
        m_format.reset(format);

        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264)
            fail("writer", "finding libx264");
        m_video.reset(avcodec_alloc_context3(h264));
        if (!m_video)
            fail("writer", "video encoder");
        m_video->width = m_job.width;
        m_video->height = m_job.height;
        m_video->time_base = AVRational { 1, m_job.frameRate };
        m_video->framerate = AVRational { m_job.frameRate, 1 };
        m_video->pix_fmt = AV_PIX_FMT_YUV420P;
        m_video->bit_rate = videoBitRate;
        // One more than a picture's run of frames, capped to int: 75 frames per picture gives 76.
        m_video->gop_size = int(std::min<qint64>(m_job.framesPerPicture + 1, INT_MAX));
        // Without B-frames the encoder emits packets in display order.
        m_video->max_b_frames = 0;
        m_video->profile = FF_PROFILE_H264_HIGH;
        m_video->color_range = AVCOL_RANGE_MPEG;
        m_video->colorspace = AVCOL_SPC_BT709;
        m_video->color_primaries = AVCOL_PRI_BT709;
        m_video->color_trc = AVCOL_TRC_BT709;
        av_opt_set(m_video->priv_data, "profile", "high", 0);
        // Containers that flag global headers, as MP4 does, take codec headers in the stream
        // parameters rather than in the data.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(m_video.get(), h264, nullptr), "opening libx264");
        // Streams are added after the encoder opens, so the copied parameters include what opening
        // produced.
        m_videoStream = addStream(m_video.get());
        m_videoStream->avg_frame_rate = m_video->framerate;

        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            fail("writer", "finding the AAC encoder");
        m_audio.reset(avcodec_alloc_context3(aac));
        if (!m_audio)
            fail("writer", "audio encoder");
        m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_audio->sample_rate = sampleRate;
        av_channel_layout_default(&m_audio->ch_layout, channels);
        m_audio->bit_rate = audioBitRate;
        m_audio->time_base = AVRational { 1, sampleRate };
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(m_audio.get(), aac, nullptr), "opening the AAC encoder");
        m_audioStream = addStream(m_audio.get());

        m_silence.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_silence || !m_packet)
            fail("writer", "buffers");
        m_silence->format = m_audio->sample_fmt;
        m_silence->sample_rate = sampleRate;
        check(av_channel_layout_copy(&m_silence->ch_layout, &m_audio->ch_layout), "channel layout");
        // The encoder's frame size, or 1024 when it reports none; the buffer is sized once here,
        // and later sends use at most this many samples.
        m_silence->nb_samples = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
        check(av_frame_get_buffer(m_silence.get(), 0), "audio buffer");
        check(av_samples_set_silence(m_silence->data, 0, m_silence->nb_samples, channels, m_audio->sample_fmt),
            "silence");

        // The file is created only after both encoders opened, so an encoder failure leaves no
        // file behind.
        check(avio_open(&m_format->pb, url.constData(), AVIO_FLAG_WRITE), "creating the file");
        AVDictionary* options = nullptr;
        // The index goes in front of the media data.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int written = avformat_write_header(m_format.get(), &options);
        av_dict_free(&options);
        check(written, "header");
    }

    AVStream* addStream(AVCodecContext* codec)
    {
        AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
        if (!stream)
            fail("writer", "stream");
        check(avcodec_parameters_from_context(stream->codecpar, codec), "stream parameters");
        // The muxer may change this time base when writing the header; encode rescales every
        // packet to whatever it ends up as.
        stream->time_base = codec->time_base;
        return stream;
    }

    // Silence up to `until` samples, in whole encoder frames.
    void addSilence(qint64 until)
    {
        const int full = m_silence->nb_samples;
        // Only whole encoder frames go out here; the remainder waits for the next picture or for
        // addRest.
        while (until - m_audioSamples >= full) {
            m_silence->pts = m_audioSamples;
            encode(m_audio.get(), m_audioStream, m_silence.get());
            m_audioSamples += full;
        }
    }

    // The shorter rest at the end, which only the last audio frame may be.
    void addRest(qint64 until)
    {
        addSilence(until);
        const int rest = int(until - m_audioSamples);
        // Without support for a short last frame the remainder is left out, so the audio can end
        // slightly before the video.
        if (rest <= 0 || !(m_audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            return;
        m_silence->nb_samples = rest;
        m_silence->pts = m_audioSamples;
        encode(m_audio.get(), m_audioStream, m_silence.get());
        m_audioSamples += rest;
    }

    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
    {
        // A null frame starts the flush; the loop then drains every packet until the encoder asks
        // for input or is done.
        check(avcodec_send_frame(codec, frame), "encoding");
        for (;;) {
            const int received = avcodec_receive_packet(codec, m_packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "encoding");
            av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
            m_packet->stream_index = stream->index;
            // av_interleaved_write_frame takes the packet's data and leaves m_packet blank for the
            // next receive.
            check(av_interleaved_write_frame(m_format.get(), m_packet.get()), "writing");
        }
    }

    const Job& m_job;
    std::unique_ptr<AVFormatContext, FormatDeleter> m_format;
    std::unique_ptr<AVCodecContext, CodecDeleter> m_video;
    std::unique_ptr<AVCodecContext, CodecDeleter> m_audio;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    Frame m_silence;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    // Audio samples already encoded, which is also the next audio timestamp.
    qint64 m_audioSamples = 0;
    // Video frames encoded, which is also the next video timestamp.
    qint64 m_frames = 0;
    int m_samplesPerFrame = 0;
};

// Runs on the thread pool: decodes and converts one picture at a time, writes, then moves the
// finished file in place.
void write(const Job& job, const QString& path)
{
    // FFmpeg's own chatter (encoder settings, statistics) would fill the log at every video;
    // its failures still show, and ours are logged with the reason.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });

    // Same size in and out: the scaler only converts colour, since the picture is already drawn at
    // the video's size.
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(sws_getContext(job.width, job.height, AV_PIX_FMT_BGRA, job.width,
        job.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        fail("pixel buffer pool", "colour converter");
    // Full-range RGB to video-range BT.709, as the stream says.
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
        0, 0, 1 << 16, 1 << 16);

    std::optional<Writer> writer;
    try {
        for (const QByteArray& bytes : job.pictures) {
            if (job.cancelled->load())
                throw korvel::Cancelled();
            const QImage picture = Compositor::loadImage(bytes, job.width);
            // Pictures that do not decode are skipped; the video holds only the ones that do.
            if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
                continue;
            const Frame frame = pictureFrame(picture, job.width, job.height, scaler.get());
            if (!writer) {
                writer.emplace(job);
                writer->open();
            }
            writer->addPicture(frame.get());
        }
        // No picture decoded, so no file was created; the failure reads as a bad image.
        if (!writer)
            throw FrameError::badResponse(QStringLiteral("image"));
        writer->finish();
        writer.reset();
        if (!QFile::rename(job.partPath, path))
            fail("writer", "moving the file in place");
    } catch (...) {
        // The writer goes first so its file handle is released before the part file is removed.
        writer.reset();
        QFile::remove(job.partPath);
        throw;
    }
}

void checkParameters(int frameRate, double seconds, double width, double height)
{
    if (frameRate < 1 || frameRate > maxFrameRate)
        throw FrameError::unsupported(QStringLiteral("frame rate %1").arg(frameRate));
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > maxSecondsPerPicture)
        throw FrameError::unsupported(QStringLiteral("seconds per picture"));
    // A fractional side passes when its whole part is even and is truncated later: 1080.5 gives
    // 1080, while 17 and 15.9 fail.
    for (double side : { width, height }) {
        // H.264 in 4:2:0 needs even sides.
        if (!std::isfinite(side) || side < minSide || side >= maxSide + 1 || int(side) % 2 != 0)
            throw FrameError::unsupported(QStringLiteral("video size"));
    }
}

} // namespace

qint64 framesPerPicture(int frameRate, double seconds)
{
    // Truncated and at least 1: 30 fps for 2.5 s gives 75, and 0.01 s gives 0.3, raised to 1.
    const double product = std::trunc(double(frameRate) * seconds);
    return std::max<qint64>(1, std::isfinite(product) ? qint64(product) : 1);
}

int samplesPerFrame(int frameRate)
{
    // Truncated: 30 fps gives 1470 and 240 fps gives 183 rather than 183.75; a rate below 1 gives
    // zero.
    return frameRate > 0 ? sampleRate / frameRate : 0;
}

QCoro::Task<QUrl> fromPictures(
    QList<QByteArray> pictures, int frameRate, double seconds, double width, double height, Environment environment)
{
    checkParameters(frameRate, seconds, width, height);
    Job job;
    job.pictures = std::move(pictures);
    job.frameRate = frameRate;
    job.framesPerPicture = framesPerPicture(frameRate, seconds);
    job.width = int(width);
    job.height = int(height);
    job.cancelled = std::make_shared<std::atomic<bool>>(false);
    // The registration lives until the coroutine ends, so a cancel during the write sets the flag
    // the worker checks.
    auto registration = environment.cancel.onCancel([flag = job.cancelled] { flag->store(true); });
    const QString name = QStringLiteral("tessiro-%1.mp4").arg(korvel::Uuid::toText(korvel::Uuid::random()));
    const QString path = QDir(environment.folder).filePath(name);
    // The finished file is renamed to `path`; until then it lives at that path plus ".part".
    job.partPath = path + QStringLiteral(".part");

    // The worker hands back its failure: only a value crosses QFuture unharmed. The future is
    // named, not a temporary of the co_await, which GCC 12 destroys twice.
    QFuture<std::exception_ptr> written = QtConcurrent::run([job, path]() -> std::exception_ptr {
        try {
            write(job, path);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    // A non-null pointer carries the worker's exception back to this thread, where it is rethrown.
    const std::exception_ptr failure = co_await written;
    if (failure)
        std::rethrow_exception(failure);
    co_return QUrl::fromLocalFile(path);
}

QCoro::Task<QUrl> fromPicture(
    QByteArray picture, int frameRate, double seconds, double width, double height, Environment environment)
{
    // A single picture is a one-item list.
    return fromPictures({ std::move(picture) }, frameRate, seconds, width, height, std::move(environment));
}

} // namespace vantrel::StillVideo
