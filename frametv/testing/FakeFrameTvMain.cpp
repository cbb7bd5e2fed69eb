// fake-frame-tv: a pretend Samsung Frame on this computer, for trying Korvel
// (and its command line) without a TV.

#include "FakeFrameTv.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

using namespace vantrel::testing;

namespace {

// Shown by --help through setApplicationDescription; the example command lines use only the
// options that main defines below.
const char* const description = R"(A pretend Samsung Frame TV on a loopback address of this computer.

It answers like a Frame in Art Mode: the secure art and remote-control channels
(wss, port 8002, with a self-signed certificate made at start), device
information over HTTP and plain channels (port 8001), the side socket for
uploads and thumbnails, and a picture store kept in memory until it stops.

Start it, then add a Frame TV in Korvel with the address it prints
(127.0.0.2 unless you choose another). The first connection asks for pairing
as a TV would; the fake accepts it at once unless told otherwise. Each start
makes a new certificate, so Korvel will report that the TV's certificate
changed: remove the TV in Korvel and add it again, as after a TV reset.
Stop it with Ctrl+C.

Examples:
  fake-frame-tv
  fake-frame-tv --address 127.0.0.3 --pictures 5
  fake-frame-tv --api-version 0.97          (uploads inside the art channel)
  fake-frame-tv --pairing refuse            (the user declines on the TV)
  fake-frame-tv --fail get_content_list:-1 --delay 3000
  fake-frame-tv --drop send_image --silent get_slideshow_status
)";

// Makes a small JPEG of one flat colour for a starting picture. The hue steps by 47 degrees per
// number, modulo 360, so pictures 0, 1 and 2 get hues 0, 47 and 94 and neighbouring pictures look
// different.
QByteArray samplePicture(int number)
{
    // 384 by 216 keeps the 16:9 shape of a picture's default 3840 by 2160 size, at a tenth of each
    // side.
    QImage image(384, 216, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 47) % 360, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

} // namespace

