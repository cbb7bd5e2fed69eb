// The central model: a 12-card deck drawn one card after another against on worker threads,
// what keeping a drawn deck costs in memory, what a scheduler tick with nothing due costs, and
// what a Frame push costs the program itself beside the drawing.

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/app/CardDrawing.h"
#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/SamplePicture.h"
#include "bench/common/BenchSample.h"
#include "frametv/PinStore.h"
#include "frametv/testing/FakeFrameTv.h"
#include "imaging/JpegEncoder.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/SecretStore.h"
#include "platform/testing/MemorySecretStore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::secondsSince;

const LocalCalendar& benchCalendar()
{
    static const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_GB"));
    return calendar;
}

// The sample household's week with a deck of twelve cards: every starter that draws as a basic
// card or over a picture, repeated. The cards share one photo, as they would share a folder's
// few pictures, so that the input is not mistaken for what the drawing holds.
std::pair<DashSnapshot, std::vector<CardKind>> twelveCardDeck()
{
    DashSnapshot snapshot = bench::sampleSnapshot(benchCalendar());
    const std::vector<DeckCard> starters = bench::drawnStarters();
    std::vector<DeckCard> deck;
    for (std::size_t i = 0; deck.size() < 12; ++i) {
        DeckCard card = starters[i % starters.size()];
        card.id = QUuid::createUuid();
        deck.push_back(card);
    }
    snapshot.settings.deck = deck;
    const QImage picture = snapshot.backgrounds[CardKind::photo];
    std::vector<CardKind> kinds;
    for (int i = 1; i <= 12; ++i) {
        const CardKind kind = *CardKind::glanceKind(i);
        kinds.push_back(kind);
        snapshot.backgrounds[kind] = picture;
    }
    return { snapshot, kinds };
}

// Resident and peak resident memory of the process, in MB, from /proc.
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

bool sameDeck(const DrawnDeck& a, const DrawnDeck& b)
{
    if (a.cards.size() != b.cards.size() || a.notes != b.notes)
        return false;
    for (std::size_t i = 0; i < a.cards.size(); ++i) {
        if (a.cards[i].kind != b.cards[i].kind || a.cards[i].jpeg != b.cards[i].jpeg
            || a.cards[i].preview != b.cards[i].preview)
            return false;
    }
    return true;
}

void BM_DeckKeptInMemory(benchmark::State& state)
{
    const auto [snapshot, kinds] = twelveCardDeck();
    // Fonts, glyph caches and the pool threads are made by a first drawing and stay.
    drawCards({ kinds.front() }, snapshot, benchCalendar());
    malloc_trim(0);
    for (auto _ : state) {
        const double before = statusMegabytes("VmRSS:");
        resetPeak();
        DrawnDeck kept = drawCards(kinds, snapshot, benchCalendar());
        const double peak = statusMegabytes("VmHWM:");
        // Freed bitmaps the allocator keeps for later are not held by the cards.
        malloc_trim(0);
        const double after = statusMegabytes("VmRSS:");
        if (kept.cards.size() != kinds.size()) {
            state.SkipWithError("a card did not draw");
            return;
        }
        double keptBytes = 0;
        for (const DrawnCard& card : kept.cards)
            keptBytes += double(card.jpeg.size()) + double(card.preview.sizeInBytes());
        state.counters["cards"] = double(kept.cards.size());
        state.counters["workers"] = drawingWorkers(kinds.size());
        state.counters["MB_per_card"] = (after - before) / double(kept.cards.size());
        state.counters["held_MB_per_card"] = keptBytes / double(kept.cards.size()) / (1024.0 * 1024.0);
        state.counters["target_MB_per_card"] = 4;
        state.counters["peak_MB"] = peak;
        state.counters["peak_rise_MB"] = peak - before;
        state.counters["target_peak_MB"] = 300;
        benchmark::DoNotOptimize(kept);
    }
}

