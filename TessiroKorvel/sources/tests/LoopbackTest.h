#pragma once

#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/SourceFailure.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>

namespace korvel::testing {

// A loopback server and the program's HTTP client on a manual clock, never offline unless
// a test says so.
class LoopbackTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestHttpServer server;
    bool offline = false;
    HttpClient::Options options { 4, 10, [this] { return offline; } };
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>(clock, options);

    // True once `path` has been asked for `count` times.
    bool waitForRequests(const QString& path, int count = 1)
    {
        return runUntil([&] { return server.requestCount(path) == count; });
    }

    // Moves the clock to a second short of `limit` and checks that `outcome` still waits,
    // then onto the limit; true once the outcome is in.
    template <typename T> bool endsAtLimit(std::chrono::seconds limit, const TaskOutcome<T>& outcome)
    {
        clock->advance(limit - std::chrono::seconds(1));
        drainEvents();
        EXPECT_FALSE(outcome.done) << "ended before the limit";
        clock->advance(std::chrono::seconds(1));
        return runUntil([&] { return outcome.done; });
    }

    // The description of the SourceFailure `task` ends with.
    template <typename T> QString sourceFailure(QCoro::Task<T> task)
    {
        auto outcome = watch(std::move(task));
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        try {
            std::rethrow_exception(outcome->error);
        } catch (const SourceFailure& failure) {
            return failure.description();
        } catch (...) {
        }
        ADD_FAILURE() << "no source failure";
        return {};
    }
};

} // namespace korvel::testing
