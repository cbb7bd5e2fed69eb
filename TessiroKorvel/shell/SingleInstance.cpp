/*
 * Makes the most recently launched copy of the application the only one left running. `claim`
 * records this copy, listens for and posts a "launched" signal on the session bus, writes the
 * marker file and starts a repeating check of that file. A bus notice is acted on only after the
 * bus confirms that its sender is the process it names. Both paths compare copies with
 * `Copy::isNewerThan` and set `m_quitting` before emitting `quitRequested`, so the signal fires at
 * most once.
 */
#include "TessiroKorvel/shell/SingleInstance.h"

#include "TessiroKorvel/app/AppLog.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <chrono>

namespace korvel {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

SingleInstance::SingleInstance(
    SupportFolder folder, std::shared_ptr<Clock> clock, std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_clock(std::move(clock))
    , m_log(std::move(log))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Copy SingleInstance::thisProcess()
{
    // The stamp comes from the system clock, not from the injected `Clock`, so copies of separate
    // processes can be compared.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return { QCoreApplication::applicationPid(),
        qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) };
}

QByteArray SingleInstance::markerText(const Copy& copy)
{
    return QByteArray::number(copy.pid) + ' ' + QByteArray::number(copy.stamp);
}

// Rejects text with trailing data. A number too large for qint64 makes `toLongLong` fail, so the
// marker reads as nullopt, and `checkMarker` then treats it as a newer copy.
std::optional<SingleInstance::Copy> SingleInstance::readMarker(const QByteArray& text)
{
    // Exactly as written: anything else (a newline, an older version's bare id) is another
    // copy, which counts as newer since this copy cannot tell.
    static const QRegularExpression form(QStringLiteral("\\A([0-9]+) ([0-9]+)\\z"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(text));
    if (!match.hasMatch())
        return std::nullopt;
    bool pidOk = false;
    bool stampOk = false;
    Copy copy { match.captured(1).toLongLong(&pidOk), match.captured(2).toLongLong(&stampOk) };
    if (!pidOk || !stampOk)
        return std::nullopt;
    return copy;
}

void SingleInstance::claim(Copy self)
{
    m_self = self;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listening before posting: this copy hears its own notice too, and ignores it.
    if (bus.isConnected()) {
        // An empty service name subscribes to this signal from any sender on the bus.
        bus.connect(QString(), path, service, member, this, SLOT(onNotice(QDBusMessage)));
        post();
    } else {
        qCWarning(lcApp) << "No session bus; only the marker file tells the copies apart";
    }
    // The marker is written whether or not a bus exists, and writing it starts the periodic check.
    writeMarker();
}

void SingleInstance::post()
{
    QDBusMessage notice = QDBusMessage::createSignal(path, service, member);
    notice << QString::number(m_self.pid) << m_self.stamp;
    QDBusConnection::sessionBus().send(notice);
}

void SingleInstance::onNotice(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    // A malformed notice is dropped. A notice carrying this copy's own pid is this copy's own
    // post.
    if (args.size() < 2 || args[0].typeId() != QMetaType::QString)
        return;
    bool ok = false;
    const qint64 pid = args[0].toString().toLongLong(&ok);
    if (!ok || pid == m_self.pid)
        return;
    const Copy other { pid, args[1].toLongLong() };
    // Anyone on the bus can send this signal: believe it only from the process it names.
    QDBusMessage ask
        = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    // Asks the bus daemon for the process id behind the sender's connection. The 5000 ms timeout
    // ends with an error reply, which is ignored.
    ask << message.service();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, other](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QDBusPendingReply<uint> reply = *call;
        // A reply that arrives after this copy has already decided to quit does nothing, so
        // `quitRequested` is not emitted twice.
        if (reply.isError() || qint64(reply.value()) != other.pid || m_quitting)
            return;
        // For self {pid 100, stamp 5000} and other {pid 200, stamp 6000} the other is newer and
        // this copy quits. With other {200, 4000} this copy reposts instead.
        if (other.isNewerThan(m_self)) {
            m_quitting = true;
            emit quitRequested();
        } else {
            // An older copy that started after this one listened: tell it again.
            post();
        }
    });
}

QString SingleInstance::markerPath() const
{
    return m_folder.filePath(markerName);
}

void SingleInstance::writeMarker()
{
    writeFileAtomically(markerPath(), markerText(m_self), lcApp());
    scheduleCheck();
}

void SingleInstance::scheduleCheck()
{
    QPointer<SingleInstance> self(this);
    // Schedules one check after `checkEvery`, and each check that does not lead to quitting
    // schedules the next. Assigning `m_timer` replaces the previous timer.
    m_timer = m_clock->schedule(checkEvery, [self] {
        // The QPointer lets a callback that fires after this object is destroyed do nothing.
        if (!self)
            return;
        if (self->checkMarker())
            return;
        self->scheduleCheck();
    });
}

bool SingleInstance::checkMarker()
{
    if (m_quitting)
        return true;
    QFile file(markerPath());
    // A missing or unreadable file keeps the check going; it is not taken as a reason to quit.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (text.isEmpty() || text == markerText(m_self))
        return false;
    // Any text that does not parse counts as a newer copy and leads to quitting.
    if (const std::optional<Copy> other = readMarker(text); other && !other->isNewerThan(m_self)) {
        // An older copy wrote last: put this one's claim back, and the older one finds it.
        writeFileAtomically(markerPath(), markerText(m_self), lcApp());
        return false;
    }
    // Sets the flag before emitting so that a later notice or check does nothing.
    m_quitting = true;
    if (m_log)
        m_log(quitLine);
    emit quitRequested();
    return true;
}

} // namespace korvel
