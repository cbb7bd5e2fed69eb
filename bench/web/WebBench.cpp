// Drawing one loopback page 20 times as a card: the first drawing (the engine starting)
// against the warm ones, and the resident memory of the program with its engine
// processes after the 20 drawings against after the first. Each drawing makes a fresh
// view, so memory must not grow with the count.

#include "TessiroKorvel/webview/WebEngineRenderer.h"
#include "TessiroKorvel/webview/WebProfile.h"
#include "TessiroKorvel/webview/tests/PageServer.h"
#include "platform/LargeBuffers.h"
#include "platform/testing/RunTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;

// Kilobytes resident in `pid` and, through /proc's children lists, every process below it.
qint64 residentTree(qint64 pid)
{
    qint64 total = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').value(0).toLongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    total += residentTree(child.trimmed().toLongLong());
    }
    return total;
}

void drainDeletes()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testing::drainEvents();
    }
}

void BM_SamePageTwentyTimes(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        testing::PageServer server;
        WebProfile profile(SupportFolder::at(dir.path()));
        WebEngineRenderer renderer(profile);
        PageRenderer::Request request;
        request.url = server.url(QStringLiteral("/plain"));

        double firstMs = 0;
        double warmMs = 0;
        qint64 afterFirst = 0;
        qint64 afterSecond = 0;
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            QImage picture = testing::runTask(renderer.render(request), std::chrono::seconds(60));
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            benchmark::DoNotOptimize(picture);
            picture = {};
            drainDeletes();
            if (i == 0) {
                firstMs = ms;
                afterFirst = residentTree(getpid());
            } else {
                warmMs += ms;
            }
            if (i == 1)
                afterSecond = residentTree(getpid());
        }
        const qint64 afterTwenty = residentTree(getpid());
        state.counters["cold_ms"] = firstMs;
        state.counters["warm_ms"] = warmMs / 19;
        state.counters["cold/warm"] = warmMs > 0 ? firstMs / (warmMs / 19) : 0;
        state.counters["rss1_MB"] = double(afterFirst) / 1024;
        state.counters["rss20_MB"] = double(afterTwenty) / 1024;
        state.counters["rss20/rss1"] = afterFirst > 0 ? double(afterTwenty) / double(afterFirst) : 0;
        // From the second drawing on every buffer the drawings use has been made once, so
        // growth per drawing shows here alone.
        state.counters["rss20/rss2"] = afterSecond > 0 ? double(afterTwenty) / double(afterSecond) : 0;
    }
}
BENCHMARK(BM_SamePageTwentyTimes)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A measuring set-up like the tests': as root the engine only starts without its
    // sandbox. The program never does this.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the program starts.
    returnLargeBuffersWhenFreed();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
