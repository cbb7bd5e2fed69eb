#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/FrameState.h"
#include "TessiroKorvel/model/ScreenState.h"
#include "platform/JsonCodec.h"
#include "platform/Moment.h"
#include "platform/SupportFolder.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

namespace korvel {

// What the program has put on its TVs and how its pushes went, kept in "state.json" in
// the support folder across restarts.
struct DashState
{
    static constexpr const char* fileName = "state.json";
    // Where an unreadable "state.json" is kept before a save replaces it; a second one
    // goes to "state.json.unreadable.2", and so on.
    static constexpr const char* unreadableFileName = "state.json.unreadable";

    // The bookkeeping of the time when the program drove a single Frame; moved into
    // that Frame screen's record at start-up.
    QString host;
    std::vector<QString> currentSet;
    std::map<QString, QString> currentByKind;
    std::vector<QString> incoming;
    std::vector<QString> pendingDelete;

    std::optional<QString> todoSignature;
    std::optional<Moment> lastAttempt;
    std::optional<Moment> lastSuccess;
    std::optional<QString> lastSummary;
    std::optional<QString> lastError;

    std::map<QString, ScreenState> screens; // by upper-case screen id
    std::map<QString, FrameState> frames; // by upper-case screen id

    bool operator==(const DashState&) const = default;
    bool isEqual(const DashState& other) const { return *this == other; }

    // Never fails: a missing or unreadable file gives the empty record. Uploads of a push
    // that never finished are queued for deletion. Writes nothing.
    static DashState load(const SupportFolder& folder);
    // Writes the record atomically; failures are logged and leave the old file whole.
    // A file that cannot be read is first kept aside as "state.json.unreadable" (or the
    // next free numbered name), and nothing is saved when that fails.
    bool save(const SupportFolder& folder) const;

    // The Frame record of a screen, or the empty one; the record is not changed.
    FrameState frameState(const QUuid& screenID) const;
    // Every content id the record knows as the program's own, repeats included.
    std::vector<QString> allOwnContentIDs() const;
    // Moves the single-Frame bookkeeping into the screen's Frame record.
    void moveFrameStateToScreen(const QUuid& screenID);
    // At start-up, once the settings have screens: moves bookkeeping left from the time of
    // a single Frame into the first Frame screen. True when the record changed (save it).
    bool moveSingleFrameToFirstFrameScreen(const DashSettings& settings);

    // The file's form: pretty-printed, keys sorted, dates as whole-second UTC ISO 8601.
    QByteArray encode() const;
    // Throws JsonError when the document as a whole cannot be read; a bad entry in
    // `screens` or `frames` only empties that map.
    static DashState decode(const QByteArray& bytes);

    static DashState fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// The key of a screen's entries in `screens` and `frames`.
QString screenKey(const QUuid& screenID);

} // namespace korvel
