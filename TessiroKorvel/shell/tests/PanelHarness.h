#pragma once

#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/MenuBarPanel.h"
#include "TessiroKorvel/shell/UpdateCheck.h"
#include "TessiroKorvel/shell/WindowRegistry.h"
#include "TessiroKorvel/sources/HttpClient.h"

#include <memory>

namespace korvel::testing {

// The panel over the model harness: fake screens and TVs, the recording update pipeline,
// a release check that is never run, and a colour scheme the test picks.
struct PanelHarness
{
    explicit PanelHarness(Appearance appearance = Appearance::light)
        : scheme(appearance)
    {
        UpdateCheck::Environment env;
        env.manifest = QUrl(QStringLiteral("http://127.0.0.1:9/korvel.json"));
        env.clock = app.clock;
        env.http = std::make_shared<HttpClient>(app.clock);
        updates = std::make_unique<UpdateCheck>(std::move(env));
    }

    ~PanelHarness() { panel.reset(); }

    MenuBarPanel& make(const DashSettings& settings)
    {
        app.make(settings);
        panel = std::make_unique<MenuBarPanel>(*app.model, *updates, windows, scheme);
        panel->resize(panel->sizeHint());
        return *panel;
    }

    AppHarness app;
    ColorScheme scheme;
    WindowRegistry windows;
    std::unique_ptr<UpdateCheck> updates;
    std::unique_ptr<MenuBarPanel> panel;
};

} // namespace korvel::testing