// Turns the options into the fake's state and per-request art handlers, hooks logging to its
// signals, starts the listeners, prints where it listens and then runs the event loop until the
// process is stopped.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-frame-tv"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    // This option has a default value, so start always receives an address from this program and
    // never searches for a free 127.0.0.x by itself.
    const QCommandLineOption address(
        "address", "Loopback address to listen on (default 127.0.0.2).", "address", "127.0.0.2");
    const QCommandLineOption securePort("secure-port", "Port of the secure channels (default 8002).", "port", "8002");
    const QCommandLineOption plainPort(
        "plain-port", "Port of device information and plain channels (default 8001).", "port", "8001");
    const QCommandLineOption appPort("app-port", "Port of the app server (default 8080).", "port", "8080");
    // No default here: the device name is written only when --name is given, otherwise the fake's
    // own device information stands.
    const QCommandLineOption name("name", "The TV's name (default \"[TV] Fake Frame\").", "name");
    const QCommandLineOption apiVersion("api-version", "Art API version to report (default 4.3.4.0).", "version");
    const QCommandLineOption pairing(
        "pairing", "Answer to a new client: accept, refuse or ignore (default accept).", "answer", "accept");
    const QCommandLineOption token("token", "A token the TV already knows (may be repeated).", "token");
    const QCommandLineOption pictures("pictures", "Pictures in My Photos at start (default 3).", "count", "3");
    const QCommandLineOption secured("secured-side-socket", "Use TLS on the side socket.");
    const QCommandLineOption delay("delay", "Answer every art request after this many milliseconds.", "ms", "0");
    const QCommandLineOption fail("fail", "Answer REQUEST with an error CODE (may be repeated).", "request:code");
    const QCommandLineOption drop("drop", "Drop the connection on REQUEST (may be repeated).", "request");
    const QCommandLineOption silent("silent", "Never answer REQUEST (may be repeated).", "request");
    parser.addOptions({ address, securePort, plainPort, appPort, name, apiVersion, pairing, token, pictures, secured,
        delay, fail, drop, silent });
    // On --help or an unknown option, process prints and ends the program itself.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    FakeFrameTv tv;
    if (parser.isSet(name))
        tv.state.device["name"] = parser.value(name).toStdString();
    if (parser.isSet(apiVersion))
        tv.state.apiVersion = parser.value(apiVersion);
    // Accept keeps the default pairing; any word other than the three ends the program with exit
    // code 2 before a socket is opened.
    const QString answer = parser.value(pairing);
    if (answer == QLatin1String("refuse"))
        tv.state.pairing = FakeFrameTv::Pairing::refuse;
    else if (answer == QLatin1String("ignore"))
        tv.state.pairing = FakeFrameTv::Pairing::ignore;
    else if (answer != QLatin1String("accept")) {
        err << "--pairing takes accept, refuse or ignore\n";
        return 2;
    }
    tv.state.knownTokens = parser.values(token);
    tv.state.sideSocketSecured = parser.isSet(secured);
    // Uploaded pictures are reported with their own JPEG as thumbnail, as a TV's decoder would
    // produce.
    tv.state.uploadsAreTheirThumbnails = true;
    // toInt gives 0 for text that is not a number, so a bad --pictures value starts with an empty
    // store; each starting picture is its own thumbnail.
    for (int i = 0; i < parser.value(pictures).toInt(); ++i) {
        FakeFrameTv::Picture picture;
        picture.data = samplePicture(i);
        picture.thumbnail = picture.data;
        tv.addPicture(std::move(picture));
    }

    // Zero, a negative number or text that is not a number all mean no delay.
    const int delayMs = parser.value(delay).toInt();
    // Runs an answer at once or on a single-shot timer of delayMs; the handlers capture the
    // ArtExchange by copy, so the exchange stays usable after the handler returns and the loop
    // keeps serving other clients meanwhile.
    auto later = [delayMs](std::function<void()> action) {
        if (delayMs <= 0)
            action();
        else
            QTimer::singleShot(delayMs, qApp, std::move(action));
    };
    // Only these requests get the standard answer through later, so --delay applies just to them;
    // other requests are answered by the fake's own behaviour straight away.
    const QStringList requests = { "api_version", "get_api_version", "get_artmode_status", "set_artmode_status",
        "get_content_list", "get_current_artwork", "get_matte_list", "select_image", "change_matte",
        "delete_image_list", "get_thumbnail_list", "send_image", "get_slideshow_status", "set_slideshow_status",
        "set_auto_rotation_status" };
    // Later assignments replace earlier ones for the same request, so the order is standard, then
    // --fail, then --drop, then --silent; for example --fail x:-1 --silent x leaves x unanswered.
    std::map<QString, std::function<void(const ArtExchange&)>> behaviour;
    for (const QString& request : requests)
        behaviour[request] = [later](const ArtExchange& exchange) { later([exchange] { exchange.standard(); }); };
    for (const QString& rule : parser.values(fail)) {
        // Splits at the first colon: "get_content_list:-1" gives the request get_content_list and
        // code -1; a rule without a colon, or with text that is not a number after it, gives code
        // 0.
        const QString request = rule.section(QLatin1Char(':'), 0, 0);
        const qint64 code = rule.section(QLatin1Char(':'), 1).toLongLong();
        behaviour[request]
            = [later, code](const ArtExchange& exchange) { later([exchange, code] { exchange.error(code); }); };
    }
    // Dropping is never delayed, even with --delay.
    for (const QString& request : parser.values(drop))
        behaviour[request] = [](const ArtExchange& exchange) { exchange.drop(); };
    for (const QString& request : parser.values(silent))
        behaviour[request] = [](const ArtExchange&) {};
    // Registered with on, not onNext, so each handler answers every request of its name.
    for (const auto& [request, handler] : behaviour)
        tv.on(request, handler);

    // Qt::endl flushes, so each logged line appears at once even when stdout is a pipe.
    QObject::connect(&tv, &FakeFrameTv::artRequestReceived, &tv,
        [&out](const QString& request) { out << "art request: " << request << Qt::endl; });
    QObject::connect(&tv, &FakeFrameTv::pictureAdded, &tv,
        [&out](const QString& id) { out << "picture added: " << id << Qt::endl; });
    QObject::connect(
        &tv, &FakeFrameTv::remoteMessageReceived, &tv, [&out] { out << "remote key received" << Qt::endl; });
    // Holding the power key turns a Frame off altogether, as Korvel's Off channel does.
    QElapsedTimer powerHeld;
    // Tracks a held power key: the first Press of KEY_POWER starts the timer, later Presses are
    // ignored, and a Release at least 2000 ms later switches the device's PowerState to standby; a
    // Release without a Press does nothing.
    QObject::connect(&tv, &FakeFrameTv::remoteMessageReceived, &tv, [&tv, &out, &powerHeld] {
        // back() is the message that raised this signal; a message without params gives an empty
        // object, so the checks below read defaults instead of throwing.
        const nlohmann::json params = tv.seen.remoteMessages.back().value("params", nlohmann::json::object());
        if (params.value("DataOfCmd", "") != "KEY_POWER")
            return;
        const std::string command = params.value("Cmd", "");
        if (command == "Press" && !powerHeld.isValid())
            powerHeld.start();
        if (command == "Release" && powerHeld.isValid()) {
            if (powerHeld.elapsed() >= 2000) {
                tv.state.device["PowerState"] = "standby";
                out << "power held: standby" << Qt::endl;
            }
            powerHeld.invalidate();
        }
    });

    if (!tv.start(parser.value(address), quint16(parser.value(securePort).toUInt()),
            quint16(parser.value(plainPort).toUInt()), quint16(parser.value(appPort).toUInt()))) {
        // Exit code 1 for a failed start, apart from 2 for a bad --pairing answer.
        err << "fake-frame-tv: " << tv.errorString() << "\n";
        return 1;
    }
    // The fingerprint is printed as colon-separated hex so it can be compared with what a client
    // pins.
    out << "Fake Frame TV at " << tv.host() << " (secure port " << tv.securePort() << ", plain port " << tv.plainPort()
        << ", app server port " << tv.appPort() << ")\n"
        << "certificate SHA-256 " << tv.certificateFingerprint().toHex(':') << "\n"
        << "Add a Frame TV with the address " << tv.host() << " in Korvel. Ctrl+C stops it." << Qt::endl;
    return app.exec();
}
