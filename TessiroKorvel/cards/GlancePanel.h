#pragma once

#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/Glance.h"
#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/Complication.h"
#include "TessiroKorvel/model/WeatherReport.h"

#include <memory>

namespace korvel {

struct DashSnapshot;

// The face of an all-in-one card: the date and a corner widget, the face's panel slots
// sharing the panel's list rows, and the footer. Drawn in the palette (and at its zoom)
// and with the calendar that the layout puts in the environment; it fills the space it
// is offered, the footer at the bottom. `extra` adds rows to every slot column; with
// `columns` of 2 or more the slots stand in two columns.
layout::View GlancePanel(std::shared_ptr<const DashSnapshot> snapshot, int extra, int columns, CardKind kind);

// The panel's widgets, in the palette the environment holds.
// A big figure over a one-line caption, right-aligned, with an optional symbol before it.
layout::View CornerStat(const Glance::Stat& stat);
// A figure and a text on one baseline.
layout::View InlineStat(const QString& lead, const QString& text);
// The weather now, and tomorrow's under it when the report has it.
layout::View MiniWeather(const WeatherReport& weather);

// One panel slot given its row budget; nothing for a complication that is no panel widget.
layout::View GlanceSlot(Complication slot, std::shared_ptr<const DashSnapshot> snapshot, int budget);

} // namespace korvel
