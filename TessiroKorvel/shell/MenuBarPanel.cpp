/*
 * Builds the tray panel: a header with icon, title and status line, a problem banner, either the
 * empty-screens card or one ScreenCard per screen, an update notice, the update button,
 * collapsible quick settings and a footer of window buttons. refresh rebuilds everything that
 * depends on the model and the update check. It runs on each relevant model signal, on a new
 * link-failure check, and once a minute just after each minute boundary through a single-shot
 * timer. restyle recolours by appearance and also runs at the end of every refresh.
 */
#include "TessiroKorvel/shell/MenuBarPanel.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/EmptyScreens.h"
#include "TessiroKorvel/shell/MenuBarIcon.h"
#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/ProblemBanner.h"
#include "TessiroKorvel/shell/QuickSettings.h"
#include "TessiroKorvel/shell/UpdateButton.h"
#include "TessiroKorvel/shell/UpdateCheck.h"
#include "TessiroKorvel/shell/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvel {

namespace {

// Footer buttons share a flat, semibold, pointing-hand look; their colours and icons are set later
// in restyle.
QPushButton* footerButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(panelLook::font(12, layout::Font::Weight::semibold));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MenuBarPanel::MenuBarPanel(
    AppModel& model, UpdateCheck& updates, WindowRegistry& windows, ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_updates(updates)
    , m_windows(windows)
    , m_scheme(scheme)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(QStringLiteral("Tessiro Korvel"), this))
    , m_status(new QLabel(this))
    , m_banner(new ProblemBanner(scheme, this))
    , m_empty(new EmptyScreens(
          scheme,
          [this] {
              // The Schedule tab, whatever the settings window last showed.
              openWindow(WindowRegistry::settings, QStringLiteral("schedule"));
          },
          this))
    , m_cardsBox(new QWidget(this))
    , m_cardsColumn(new QVBoxLayout(m_cardsBox))
    , m_notice(new QPushButton(this))
    , m_update(new UpdateButton(model, scheme, this))
    , m_quickToggle(new QToolButton(this))
    , m_quick(new QuickSettings(model, scheme, this))
    , m_previewButton(footerButton(QStringLiteral("Preview"), this))
    , m_settingsButton(footerButton(QStringLiteral("Settings"), this))
    , m_quit(footerButton(QStringLiteral("Quit"), this))
    , m_minute(new QTimer(this))
{
    // The panel width is fixed; the sections below are fixed to this width less the 16-pixel
    // margins on both sides.
    setFixedWidth(panelWidth);
    setWindowTitle(QStringLiteral("Tessiro Korvel"));
    // The default link-failure check asks the model's Apple TV link; setLinkFailed can replace it.
    m_linkFailed = [&model](const QUuid& screenID) { return appleTVLinkFailed(model, screenID); };
    setWindowIcon(MenuBarIcon::appIcon());

    m_icon->setPixmap(MenuBarIcon::appIcon().pixmap(38, 38));
    m_icon->setFixedSize(38, 38);
    m_icon->setScaledContents(true);
    m_title->setFont(panelLook::titleFont(21));
    m_status->setFont(panelLook::font(12, layout::Font::Weight::regular));
    m_status->setTextFormat(Qt::PlainText);
    // An ignored horizontal policy lets a long status line be clipped instead of widening the
    // fixed-width panel.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    titles->addWidget(m_status);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(8);

    m_notice->setFont(panelLook::font(12, layout::Font::Weight::semibold));
    m_notice->setCursor(Qt::PointingHandCursor);
    connect(m_notice, &QPushButton::clicked, this, [this] { m_updates.openDownload(); });

    m_quickToggle->setText(QStringLiteral("Quick settings"));
    m_quickToggle->setFont(panelLook::font(13, layout::Font::Weight::semibold));
    m_quickToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_quickToggle->setArrowType(Qt::RightArrow);
    // Checkable, so toggled carries the open state; the arrow points down while the quick settings
    // are open.
    m_quickToggle->setCheckable(true);
    m_quickToggle->setAutoRaise(true);
    m_quick->setVisible(false);
    connect(m_quickToggle, &QToolButton::toggled, this, [this](bool open) {
        m_quickToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_quick->setVisible(open);
        // The layout uses SetFixedSize, so adjustSize makes the panel grow or shrink with the
        // quick settings.
        adjustSize();
    });

    // Windows that are not built yet have no button.
    m_previewButton->setVisible(m_windows.has(WindowRegistry::preview));
    m_settingsButton->setVisible(m_windows.has(WindowRegistry::settings));
    // The empty card's button also opens settings, so it is hidden together with the Settings
    // button when that window is absent.
    m_empty->button()->setVisible(m_windows.has(WindowRegistry::settings));
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openWindow(WindowRegistry::preview); });
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { openWindow(WindowRegistry::settings); });
    connect(m_quit, &QPushButton::clicked, this, &MenuBarPanel::quitRequested);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(14);
    footer->addWidget(m_previewButton);
    footer->addWidget(m_settingsButton);
    footer->addStretch(1);
    footer->addWidget(m_quit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // SetFixedSize makes the panel's size follow its content's size hint, so hidden sections take
    // no space.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(header);
    column->addWidget(m_banner);
    column->addWidget(m_empty);
    column->addWidget(m_cardsBox);
    column->addWidget(m_notice);
    column->addWidget(m_update);
    column->addWidget(m_quickToggle);
    column->addWidget(m_quick);
    column->addLayout(footer);
    for (QWidget* section : { static_cast<QWidget*>(m_banner), static_cast<QWidget*>(m_empty), m_cardsBox,
             static_cast<QWidget*>(m_notice), static_cast<QWidget*>(m_update), static_cast<QWidget*>(m_quick) })
        section->setFixedWidth(panelWidth - 32);

    auto refreshNow = [this] { refresh(); };
    connect(&m_model, &AppModel::settingsChanged, this, refreshNow);
    connect(&m_model, &AppModel::stateChanged, this, refreshNow);
    connect(&m_model, &AppModel::pushingChanged, this, refreshNow);
    connect(&m_model, &AppModel::pushStepChanged, this, refreshNow);
    connect(&m_model, &AppModel::thumbnailsChanged, this, refreshNow);
    connect(&m_model, &AppModel::accessEpochChanged, this, refreshNow);
    connect(&m_updates, &UpdateCheck::availableChanged, this, refreshNow);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &MenuBarPanel::restyle);
    // Single-shot and restarted after each timeout, so every interval is worked out anew from the
    // clock and does not drift.
    m_minute->setSingleShot(true);
    connect(m_minute, &QTimer::timeout, this, [this] {
        refresh();
        scheduleMinute();
    });
    scheduleMinute();
    restyle();
    // restyle runs first here, and refresh calls restyle again when it finishes.
    refresh();
}

