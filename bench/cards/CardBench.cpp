// Drawing cards: a whole card against its own JPEG step, and the starter deck one card
// after another against all cards at once.

#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/cards/Mosaic.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/SamplePicture.h"
#include "bench/common/BenchSample.h"

#include <QGuiApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::secondsSince;

// Built once on first call and shared by every benchmark and both sample snapshots, so all of them
// read dates and zones the same way.
const LocalCalendar& benchCalendar()
{
    static const LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    return calendar;
}

// The sample household with a picture behind the photo card, at 10:00 on a weekday.
const DashSnapshot& sample()
{
    // Static storage matters here: main passes this snapshot's address to registered benchmarks
    // that run later, so it must outlive registration.
    static const DashSnapshot snapshot = bench::sampleSnapshot(benchCalendar());
    return snapshot;
}

// The glance styles, one deck card each at the positions of `glanceStyles`, every card with
// its picture and a collage.
const std::vector<GlanceStyle>& glanceStyles()
{
    // The order is load-bearing: entry i is paired by index with CardKind::glanceKinds()[i] in
    // glanceSample and in main, so glanceKinds must have at least as many entries as this list.
    static const std::vector<GlanceStyle> styles { GlanceStyle::frosted, GlanceStyle::paper, GlanceStyle::photo,
        GlanceStyle::full, GlanceStyle::alongside, GlanceStyle::grid, GlanceStyle::wall };
    return styles;
}

const DashSnapshot& glanceSample()
{
    // Starts from a copy of the sample and swaps its deck for one card per glance style; pictures
    // that fail to draw are skipped, so a card may lack a background or have fewer than five
    // collage pictures.
    static const DashSnapshot snapshot = [] {
        DashSnapshot s = sample();
        // Cleared so that deck position i holds exactly the card for style i, matching the kind
        // looked up by the same index below.
        s.settings.deck.clear();
        for (size_t i = 0; i < glanceStyles().size(); ++i) {
            DeckCard card;
            card.style = glanceStyles()[i];
            card.face.slotList = { Complication::comingUp, Complication::todo, Complication::month };
            s.settings.deck.push_back(card);
            const CardKind kind = CardKind::glanceKinds()[i];
            if (std::optional<QImage> picture = drawSamplePicture(int(i), false))
                s.backgrounds[kind] = *picture;
            // Seeds 0 to 4 give five collage pictures per card; the odd seeds 1 and 3 pass true as
            // the second argument.
            for (int seed = 0; seed < 5; ++seed)
                if (std::optional<QImage> picture = drawSamplePicture(seed, seed % 2 == 1))
                    s.collages[kind].push_back(*picture);
        }
        return s;
    }();
    return snapshot;
}

// A whole card (layout, paint, upscale, ladder) against the JPEG ladder alone on the
// same bitmap, timed in the same run.
void BM_CardAgainstItsJpeg(benchmark::State& state, CardKind kind, const DashSnapshot* data)
{
    const DashSnapshot& snapshot = *data;
    double cardSeconds = 0;
    double jpegSeconds = 0;
    // Each pass renders the card, then encodes that same image again on its own; only the
    // whole-card time goes to SetIterationTime, so the reported time is the card and the encode
    // shows only in the counters.
    for (auto _ : state) {
        const auto cardStart = Clock::now();
        std::optional<RenderedCard> card = renderCard(kind, snapshot, benchCalendar());
        const double whole = secondsSince(cardStart);
        // A failed render ends the benchmark with an error; returning at once leaves the loop, as
        // the library requires after SkipWithError.
        if (!card) {
            state.SkipWithError("the card did not draw");
            return;
        }
        const auto jpegStart = Clock::now();
        std::optional<EncodedCard> encoded = encodeCardJPEG(card->image);
        const double jpeg = secondsSince(jpegStart);
        benchmark::DoNotOptimize(encoded);
        cardSeconds += whole;
        jpegSeconds += jpeg;
        state.SetIterationTime(whole);
    }
    // Averages over iterations: for example 200 iterations totalling 4.0 s of card time give
    // card_ms 20, and with 1.0 s of JPEG time card/jpeg is 4; the guard reports 0 instead of
    // dividing by zero.
    const double n = double(state.iterations());
    state.counters["card_ms"] = cardSeconds / n * 1000;
    state.counters["jpeg_ms"] = jpegSeconds / n * 1000;
    state.counters["card/jpeg"] = jpegSeconds > 0 ? cardSeconds / jpegSeconds : 0;
}

