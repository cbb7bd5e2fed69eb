#pragma once

#include "frametv/FramePower.h"

#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vantrel {

// Starts a title in the Frame's Apple TV app the way a person with the remote would: wakes the
// TV, leaves Art Mode, restarts the app, goes to Search, types the title on the app's on-screen
// keyboard with arrow and select keys and opens the first result. The key sequences assume the
// app's screen layout; nothing on the TV confirms them.
namespace FrameWatch {

// The search keyboard's five letter rows, top first; the space is alone on a sixth row below.
const QStringList& keyboardRows();

struct TypingPlan
{
    QString text; // what is typed: lower-case ASCII letters and single spaces
    QStringList typing; // the keys that type it, starting on the space
    QStringList leaving; // the keys that then move to the first search result

    bool operator==(const TypingPlan&) const = default;
};

// Lower-cases the title and keeps only the letters the keyboard has (a to z) and single
// spaces between them; everything else is dropped.
TypingPlan typingPlan(const QString& title);

// Where the run reaches the TV; tests point it at a fake one.
struct Environment
{
    FramePower::Environment power;
    int restPort = 8001;
};

// Runs the whole sequence and returns the remote channel's token to keep. A title with nothing
// to type fails with FrameError::unsupported before anything is sent.
QCoro::Task<std::optional<QString>> play(QString host, QString title, std::optional<QString> mac,
    std::optional<QString> token, QString clientName, bool pickProfile, bool pressPlay,
    FramePower::Progress progress = {}, Environment environment = {});

} // namespace FrameWatch
} // namespace vantrel