void BM_DeckSerialAgainstParallel(benchmark::State& state)
{
    const auto [snapshot, kinds] = twelveCardDeck();
    double serialSeconds = 0;
    double parallelSeconds = 0;
    for (auto _ : state) {
        const auto serialStart = Clock::now();
        const DrawnDeck serial = drawCards(kinds, snapshot, benchCalendar(), {}, 1);
        const double serialTime = secondsSince(serialStart);
        const auto parallelStart = Clock::now();
        const DrawnDeck parallel = drawCards(kinds, snapshot, benchCalendar());
        const double parallelTime = secondsSince(parallelStart);
        if (!sameDeck(serial, parallel) || serial.cards.size() != kinds.size()) {
            state.SkipWithError("the threads drew something else than one card after another");
            return;
        }
        serialSeconds += serialTime;
        parallelSeconds += parallelTime;
        state.SetIterationTime(parallelTime);
    }
    const double n = double(state.iterations());
    state.counters["cards"] = double(kinds.size());
    state.counters["workers"] = drawingWorkers(kinds.size());
    state.counters["serial_ms"] = serialSeconds / n * 1000;
    state.counters["parallel_ms"] = parallelSeconds / n * 1000;
    state.counters["speedup"] = parallelSeconds > 0 ? serialSeconds / parallelSeconds : 0;
}

// An update pipeline that only counts: an idle tick must not call it.
class CountingRunner final : public UpdateRunner
{
public:
    explicit CountingRunner(int& calls)
        : m_calls(calls)
    {
    }
    QCoro::Task<bool> show(Screen, Channel, std::optional<std::vector<CardKind>>, QString) override
    {
        ++m_calls;
        co_return true;
    }
    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection&, FrameUpload) override
    {
        ++m_calls;
        co_return std::vector<CardKind> {};
    }
    QCoro::Task<DashSnapshot> gatherSnapshot(std::vector<CardKind>, Moment, std::optional<DashSettings>, bool) override
    {
        ++m_calls;
        co_return DashSnapshot {};
    }
    QCoro::Task<> applyAppleTVPace() override
    {
        ++m_calls;
        co_return;
    }

private:
    int& m_calls;
};

// Eight screens, each on the channel its timetable holds and its dashboard pushed a moment ago:
// a tick finds nothing to do.
void BM_IdleTicks(benchmark::State& state)
{
    QTemporaryDir folder;
    int runnerCalls = 0;
    Moment now = *benchCalendar().date(2026, 3, 25, 7, 31);
    AppModel::Collaborators c;
    c.now = [&now] { return now; };
    c.calendar = benchCalendar();
    c.defaults = std::make_shared<MemoryKeyValueStore>();
    c.supportFolder = SupportFolder::at(folder.path());
    c.keychain = std::make_shared<vantrel::Keychain>(nullptr, QStringLiteral("bench"));
    c.makeUpdateRunner = [&runnerCalls](AppModel&) { return std::make_unique<CountingRunner>(runnerCalls); };

    DashSettings settings = DashSettings::defaults(benchCalendar());
    Channel dashboard;
    dashboard.name = QStringLiteral("Dashboard");
    Channel pictures;
    pictures.name = QStringLiteral("Pictures");
    pictures.kind = Channel::Kind::pictures();
    Channel off;
    off.name = QStringLiteral("Off");
    off.kind = Channel::Kind::off();
    settings.channels = { dashboard, pictures, off };
    for (int i = 0; i < 8; ++i) {
        Screen screen;
        screen.name = QStringLiteral("Screen %1").arg(i + 1);
        screen.kind = Screen::Kind::appleTV(AppleTVRef { screen.name, QString(), QString(), std::nullopt });
        screen.defaultChannel = dashboard.id;
        // A week of changes: mornings and evenings on the dashboard, the hung pictures by day.
        for (const auto& [hour, channel] : { std::pair { 7, dashboard.id }, std::pair { 9, pictures.id },
                 std::pair { 17, dashboard.id }, std::pair { 23, off.id } }) {
            Slot slot;
            slot.days = Slot::weekdays();
            slot.minute = hour * 60 + i;
            slot.channel = channel;
            screen.schedule.push_back(slot);
        }
        settings.screens.push_back(screen);
    }
    settings.save(*c.defaults, false);
    AppModel model(c);
    for (const Screen& screen : model.settings().screens) {
        ScreenState taken;
        taken.channelID = model.channelScheduled(screen, now)->id;
        taken.lastAttempt = taken.lastSuccess = now;
        model.storeScreenState(screen.id, taken);
    }

    const auto start = Clock::now();
    for (auto _ : state) {
        QCoro::Task<> tick = model.tick(now);
        if (!tick.isReady()) {
            state.SkipWithError("an idle tick waited for something");
            return;
        }
        now = now.plusSeconds(0.001); // the same minute all along: nothing falls due
    }
    const double seconds = secondsSince(start);
    if (runnerCalls != 0)
        state.SkipWithError("an idle tick drew or pushed");
    state.counters["screens"] = 8;
    state.counters["ticks"] = double(state.iterations());
    state.counters["us_per_tick"] = seconds / double(state.iterations()) * 1e6;
    state.counters["pipeline_calls"] = runnerCalls;
}

