/*
 * Builds the quick-settings section: a grid of chips with one per deck card and four to a row, two
 * segmented pickers for the refresh interval and for what guests see, and the automatic-run
 * checkbox. Each control copies the model's settings, changes one field and stores them back. The
 * model's settingsChanged then calls refresh, which grows or shrinks the chips to fit the deck and
 * sets every checked mark from the settings. restyle recolours the captions, segments and checkbox
 * when the appearance changes.
 */
#include "TessiroKorvel/shell/QuickSettings.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/shell/ChipButton.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

namespace {

QPushButton* segment(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setCheckable(true);
    button->setFont(panelLook::font(12, layout::Font::Weight::regular));
    // The expanding width lets the segments of one picker share its row equally.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

QuickSettings::QuickSettings(AppModel& model, ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scheme(scheme)
    , m_grid(new QGridLayout)
    , m_refresh(new QButtonGroup(this))
    , m_privacy(new QButtonGroup(this))
    , m_auto(new QCheckBox(QStringLiteral("Run the schedule automatically"), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 1);
    // Adding the grid to the column gives the grid its parent; refresh fills it with chips later.
    column->addLayout(m_grid);

    // The lambda captures the constructor's locals by reference and is called only here, while
    // column still exists. Each button's group id is the value it stands for, so a click hands
    // that value straight to the handler.
    auto addPicker
        = [&](const QString& caption, QButtonGroup* group, const std::vector<std::pair<QString, int>>& rows) {
              auto* label = new QLabel(caption, this);
              label->setFont(panelLook::font(11, layout::Font::Weight::semibold));
              m_captions.push_back(label);
              auto* picker = new QHBoxLayout;
              picker->setSpacing(0);
              for (const auto& [title, tag] : rows) {
                  QPushButton* button = segment(title, this);
                  group->addButton(button, tag);
                  picker->addWidget(button);
              }
              group->setExclusive(false); // a value none of the segments offers selects none
              auto* box = new QVBoxLayout;
              box->setSpacing(4);
              box->addWidget(label);
              box->addLayout(picker);
              column->addLayout(box);
          };
    std::vector<std::pair<QString, int>> refreshRows;
    for (int minutes : refreshChoices)
        refreshRows.push_back({ refreshLabel(minutes), minutes });
    addPicker(QStringLiteral("Refresh every"), m_refresh, refreshRows);
    std::vector<std::pair<QString, int>> privacyRows;
    for (PrivacyMode mode :
        { PrivacyMode(PrivacyMode::titles), PrivacyMode(PrivacyMode::timesOnly), PrivacyMode(PrivacyMode::busy) })
        privacyRows.push_back({ privacyLabel(mode), int(mode.value()) });
    addPicker(QStringLiteral("Guests see"), m_privacy, privacyRows);

    m_auto->setFont(panelLook::font(12, layout::Font::Weight::regular));
    column->addWidget(m_auto);

    // Calling refresh right after storing sets the marks from the settings whether or not the
    // model signals. It also restores the mark that a second click on the selected segment
    // removes, because the group is not exclusive.
    connect(m_refresh, &QButtonGroup::idClicked, this, [this](int minutes) {
        DashSettings changed = m_model.settings();
        changed.refreshMinutes = minutes;
        m_model.setSettings(changed);
        refresh();
    });
    connect(m_privacy, &QButtonGroup::idClicked, this, [this](int mode) {
        DashSettings changed = m_model.settings();
        // The id is the case's integer value, turned back into a privacy mode.
        changed.privacy = PrivacyMode(PrivacyModeCase(mode));
        m_model.setSettings(changed);
        refresh();
    });
    // No refresh is needed here, because the box already shows what was clicked.
    connect(m_auto, &QCheckBox::clicked, this, [this](bool on) {
        DashSettings changed = m_model.settings();
        changed.autoPush = on;
        m_model.setSettings(changed);
    });
    connect(&m_model, &AppModel::settingsChanged, this, &QuickSettings::refresh);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &QuickSettings::restyle);
    refresh();
    restyle();
}

QString QuickSettings::chipSymbol(const DeckCard& card)
{
    // A card with a plain kind uses that kind's symbol; any other card is told apart by its glance
    // style.
    if (const std::optional<CardKind> kind = card.plainKind())
        return kind->symbolName();
    switch (card.style.value()) {
    case GlanceStyleCase::paper:
        return QStringLiteral("doc.plaintext");
    case GlanceStyleCase::photo:
        return QStringLiteral("photo");
    case GlanceStyleCase::full:
        return QStringLiteral("rectangle.inset.filled");
    case GlanceStyleCase::alongside:
        return QStringLiteral("rectangle.lefthalf.inset.filled");
    case GlanceStyleCase::frosted:
        return QStringLiteral("rectangle.inset.filled.on.rectangle");
    case GlanceStyleCase::grid:
        return QStringLiteral("square.grid.2x2");
    case GlanceStyleCase::wall:
        return QStringLiteral("sofa");
    case GlanceStyleCase::picture:
        return QStringLiteral("photo.artframe");
    case GlanceStyleCase::web:
        return QStringLiteral("globe");
    }
    // A style value that the switch does not name falls back to the plain-text symbol.
    return QStringLiteral("doc.plaintext");
}

QString QuickSettings::refreshLabel(int minutes)
{
    // Under an hour the label shows minutes, otherwise whole hours: 30 gives "30 min" and 120
    // gives "2 hr".
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 hr").arg(minutes / 60);
}

QString QuickSettings::privacyLabel(PrivacyMode mode)
{
    switch (mode.value()) {
    case PrivacyModeCase::titles:
        return QStringLiteral("Titles");
    case PrivacyModeCase::timesOnly:
        return QStringLiteral("Times only");
    case PrivacyModeCase::busy:
        return QStringLiteral("Busy");
    }
    // A case value outside the three gives an empty label.
    return QString();
}

void QuickSettings::setCardEnabled(size_t position, bool on)
{
    // By position: a chip acts on whatever card is at its place now, and on none when the
    // deck has shrunk under it.
    const DashSettings old = m_model.settings();
    if (position >= old.deck.size())
        return;
    // The whole settings are copied and only this card's flag changes, so every other field stays
    // as the model had it.
    DashSettings changed = old;
    changed.deck[position].enabled = on;
    m_model.setSettings(changed);
}

void QuickSettings::refresh()
{
    const DashSettings& settings = m_model.settings();
    const std::vector<DeckCard>& deck = settings.deck;
    // Surplus chips are deleted from the end, which also takes them out of the grid. New chips are
    // added at the end, so the existing chips keep their places.
    while (m_chips.size() > deck.size()) {
        delete m_chips.back();
        m_chips.pop_back();
    }
    while (m_chips.size() < deck.size()) {
        const size_t position = m_chips.size();
        auto* chip = new ChipButton(m_scheme, this);
        // The position is fixed when the chip is made; position 5, for example, sits in row 1,
        // column 1.
        connect(chip, &ChipButton::clicked, this, [this, position](bool on) { setCardEnabled(position, on); });
        m_grid->addWidget(chip, int(position / 4), int(position % 4));
        m_chips.push_back(chip);
    }
    // Every chip is refilled from its card, because the card at a given position may have changed.
    for (size_t i = 0; i < deck.size(); ++i) {
        m_chips[i]->setText(deck[i].title());
        m_chips[i]->setSymbol(chipSymbol(deck[i]));
        m_chips[i]->setChecked(deck[i].enabled);
    }
    // setChecked does not emit clicked or idClicked, so setting the marks here never writes the
    // settings back.
    for (QAbstractButton* button : m_refresh->buttons())
        button->setChecked(m_refresh->id(button) == settings.refreshMinutes);
    for (QAbstractButton* button : m_privacy->buttons())
        button->setChecked(m_privacy->id(button) == int(settings.privacy.value()));
    m_auto->setChecked(settings.autoPush);
}

void QuickSettings::restyle()
{
    const Appearance a = m_scheme.appearance();
    for (QLabel* caption : m_captions)
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::secondary(a))));
    // Unchecked segments take the card, ink and rule colours. The checked segment takes the teal
    // tint, its ink and a solid teal border.
    const QString segments
        = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 3px 4px; }"
                         "QPushButton:checked { background: %4; color: %5; border-color: %6; }")
              .arg(panelLook::css(panelLook::card(a)), panelLook::css(panelLook::ink(a)),
                  panelLook::css(panelLook::rule(a)), panelLook::css(panelLook::tint(TessiroColor::teal, a)),
                  panelLook::css(panelLook::tintInk(TessiroColor::teal, a)),
                  panelLook::css(panelLook::solid(TessiroColor::teal, a)));
    for (QButtonGroup* group : { m_refresh, m_privacy })
        for (QAbstractButton* button : group->buttons())
            button->setStyleSheet(segments);
    m_auto->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(panelLook::css(panelLook::ink(a))));
}

} // namespace korvel
