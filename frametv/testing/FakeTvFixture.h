#pragma once

#include "frametv/ArtConnection.h"
#include "frametv/FrameError.h"
#include "frametv/testing/FakeFrameTv.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

namespace vantrel::testing {

using namespace std::chrono_literals;
using korvel::testing::drainEvents;
using korvel::testing::runTask;
using korvel::testing::runUntil;
using korvel::testing::watch;

// A fake Frame on a loopback address of its own, a manual clock (time limits
// pass only when a test advances it) and an empty pin store.
class FakeTvFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tv.start()) << tv.errorString().toStdString(); }

    std::unique_ptr<ArtConnection> connection(std::optional<QString> token = {}, int port = ArtConnection::securePort,
        QString name = QStringLiteral("Tessiro Korvel"))
    {
        return std::make_unique<ArtConnection>(tv.host(), port, name, std::move(token), LinkContext { pins, clock });
    }

    // Runs a task that must fail with a FrameError and returns it.
    template <typename T> FrameError frameError(QCoro::Task<T> task)
    {
        return korvel::testing::runTaskExpectingError<FrameError>(std::move(task));
    }

    static FakeFrameTv::Picture picture(QString id = {}, QByteArray thumbnail = {},
        QString category = QStringLiteral("MY-C0002"), QString fileType = QStringLiteral("jpg"))
    {
        FakeFrameTv::Picture picture;
        picture.contentId = std::move(id);
        picture.thumbnail = std::move(thumbnail);
        picture.categoryId = std::move(category);
        picture.fileType = std::move(fileType);
        return picture;
    }

    // The art requests the TV received with this name, in order.
    std::vector<nlohmann::json> requestsNamed(const char* name) const
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& request : tv.seen.requests) {
            if (request["request"] == name)
                found.push_back(request);
        }
        return found;
    }

    // Waits until the client waits on a timer of `left`, then lets it pass.
    void expire(std::chrono::milliseconds left)
    {
        ASSERT_TRUE(runUntil([&] { return clock->hasPending(left); })) << "no timer of " << left.count() << " ms";
        clock->advance(left);
    }

    FakeFrameTv tv;
    std::shared_ptr<MemoryPinStore> pins = std::make_shared<MemoryPinStore>();
    std::shared_ptr<korvel::ManualClock> clock = std::make_shared<korvel::ManualClock>();
};

inline QString description(const FrameError& error)
{
    return error.description();
}

} // namespace vantrel::testing

// Readable failures for FrameError comparisons.
namespace vantrel {
inline void PrintTo(const FrameError& error, std::ostream* os)
{
    *os << error.description().toStdString();
}
} // namespace vantrel
