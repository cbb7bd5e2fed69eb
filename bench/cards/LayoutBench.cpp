// Card drawing against JPEG encoding of the same picture, measured in one run:
// laying out and painting a representative card at 3840 × 2160 should cost no more
// than twice encoding it, and an opaque blur of radius 36 points over a full card
// picture should stay under 60 ms on one core.

#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/testing/SampleCard.h"

#include "imaging/JpegEncoder.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <map>
#include <string>

using namespace korvel::layout;
using namespace korvel::testing;

namespace {

const QImage& cardPhoto()
{
    static const QImage img = samplePhoto(4032, 3024, true);
    return img;
}

// Six event rows over a full-size camera picture, with the paper grain.
View card()
{
    return sampleCard({ cardPhoto(), 6, true });
}

const QImage& cardBitmap()
{
    static const QImage img = render(card(), QSizeF(1920, 1080), 2.0);
    return img;
}

void BM_PaintCard(benchmark::State& state)
{
    for (auto _ : state) {
        QImage img = render(card(), QSizeF(1920, 1080), 2.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PaintCard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_EncodeCardJpeg(benchmark::State& state)
{
    const QImage& img = cardBitmap();
    for (auto _ : state) {
        QByteArray jpeg = korvel::encodeJPEG(img, 0.92);
        benchmark::DoNotOptimize(jpeg.constData());
    }
}
BENCHMARK(BM_EncodeCardJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_OpaqueBlur36(benchmark::State& state)
{
    // The frosted panel's copy of the picture: the whole card, blurred by 36 points at scale 2.
    const View blurred = Image(cardBitmap()).resizable().frame(1920, 1080).blur(36, true);
    for (auto _ : state) {
        QImage img = render(blurred, QSizeF(1920, 1080), 2.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_OpaqueBlur36)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Prints the usual table, then the ratios from the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double paint = m_ms["BM_PaintCard/min_time:2.000/real_time"];
        const double jpeg = m_ms["BM_EncodeCardJpeg/min_time:2.000/real_time"];
        const double blur = m_ms["BM_OpaqueBlur36/min_time:2.000/real_time"];
        if (paint > 0 && jpeg > 0)
            std::printf("Paint / JPEG encode at 3840 x 2160: %.2f (target at most 2.00)\n", paint / jpeg);
        if (blur > 0 && jpeg > 0)
            std::printf("Opaque blur 36 pt / JPEG encode: %.2f; blur %.1f ms on one core (target under 60 ms)\n",
                blur / jpeg, blur);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char** argv)
{
    // One core, so Qt's helper threads cannot make the figures look better than a busy machine's.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof(one), &one);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
