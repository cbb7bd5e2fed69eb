// Picking and decoding 12 pictures from a folder of 2,000 JPEGs of 12 megapixels, at the
// two sizes the cards ask for (3840 and 2048 pixels), per picture, with the peak memory of
// the pick. The folder is made once and kept in the temporary folder between runs: eight
// distinct photographs, hard-linked under 2,000 names, so listing, shuffling and opening
// cost what a real folder costs without filling the disk. A full-size decode of the same
// files is the yardstick both sizes are measured against.

#include "TessiroKorvel/sources/PictureFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int folderSize = 2000;
constexpr int distinct = 8;
constexpr int wanted = 12;
constexpr QSize photoSize { 4000, 3000 };

// A photograph-like picture: smooth light with fine grain, so the JPEG is as large and
// as slow to decode as a camera's.
QImage photograph(int seed)
{
    QImage image(photoSize, QImage::Format_RGB32);
    quint32 noise = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = int(noise & 31) - 16;
            const double wave = std::sin((x + seed * 300) / 420.0) * std::cos(y / 310.0);
            line[x] = qRgb(std::clamp(int(120 + 90 * wave) + grain, 0, 255),
                std::clamp(int(100 + 60 * std::sin(y / 200.0 + seed)) + grain, 0, 255),
                std::clamp(int(140 - 70 * wave) + grain, 0, 255));
        }
    }
    return image;
}

// The cached folder, made when it is missing or incomplete.
QString pictureFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("korvel-bench-12mp-jpegs"));
    const QString marker = QDir(folder).filePath(QStringLiteral(".complete"));
    if (QFile::exists(marker))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < distinct; ++i) {
        if (!photograph(i).save(
                QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPEG", 90))
            qFatal("cannot write the benchmark's pictures into %s", qPrintable(folder));
    }
    for (int i = distinct; i < folderSize; ++i) {
        const QByteArray from = QFile::encodeName(
            QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i % distinct, 4, 10, QLatin1Char('0'))));
        const QByteArray to
            = QFile::encodeName(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        if (::link(from.constData(), to.constData()) != 0)
            qFatal("cannot link the benchmark's pictures in %s", qPrintable(folder));
    }
    QFile(marker).open(QIODevice::WriteOnly);
    return folder;
}

double statusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0; // kB
    }
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One 12-megapixel file decoded whole, in milliseconds: the yardstick.
double fullDecodeMs(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("photo-0000.jpg"));
    double total = 0;
    constexpr int rounds = 4;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        QImageReader reader(file);
        reader.setAutoTransform(true);
        QImage whole = reader.read();
        benchmark::DoNotOptimize(whole);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return total / rounds;
}

void BM_PickTwelveFromTwoThousand(benchmark::State& state)
{
    const int largest = int(state.range(0));
    const QString folder = pictureFolder();
    DashSettings settings;
    settings.imageSource = ImageSourceKind::folder;
    settings.imageFolder = folder;
    const double yardstick = fullDecodeMs(folder);

    double seconds = 0;
    double peakRise = 0;
    double keptMB = 0;
    int pictures = 0;
    QSize size;
    for (auto _ : state) {
        const double before = statusMegabytes("VmRSS:");
        resetPeak();
        const auto start = Clock::now();
        std::optional<std::vector<QImage>> picked = PictureFolder::loadFolderPictures(settings, largest, wanted);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        peakRise = std::max(peakRise, statusMegabytes("VmHWM:") - before);
        if (!picked || int(picked->size()) != wanted) {
            state.SkipWithError("the folder gave fewer pictures than wanted");
            return;
        }
        pictures += int(picked->size());
        size = picked->front().size();
        keptMB = 0;
        for (const QImage& picture : *picked)
            keptMB += double(picture.sizeInBytes()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(picked);
    }
    const double perPictureMs = seconds / pictures * 1000;
    const double wholeBitmapMB = photoSize.width() * photoSize.height() * 4 / (1024.0 * 1024.0);
    state.counters["picture_w"] = size.width();
    state.counters["picture_h"] = size.height();
    state.counters["ms_per_picture"] = perPictureMs;
    state.counters["full_decode_ms"] = yardstick;
    state.counters["per_picture/full_decode"] = perPictureMs / yardstick;
    state.counters["peak_rise_MB"] = peakRise;
    state.counters["kept_MB"] = keptMB;
    // What decoding needed beyond the pictures handed back, against one whole 12-megapixel bitmap.
    state.counters["transient_MB"] = peakRise - keptMB;
    state.counters["transient/whole_bitmap"] = (peakRise - keptMB) / wholeBitmapMB;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("Korvel.debug=false"));
    benchmark::RegisterBenchmark("PickTwelveFromTwoThousand12MP", BM_PickTwelveFromTwoThousand)
        ->Arg(3840)
        ->Arg(2048)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
