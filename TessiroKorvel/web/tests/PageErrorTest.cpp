/*
 * Checks the texts that engine error numbers and thrown failures turn into, and which typed
 * sign-in texts become addresses.
 */
#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/web/SignInAddress.h"
#include "TessiroKorvel/web/WebSlides.h"
#include "platform/AsyncErrors.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(PageErrorTest, EngineNetworkErrorsBecomeTheCardTexts)
{
    struct Row
    {
        int code;
        const char* text;
    };
    // -200 is the first code of the certificate range and -300 the first beyond it, which falls
    // back to the engine's words.
    for (Row row : {
             Row { -202, "the site's certificate isn't trusted" }, // CERT_AUTHORITY_INVALID
             Row { -200, "the site's certificate isn't trusted" }, // CERT_COMMON_NAME_INVALID
             Row { -107, "the site's certificate isn't trusted" }, // SSL_PROTOCOL_ERROR
             Row { -106, "this computer is offline" },
             Row { -105, "no such site" },
             Row { -137, "no such site" },
             Row { -102, "the site isn't answering" },
             Row { -118, "the site took too long to answer" },
             Row { -7, "the site took too long to answer" },
             Row { -3, "cancelled" },
             Row { -310, "net::ERR_TOO_MANY_REDIRECTS" }, // the engine's own words
             Row { -300, "net::ERR_INVALID_URL" },
         }) {
        SCOPED_TRACE(row.code);
        // Rows above -300 get different engine words, so their expected text must come from the
        // mapping, not from the engine.
        const QString engineText = row.code <= -300 ? QString::fromLatin1(row.text) : QStringLiteral("engine words");
        EXPECT_EQ(PageError::fromNetworkError(row.code, engineText).description(), QString::fromLatin1(row.text));
    }
    // With no engine text the code itself is shown.
    EXPECT_EQ(PageError::fromNetworkError(-999999, {}).description(), QStringLiteral("error -999999"));
}

TEST(PageErrorTest, ProblemTextOfEveryKindOfFailure)
{
    EXPECT_EQ(WebSlides::problemText(std::make_exception_ptr(PageError(PageError::Kind::timedOut))),
        QStringLiteral("the page didn't finish loading in 20 seconds"));
    EXPECT_EQ(WebSlides::problemText(std::make_exception_ptr(PageError(PageError::Kind::noPicture))),
        QStringLiteral("the page loaded but no picture came out"));
    EXPECT_EQ(
        WebSlides::problemText(std::make_exception_ptr(PageError::failed(QStringLiteral("the site answered 404")))),
        QStringLiteral("the site answered 404"));
    // Cancelled is not a PageError but still gets the cancelled kind's text.
    EXPECT_EQ(WebSlides::problemText(std::make_exception_ptr(Cancelled())), QStringLiteral("cancelled"));
    // Any other std::exception gives its what() text.
    EXPECT_EQ(WebSlides::problemText(std::make_exception_ptr(std::runtime_error("odd"))), QStringLiteral("odd"));
}

TEST(SignInAddressTest, TypedTextBecomesAnAddressOrNothing)
{
    struct Row
    {
        const char* typed;
        const char* loaded; // empty: nothing is loaded
    };
    for (Row row : {
             Row { "school.example/menu", "https://school.example/menu" },
             Row { "  http://school.example/menu \n", "http://school.example/menu" },
             Row { "https://school.example", "https://school.example" },
             Row { "ftp://school.example/menu", "" },
             Row { "file:///etc/passwd", "" },
             Row { "javascript://alert(1)", "" },
             Row { "", "" },
             Row { "   ", "" },
         }) {
        SCOPED_TRACE(row.typed);
        const std::optional<QUrl> url = signInAddress(QString::fromUtf8(row.typed));
        if (*row.loaded == 0) {
            EXPECT_FALSE(url.has_value());
        } else {
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->toString(), QString::fromUtf8(row.loaded));
        }
    }
}
