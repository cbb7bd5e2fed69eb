#include "TessiroKorvel/model/DashState.h"

#include "TessiroKorvel/model/KorvelLog.h"
#include "platform/AtomicFile.h"
#include "platform/IsoDate.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>

namespace korvel {

namespace {

// A bad entry in one of the two maps costs that map only.
template <class T> std::map<QString, T> mapOrEmpty(const JsonReader& reader, std::string_view key)
{
    try {
        return reader.withDefault<std::map<QString, T>>(key, {});
    } catch (const JsonError& error) {
        qCWarning(lcKorvel).noquote() << "The push bookkeeping has an unreadable entry; its"
                                      << QString::fromUtf8(key.data(), qsizetype(key.size()))
                                      << "start empty:" << QString::fromStdString(error.what());
        return {};
    }
}

void queueInterruptedUploads(std::vector<QString>& incoming, std::vector<QString>& pendingDelete)
{
    pendingDelete.insert(pendingDelete.end(), incoming.begin(), incoming.end());
    incoming.clear();
}

template <class T> void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Before the first save over a file that cannot be read, keep it: it may be the only
// record of which pictures on the TVs are the program's own. A copy kept earlier is
// never replaced; a later one takes the next numbered name.
bool keepUnreadableFileAside(const SupportFolder& folder)
{
    const QString path = folder.filePath(QString::fromLatin1(DashState::fileName));
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            DashState::decode(file.readAll());
            return true;
        } catch (const JsonError&) {
        }
        file.close();
    }
    constexpr int maxKeptFiles = 100;
    const QString unreadable = folder.filePath(QString::fromLatin1(DashState::unreadableFileName));
    for (int n = 1; n <= maxKeptFiles; ++n) {
        const QString aside = n == 1 ? unreadable : unreadable + QLatin1Char('.') + QString::number(n);
        if (QFileInfo::exists(aside))
            continue;
        // QFile::rename never replaces an existing file.
        if (!QFile::rename(path, aside)) {
            qCCritical(lcKorvel).noquote() << "Cannot keep the unreadable" << path << "aside as" << aside
                                           << "; the push bookkeeping is not saved.";
            return false;
        }
        qCCritical(lcKorvel).noquote() << "The push bookkeeping" << path << "could not be read; kept it as" << aside
                                       << "and started a new one.";
        return true;
    }
    qCCritical(lcKorvel).noquote() << "Cannot keep the unreadable" << path << "aside: there are" << maxKeptFiles
                                   << "kept copies already; the push bookkeeping is not saved.";
    return false;
}

} // namespace

QString screenKey(const QUuid& screenID)
{
    return Uuid::toText(screenID);
}

DashState DashState::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    DashState state;
    state.host = reader.withDefault<QString>("host", {});
    state.currentSet = reader.withDefault<std::vector<QString>>("currentSet", {});
    state.currentByKind = reader.withDefault<std::map<QString, QString>>("currentByKind", {});
    state.incoming = reader.withDefault<std::vector<QString>>("incoming", {});
    state.pendingDelete = reader.withDefault<std::vector<QString>>("pendingDelete", {});
    state.todoSignature = reader.optional<QString>("todoSignature");
    state.lastAttempt = reader.optional<Moment, IsoDate>("lastAttempt");
    state.lastSuccess = reader.optional<Moment, IsoDate>("lastSuccess");
    state.lastSummary = reader.optional<QString>("lastSummary");
    state.lastError = reader.optional<QString>("lastError");
    state.screens = mapOrEmpty<ScreenState>(reader, "screens");
    state.frames = mapOrEmpty<FrameState>(reader, "frames");
    return state;
}

Json DashState::toJson() const
{
    return JsonWriter()
        .add("host", host)
        .add("currentSet", currentSet)
        .add("currentByKind", currentByKind)
        .add("incoming", incoming)
        .add("pendingDelete", pendingDelete)
        .addOptional("todoSignature", todoSignature)
        .addOptional<Moment, IsoDate>("lastAttempt", lastAttempt)
        .addOptional<Moment, IsoDate>("lastSuccess", lastSuccess)
        .addOptional("lastSummary", lastSummary)
        .addOptional("lastError", lastError)
        .add("screens", screens)
        .add("frames", frames)
        .take();
}

QByteArray DashState::encode() const
{
    // Plain json sorts the keys of every object, the maps' included.
    const nlohmann::json sorted(toJson());
    return QByteArray::fromStdString(sorted.dump(2) + "\n");
}

DashState DashState::decode(const QByteArray& bytes)
{
    return fromJson(parseJson(bytes), JsonPath());
}

DashState DashState::load(const SupportFolder& folder)
{
    QFile file(folder.filePath(QString::fromLatin1(fileName)));
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qCWarning(lcKorvel).noquote()
                << "The push bookkeeping" << file.fileName() << "cannot be opened:" << file.errorString();
        return {};
    }
    DashState state;
    try {
        state = decode(file.readAll());
    } catch (const JsonError& error) {
        qCWarning(lcKorvel).noquote() << "The push bookkeeping" << file.fileName()
                                      << "cannot be read:" << QString::fromStdString(error.what());
        return {};
    }
    // A push that never finished: its uploads go with the next push to that Frame.
    queueInterruptedUploads(state.incoming, state.pendingDelete);
    for (auto& [key, frame] : state.frames)
        queueInterruptedUploads(frame.incoming, frame.pendingDelete);
    return state;
}

bool DashState::save(const SupportFolder& folder) const
{
    QByteArray bytes;
    try {
        bytes = encode();
    } catch (const std::exception& error) {
        qCWarning(lcKorvel).noquote() << "The push bookkeeping cannot be encoded:" << QString::fromUtf8(error.what());
        return false;
    }
    if (!keepUnreadableFileAside(folder))
        return false;
    return writeFileAtomically(folder.filePath(QString::fromLatin1(fileName)), bytes, lcKorvel());
}

FrameState DashState::frameState(const QUuid& screenID) const
{
    const auto it = frames.find(screenKey(screenID));
    return it == frames.end() ? FrameState() : it->second;
}

std::vector<QString> DashState::allOwnContentIDs() const
{
    std::vector<QString> ids;
    for (const auto& [key, frame] : frames) {
        append(ids, frame.currentSet);
        append(ids, frame.incoming);
        append(ids, frame.pendingDelete);
    }
    append(ids, currentSet);
    append(ids, incoming);
    append(ids, pendingDelete);
    return ids;
}

void DashState::moveFrameStateToScreen(const QUuid& screenID)
{
    if (host.isEmpty() && allOwnContentIDs().empty())
        return;
    const QString key = screenKey(screenID);
    FrameState frame = frameState(screenID);
    if (frame.host.isEmpty())
        frame.host = host;
    append(frame.currentSet, currentSet);
    append(frame.incoming, incoming);
    append(frame.pendingDelete, pendingDelete);
    for (const auto& [kind, id] : currentByKind)
        frame.currentByKind.insert_or_assign(kind, id);
    frames.insert_or_assign(key, std::move(frame));
    host.clear();
    currentSet.clear();
    currentByKind.clear();
    incoming.clear();
    pendingDelete.clear();
}

bool DashState::moveSingleFrameToFirstFrameScreen(const DashSettings& settings)
{
    const std::optional<Screen> frame = settings.firstFrameScreen();
    if (!frame)
        return false;
    if (host.isEmpty() && !(frames.empty() && !allOwnContentIDs().empty()))
        return false;
    moveFrameStateToScreen(frame->id);
    return true;
}

} // namespace korvel