// Seven drawn cards pushed to the fake TV with the pacing set to zero: what the upload, the
// bookkeeping and the finishing steps cost per card (the fake TV's own work included, as it runs
// in this process), against encoding one card's JPEG. Drawing is done before and not counted.
void BM_PushOwnCostPerCard(benchmark::State& state)
{
    vantrel::testing::FakeFrameTv tv;
    if (!tv.start()) {
        state.SkipWithError("the fake TV did not start");
        return;
    }
    QTemporaryDir folder;
    AppModel::Collaborators c;
    c.calendar = benchCalendar();
    c.defaults = std::make_shared<MemoryKeyValueStore>();
    c.supportFolder = SupportFolder::at(folder.path());
    c.keychain = std::make_shared<vantrel::Keychain>(std::make_shared<MemorySecretStore>(), QStringLiteral("bench"));
    c.pins = std::make_shared<vantrel::MemoryPinStore>();
    c.makeUpdateRunner = [](AppModel& model) { return std::make_unique<UpdateRun>(model); };
    DashSettings settings = DashSettings::defaults(benchCalendar());
    Screen screen;
    screen.name = QStringLiteral("Hall");
    screen.kind = Screen::Kind::frame(FrameRef { tv.host(), QString(), std::nullopt });
    settings.screens = { screen };
    settings.save(*c.defaults, false);
    AppModel model(c);
    UploadPacing zero;
    zero.betweenPhotos = zero.betweenGroups = zero.recoveryRest = std::chrono::milliseconds(0);
    model.setPacing(zero);

    auto [snapshot, kinds] = twelveCardDeck();
    kinds.resize(7);
    const DrawnDeck deck = drawCards(kinds, snapshot, benchCalendar());
    if (deck.cards.size() != kinds.size()) {
        state.SkipWithError("a card did not draw");
        return;
    }
    const std::optional<RenderedCard> rendered = renderCard(kinds.front(), snapshot, benchCalendar());
    const std::optional<Screen> pushed = model.screenWithID(screen.id);

    double pushSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::vector<CardKind> went = QCoro::waitFor(model.pushToFrame(*pushed, tv.host(), deck.cards, true));
        pushSeconds += secondsSince(start);
        if (went.size() != kinds.size()) {
            state.SkipWithError("not every card went up");
            return;
        }
    }
    constexpr int encodings = 5;
    const auto encodeStart = Clock::now();
    for (int i = 0; i < encodings; ++i)
        benchmark::DoNotOptimize(encodeJPEG(rendered->image, rendered->quality));
    const double encodeSeconds = secondsSince(encodeStart) / encodings;
    const double perCard = pushSeconds / double(state.iterations()) / double(kinds.size());
    state.counters["cards"] = double(kinds.size());
    state.counters["push_ms_per_card"] = perCard * 1000;
    state.counters["jpeg_encode_ms"] = encodeSeconds * 1000;
    state.counters["push_per_card_vs_jpeg"] = encodeSeconds > 0 ? perCard / encodeSeconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("DeckKeptInMemory", BM_DeckKeptInMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DeckSerialAgainstParallel", BM_DeckSerialAgainstParallel)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("IdleTicksOverEightScreens", BM_IdleTicks)
        ->Iterations(10000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PushOwnCostPerCard", BM_PushOwnCostPerCard)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
