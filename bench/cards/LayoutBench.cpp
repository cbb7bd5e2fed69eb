// Card drawing against JPEG encoding of the same picture, measured in one run:
// laying out and painting a representative card at 3840 × 2160 should cost no more
// than twice encoding it, and an opaque blur of radius 36 points over a full card
// picture should stay under 60 ms on one core.

#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Specks.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include "frametv/Compositor.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <map>
#include <string>

using namespace korvel::layout;

namespace {

QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor("#3b6e8f"));
    g.setColorAt(0.6, QColor("#d9a55b"));
    g.setColorAt(1, QColor("#5b3a29"));
    p.fillRect(img.rect(), g);
    // Texture, so neither the scaling nor the JPEG sees a flat picture.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4000; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 90, 60 + (i * 53) % 180));
        p.drawEllipse(QPointF((i * 7919) % w, (i * 104729) % h), 6 + i % 23, 6 + i % 17);
    }
    return img;
}

// The paper grain of a basic card: the seeded speckle, 10,913 dots on 1920 × 1080.
void grain(QPainter& p, QSizeF size)
{
    const long long n = static_cast<long long>(size.width() * size.height() / 190);
    quint64 state = 0 + 11400714819323198485ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double((state >> 33) % 1000000) / 1000000.0;
    };
    const QColor white = withOpacity(Qt::white, 0.1), black = withOpacity(Qt::black, 0.05);
    std::vector<Speck> specks;
    specks.reserve(size_t(n));
    for (long long i = 0; i < n; ++i) {
        const double x = next() * size.width(), y = next() * size.height();
        specks.push_back({QRectF(x, y, 2.2, 2.2), next() > 0.5 ? white : black});
    }
    fillSpecks(p, specks);
}

View card(const QImage& picture)
{
    const QColor ink = Qt::white, secondary = withOpacity(Qt::white, 0.82);
    const QColor shadow = withOpacity(Qt::black, 0.45);
    std::vector<View> rows;
    const char* titles[] = {"Dentist appointment with the whole family before school", "Swim class",
        "Dinner at Grandma's", "Soccer practice", "Book club", "Call the plumber about the kitchen tap"};
    for (int i = 0; i < 6; ++i)
        rows.push_back(HStack(VAlign::center, 34,
            {Text(QString("%1:%2").arg(9 + i).arg(i * 15 % 60, 2, 10, QChar('0')))
                    .font(Font::system(50, Font::Weight::medium).monospacedDigit())
                    .foreground(secondary)
                    .lineLimit(1)
                    .frame(270, std::nullopt, Alignment::trailing()),
                Circle().fill(QColor("#FF8B7E")).overlay(Circle().stroke(withOpacity(Qt::white, 0.35), 2)).frame(26, 26),
                Text(titles[i]).font(Font::system(62, Font::Weight::medium)).foreground(ink).lineLimit(1)})
                           .shadow(shadow, 10, 0, 3));
    const View content = VStack(HAlign::leading, 0,
        {VStack(HAlign::leading, 4,
             {Text("Wednesday").font(Font::system(132, Font::Weight::semibold, Font::Design::serif)).foreground(ink),
                 Text("December 16").font(Font::system(52)).foreground(secondary)})
                .shadow(shadow, 10, 0, 3),
            Rectangle().fill(withOpacity(Qt::white, 0.3)).frame(std::nullopt, 3).padding(Edge::top, 40).padding(Edge::bottom, 46),
            VStack(HAlign::leading, 30, rows), Spacer(0)})
                             .padding(EdgeInsets {100, 120, 60, 120});
    return ZStack({Fill(Qt::black), Image(picture).resizable().scaledToFill().frame(1920, 1080).clipped(),
                      Fill(LinearGradient::evenly({withOpacity(Qt::black, 0.28), Qt::transparent, withOpacity(Qt::black, 0.3)})),
                      Canvas(grain), content})
        .frame(1920, 1080)
        .clipped();
}

const QImage& cardPhoto()
{
    static const QImage img = photo(4032, 3024);
    return img;
}

const QImage& cardBitmap()
{
    static const QImage img = render(card(cardPhoto()), QSizeF(1920, 1080), 2.0);
    return img;
}

void BM_PaintCard(benchmark::State& state)
{
    for (auto _ : state) {
        QImage img = render(card(cardPhoto()), QSizeF(1920, 1080), 2.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PaintCard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_EncodeCardJpeg(benchmark::State& state)
{
    const QImage& img = cardBitmap();
    for (auto _ : state) {
        QByteArray jpeg = vantrel::Compositor::encodeJPEG(img, 0.92);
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