MenuBarPanel::~MenuBarPanel() = default;

// False when there is no Apple TV link or it keeps nothing for this screen; only a kept link in
// the failed state counts.
bool MenuBarPanel::appleTVLinkFailed(const AppModel& model, const QUuid& screenID)
{
    const AppleTVLink* link = model.appleTV();
    const std::optional<AppleTVLink::Link> kept = link ? link->link(screenID) : std::nullopt;
    return kept && kept->state == AppleTVLink::Link::State::failed;
}

void MenuBarPanel::setLinkFailed(ScreenCard::LinkFailed linkFailed)
{
    m_linkFailed = std::move(linkFailed);
    refresh();
}

std::vector<ScreenCard*> MenuBarPanel::cards() const
{
    return m_cards;
}

QString MenuBarPanel::statusLine(const AppModel& model, Moment now)
{
    const DashSettings& settings = model.settings();
    const auto enabled
        = std::count_if(settings.screens.begin(), settings.screens.end(), [](const Screen& s) { return s.enabled; });
    // Counts only enabled screens, in the singular for exactly one: 0 gives "0 screens".
    QString text = enabled == 1 ? QStringLiteral("1 screen") : QString::number(enabled) + QStringLiteral(" screens");
    // A paused schedule wins over any next time; with no next change date only the count is shown.
    if (!settings.autoPush)
        return text + QStringLiteral(" \u00b7 schedule paused");
    const std::optional<Moment> next = model.nextChangeDate();
    if (!next)
        return text;
    // A next change at or before now reads as updating soon.
    if (next->secondsSince(now) <= 0)
        return text + QStringLiteral(" \u00b7 updating soon");
    const LocalCalendar& calendar = model.calendar();
    return text + QStringLiteral(" \u00b7 next at ")
        + calendar.format(*next, calendar.isSameDay(*next, now) ? QStringLiteral("jmm") : QStringLiteral("EEEjmm"));
}

// Missing access wins over screen errors, with the missing names joined by " and ". Otherwise the
// first enabled screen in settings order that has a last error gives the text; disabled screens
// are ignored.
std::optional<QString> MenuBarPanel::problemText(const AppModel& model)
{
    const QStringList missing = model.missingAccess(model.settings());
    if (!missing.isEmpty())
        return QStringLiteral("Waiting for permission to read ") + missing.join(QStringLiteral(" and "))
            + QStringLiteral(". Allow it in Settings.");
    for (const Screen& screen : model.settings().screens) {
        if (!screen.enabled)
            continue;
        const ScreenState state = model.screenState(screen.id);
        if (state.lastError)
            return screen.name + QStringLiteral(": ") + *state.lastError;
    }
    return std::nullopt;
}

