/*
 * Picks frame-bezel and line colours from a picture. The picture is shrunk to a 48×48 sample, and
 * its pixels are grouped by a fixed number of k-means rounds into dominant colours. bezelColor
 * turns the most saturated sizeable cluster into a tone chosen by BezelMode. defaultLineColor and
 * contrastingColor derive readable colours by moving brightness away from a reference.
 */
#include "Compositor.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantrel::Compositor {
namespace {

constexpr int sampleSide = 48;
constexpr int iterations = 8;

using Sample = std::array<double, 3>;

std::vector<Sample> pixelSample(const QImage& picture)
{
    // Drawing into a transparent 48×48 premultiplied surface scales every picture to the same 2304
    // samples. Transparent areas read as black, because their premultiplied channels are zero.
    QImage surface(sampleSide, sampleSide, QImage::Format_RGBA8888_Premultiplied);
    if (surface.isNull())
        return {};
    surface.fill(Qt::transparent);
    {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, sampleSide, sampleSide), picture);
    }
    std::vector<Sample> samples;
    samples.reserve(sampleSide * sampleSide);
    for (int y = 0; y < sampleSide; ++y) {
        const uchar* row = surface.constScanLine(y);
        for (int x = 0; x < sampleSide; ++x) {
            const uchar* px = row + x * 4;
            // RGBA8888 stores bytes as R, G, B, A, so px[0..2] are red, green and blue scaled to
            // 0..1; alpha is ignored.
            samples.push_back({ px[0] / 255.0, px[1] / 255.0, px[2] / 255.0 });
        }
    }
    return samples;
}

double distance2(const Sample& a, const Sample& b)
{
    const double dr = a[0] - b[0];
    const double dg = a[1] - b[1];
    const double db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

} // namespace

QList<DominantColor> dominantColors(const QImage& picture, int clusterCount)
{
    const std::vector<Sample> samples = pixelSample(picture);
    if (samples.empty() || clusterCount < 1)
        return { DominantColor { 1.0, RGB { 0.5, 0.5, 0.5 } } };

    const size_t n = samples.size();
    const size_t k = size_t(clusterCount);
    std::vector<Sample> centres(k);
    for (size_t i = 0; i < k; ++i)
        centres[i] = samples[std::min(n - 1, i * n / k)];

    std::vector<size_t> counts(k, 0);
    // There are exactly eight rounds, with no convergence test. Ties go to the lower cluster
    // index, because only a strictly smaller distance changes the choice.
    for (int round = 0; round < iterations; ++round) {
        std::vector<Sample> sums(k, Sample { 0, 0, 0 });
        std::fill(counts.begin(), counts.end(), 0);
        for (const Sample& s : samples) {
            size_t best = 0;
            double bestDistance = distance2(s, centres[0]);
            for (size_t c = 1; c < k; ++c) {
                const double d = distance2(s, centres[c]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            ++counts[best];
            for (int ch = 0; ch < 3; ++ch)
                sums[best][ch] += s[ch];
        }
        for (size_t c = 0; c < k; ++c) {
            // An empty cluster keeps its old centre and is left out of the result below.
            if (counts[c] == 0)
                continue;
            for (int ch = 0; ch < 3; ++ch)
                centres[c][ch] = sums[c][ch] / double(counts[c]);
        }
    }

    std::vector<std::pair<size_t, Sample>> clusters;
    for (size_t c = 0; c < k; ++c) {
        if (counts[c] > 0)
            clusters.emplace_back(counts[c], centres[c]);
    }
    // Largest first; stable_sort keeps equal counts in cluster order. The shares sum to 1, since
    // each sample is counted in exactly one cluster.
    std::stable_sort(clusters.begin(), clusters.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    QList<DominantColor> result;
    for (const auto& [count, centre] : clusters)
        result.append(DominantColor { double(count) / double(n), RGB { centre[0], centre[1], centre[2] } });
    return result;
}

RGB bezelColor(const QImage& picture, const BezelMode& mode)
{
    if (mode.kind == BezelMode::Kind::custom)
        return mode.custom;

    const QList<DominantColor> dominant = dominantColors(picture, 6);
    std::optional<RGB> base;
    double baseSaturation = -1;
    for (const DominantColor& candidate : dominant) {
        // Clusters under 8% are ignored. Among the rest the most saturated wins, and equal
        // saturation keeps the earlier, larger one.
        if (candidate.share < 0.08)
            continue;
        const double saturation = candidate.color.hsv().s;
        if (saturation > baseSaturation) {
            baseSaturation = saturation;
            base = candidate.color;
        }
    }
    // With six clusters one always holds at least a sixth of the pixels; this is only a guard.
    const RGB::HSV hsv = base.value_or(dominant.first().color).hsv();
    // Keeps a hue in [0,1); for example, 0.7 + 0.5 = 1.2 wraps to 0.2.
    auto wrap = [](double hue) { return hue - std::floor(hue); };

    switch (mode.kind) {
    case BezelMode::Kind::complement:
        // Uses the opposite hue. Saturation is capped and compressed into 0.05–0.41, and value
        // falls in 0.22–0.40, with darker bases giving brighter bezels.
        return RGB::fromHSV(wrap(hsv.h + 0.5), std::min(hsv.s, 0.45) * 0.8 + 0.05, (1 - hsv.v) * 0.18 + 0.22);
    case BezelMode::Kind::dominant:
        return RGB::fromHSV(hsv.h, std::min(hsv.s, 0.6), std::max(hsv.v * 0.35, 0.12));
    case BezelMode::Kind::analogous:
        return RGB::fromHSV(wrap(hsv.h + 0.08), std::min(hsv.s, 0.4), 0.28);
    case BezelMode::Kind::dark:
        return RGB::fromHSV(hsv.h, 0.1, 0.12);
    case BezelMode::Kind::light:
        return RGB::fromHSV(hsv.h, 0.06, 0.9);
    case BezelMode::Kind::custom:
        return mode.custom;
    }
    return mode.custom;
}

RGB defaultLineColor(RGB bezel)
{
    const RGB::HSV hsv = bezel.hsv();
    // Gives a light line on a dark bezel and a dark line on a light one; for example, a bezel of
    // value 0.3 gets 0.82.
    return RGB::fromHSV(hsv.h, std::min(hsv.s, 0.3), hsv.v < 0.5 ? 0.82 : 0.25);
}

RGB contrastingColor(RGB colour, RGB reference)
{
    const double vr = reference.hsv().v;
    const RGB::HSV c = colour.hsv();
    // Colours already 0.35 apart in value are kept. Otherwise only the value moves, to 0.45 from
    // the reference: a reference of 0.6 with a colour of 0.5 gives 0.15.
    if (std::abs(c.v - vr) >= 0.35)
        return colour;
    const double target = vr >= 0.5 ? std::max(vr - 0.45, 0.0) : std::min(vr + 0.45, 1.0);
    return RGB::fromHSV(c.h, c.s, target);
}

} // namespace vantrel::Compositor