// The default deck's cards made from every starter that is drawn as a basic card.
std::vector<CardKind> starterDeckKinds(DashSnapshot& snapshot)
{
    // Puts the drawn starters into the snapshot's deck and maps deck position i to glance kind i +
    // 1, so position 0 draws as glanceKind(1); every number from 1 to the deck size must name a
    // glance kind.
    const std::vector<DeckCard> deck = bench::drawnStarters();
    snapshot.settings.deck = deck;
    std::vector<CardKind> kinds;
    for (size_t i = 0; i < deck.size(); ++i)
        kinds.push_back(*CardKind::glanceKind(int(i) + 1));
    return kinds;
}

void BM_StarterDeckSerialAgainstParallel(benchmark::State& state)
{
    // A local copy, so the per-kind backgrounds added here never reach the shared sample the other
    // benchmarks read.
    DashSnapshot snapshot = sample();
    const std::vector<CardKind> kinds = starterDeckKinds(snapshot);
    for (CardKind kind : kinds)
        if (std::optional<QImage> picture = drawSamplePicture(int(kind.index()), false))
            snapshot.backgrounds[kind] = *picture;
    // hardware_concurrency may report 0 when unknown; the max keeps at least one core for the pool
    // size and the target.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    QThreadPool::globalInstance()->setMaxThreadCount(int(cores));
    double serialSeconds = 0;
    double parallelSeconds = 0;
    // Each pass draws every card one after another, then all at once with one std::async thread
    // per card; only the parallel time is reported as the iteration time, and a failed serial draw
    // aborts the run.
    for (auto _ : state) {
        const auto serialStart = Clock::now();
        for (CardKind kind : kinds)
            if (!renderCard(kind, snapshot, benchCalendar())) {
                state.SkipWithError("a card did not draw");
                return;
            }
        const double serial = secondsSince(serialStart);

        const auto parallelStart = Clock::now();
        std::vector<std::future<std::optional<RenderedCard>>> drawing;
        for (CardKind kind : kinds)
            drawing.push_back(std::async(
                std::launch::async, [&snapshot, kind] { return renderCard(kind, snapshot, benchCalendar()); }));
        // get waits for each thread, so the parallel time ends only when the slowest card is done;
        // the snapshot captured by reference stays alive because every future is consumed here.
        for (auto& card : drawing)
            benchmark::DoNotOptimize(card.get());
        const double parallel = secondsSince(parallelStart);

        serialSeconds += serial;
        parallelSeconds += parallel;
        state.SetIterationTime(parallel);
    }
    const double n = double(state.iterations());
    state.counters["cards"] = double(kinds.size());
    state.counters["cores"] = cores;
    state.counters["serial_ms"] = serialSeconds / n * 1000;
    state.counters["parallel_ms"] = parallelSeconds / n * 1000;
    state.counters["speedup"] = parallelSeconds > 0 ? serialSeconds / parallelSeconds : 0;
    // The expected speedup is 0.7 times the smallest of cores, 6 and the card count: 8 cores and 5
    // cards give 3.5, 4 cores and 7 cards give 2.8.
    state.counters["target"] = 0.7 * double(std::min<size_t>({ size_t(cores), size_t(6), kinds.size() }));
}

// The mosaic's whole search: six pictures of mixed shapes, 13,037 candidates.
void BM_MosaicLayout(benchmark::State& state)
{
    // The same fixed inputs on every iteration, so times from different runs compare.
    const std::vector<double> aspects { 1.5, 0.75, 1.78, 0.56, 1.33, 1.0 };
    for (auto _ : state)
        benchmark::DoNotOptimize(Mosaic::layout(aspects, 1028, 1008, 16));
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists so Qt picks the offscreen platform and needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // One benchmark per listed kind, all drawing from the shared sample snapshot.
    for (CardKind kind : { CardKind::today, CardKind::todo, CardKind::week, CardKind::weather, CardKind::news,
             CardKind::photo, CardKind::month }) {
        benchmark::RegisterBenchmark(("CardAgainstItsJpeg/" + kind.rawValueString()).toStdString().c_str(),
            BM_CardAgainstItsJpeg, kind, &sample())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    // Index i pairs a glance style's name with the glance kind at the same position, drawn from
    // the glance snapshot.
    for (size_t i = 0; i < glanceStyles().size(); ++i) {
        benchmark::RegisterBenchmark(
            ("CardAgainstItsJpeg/glance-" + glanceStyles()[i].rawValueString()).toStdString().c_str(),
            BM_CardAgainstItsJpeg, CardKind::glanceKinds()[i], &glanceSample())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    // Left on the library's own timing, unlike the manual-time benchmarks around it.
    benchmark::RegisterBenchmark("MosaicLayout", BM_MosaicLayout)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StarterDeckSerialAgainstParallel", BM_StarterDeckSerialAgainstParallel)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);
    // Called after every registration so command-line flags such as filters apply to all of them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