void MenuBarPanel::refresh(std::optional<Moment> at)
{
    // Callers can pass a fixed time; otherwise the model's clock is used.
    const Moment now = at.value_or(m_model.now());
    m_status->setText(statusLine(m_model, now));
    const std::optional<QString> problem = problemText(m_model);
    m_banner->setVisible(problem.has_value());
    if (problem)
        m_banner->setText(*problem);

    // Cards are kept by screen id and put in the settings' order.
    const std::vector<Screen>& screens = m_model.settings().screens;
    m_empty->setVisible(screens.empty());
    m_cardsBox->setVisible(!screens.empty());
    // Each screen takes its existing card out of m_cards, so the cards still left there afterwards
    // belong to removed screens and are deleted. A second screen with a duplicate id gets a fresh
    // card, because the first match was already taken out.
    std::vector<ScreenCard*> next;
    for (const Screen& screen : screens) {
        auto it = std::find_if(
            m_cards.begin(), m_cards.end(), [&](ScreenCard* card) { return card->screen().id == screen.id; });
        ScreenCard* card = nullptr;
        if (it != m_cards.end()) {
            card = *it;
            m_cards.erase(it);
        } else {
            card = new ScreenCard(m_model, m_scheme, m_cardsBox);
        }
        card->setScreen(screen, now, m_linkFailed);
        next.push_back(card);
    }
    for (ScreenCard* gone : m_cards)
        delete gone;
    m_cards = std::move(next);
    // Removing and reinserting each card at its index makes the layout order match the settings
    // order; new cards, parented to the box but not yet in the layout, join it here.
    for (size_t i = 0; i < m_cards.size(); ++i) {
        m_cardsColumn->removeWidget(m_cards[i]);
        m_cardsColumn->insertWidget(int(i), m_cards[i]);
    }

    const std::optional<UpdateCheck::Release>& release = m_updates.available();
    m_notice->setVisible(release.has_value());
    if (release) {
        const Appearance a = m_scheme.appearance();
        m_notice->setText(QStringLiteral("Korvel ") + release->version + QStringLiteral(" is ready to download"));
        // The notice icon colour matches the notice ink that restyle picks for the same
        // appearance.
        const QColor ink = a == Appearance::dark ? QColor(0xfd, 0xea, 0xb5) : QColor(0x6b, 0x4d, 0x07);
        m_notice->setIcon(QIcon(panelLook::symbol(QStringLiteral("arrow.down.circle.fill"), ink, 14)));
    }
    // Restyles after the content changes, so the notice and labels use the current colours.
    restyle();
}

void MenuBarPanel::restyle()
{
    const Appearance a = m_scheme.appearance();
    const QString ink = panelLook::css(panelLook::ink(a));
    const QString secondary = panelLook::css(panelLook::secondary(a));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    const QColor noticeFill = a == Appearance::dark ? QColor(0x4a, 0x3d, 0x1a) : QColor(0xfd, 0xf1, 0xcf);
    const QColor noticeInk = a == Appearance::dark ? QColor(0xfd, 0xea, 0xb5) : QColor(0x6b, 0x4d, 0x07);
    m_notice->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                           " border-radius: 10px; padding: 8px 12px; text-align: left; }")
                                .arg(panelLook::css(noticeFill), panelLook::css(noticeInk)));
    m_quickToggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(secondary));
    const QString footer = QStringLiteral("QPushButton { color: %1; border: none; padding: 2px; }").arg(secondary);
    m_previewButton->setIcon(QIcon(panelLook::symbol(QStringLiteral("eye"), panelLook::secondary(a), 13)));
    m_settingsButton->setIcon(QIcon(panelLook::symbol(QStringLiteral("gearshape"), panelLook::secondary(a), 13)));
    m_quit->setIcon(QIcon(panelLook::symbol(QStringLiteral("power"), panelLook::secondary(a), 13)));
    for (QPushButton* button : { m_previewButton, m_settingsButton, m_quit })
        button->setStyleSheet(footer);
    update();
}

void MenuBarPanel::scheduleMinute()
{
    // At the start of the next minute by the model's clock.
    const double seconds = m_model.now().unixSeconds();
    // Time left to the next minute: at 125.3 seconds fmod gives 5.3 and left is 54.7, so the timer
    // fires after 54,750 ms, 50 ms past the boundary, so the refresh lands after the minute has
    // turned.
    const double left = 60.0 - std::fmod(seconds, 60.0);
    m_minute->start(int(left * 1000.0) + 50);
}

void MenuBarPanel::openWindow(const QString& id, const QString& route)
{
    m_windows.open(id, route);
}

void MenuBarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole panel with the background of the current appearance; the child widgets paint
    // over it.
    painter.fillRect(rect(), panelLook::background(m_scheme.appearance()));
}

} // namespace korvel
