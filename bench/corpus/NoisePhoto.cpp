/*
 * Paints an RGB picture one channel at a time: each channel's value is a base level, plus a light
 * that fades from top to bottom, plus three octaves of value noise, plus one-pixel grain from a
 * xorshift generator, clamped to 0–255. Grids, base levels and grain are all drawn from the seed
 * in a fixed order, and that order is what makes the same seed give the same pixels.
 */
#include "NoisePhoto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A grid of random values, read back with bilinear interpolation: one octave of value noise.
class ValueGrid {
public:
    // Two columns and two rows beyond width / cell keep at() in range: for x below width, x0 + 1
    // is at most width / cell + 1.
    ValueGrid(int width, int height, int cell, std::mt19937 &random)
        : cell_(cell), columns_(width / cell + 2), rows_(height / cell + 2),
          values_(static_cast<size_t>(columns_) * rows_)
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (float &v : values_)
            v = unit(random);
    }

    float at(int x, int y) const
    {
        const float fx = float(x) / cell_, fy = float(y) / cell_;
        const int x0 = int(fx), y0 = int(fy);
        const float tx = smooth(fx - x0), ty = smooth(fy - y0);
        const float top = lerp(value(x0, y0), value(x0 + 1, y0), tx);
        const float bottom = lerp(value(x0, y0 + 1), value(x0 + 1, y0 + 1), tx);
        return lerp(top, bottom, ty);
    }

private:
    // Smoothstep: 0 and 1 stay put and 0.5 stays 0.5, with a flat slope at both ends, so
    // neighbouring cells join without a crease.
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }
    float value(int x, int y) const { return values_[static_cast<size_t>(y) * columns_ + x]; }

    int cell_, columns_, rows_;
    std::vector<float> values_;
};

struct Octave {
    int cell;
    float weight;
};

// Each octave is a cell size in pixels and the largest amount it can add or take away.
constexpr std::array octaves{Octave{900, 70.0f}, Octave{260, 35.0f}, Octave{60, 14.0f}};

} // namespace

QImage makeNoisePhoto(int width, int height, quint32 seed)
{
    std::mt19937 random(seed);
    std::vector<ValueGrid> grids;
    for (int channel = 0; channel < 3; ++channel)
        for (const Octave &o : octaves)
            grids.emplace_back(width, height, o.cell, random);
    std::uniform_real_distribution<float> base(70.0f, 170.0f);
    // Drawn after every grid, so the base colour comes from the seed as well.
    const std::array<float, 3> mean{base(random), base(random), base(random)};

    QImage image(width, height, QImage::Format_RGB888);
    quint32 grain = seed * 2654435761u + 1u;
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        // Plus 30 on the first row, 0 halfway down, nearly minus 30 on the last.
        const float light = 30.0f * (1.0f - 2.0f * float(y) / height); // brighter towards the top
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                float v = mean[channel] + light;
                for (size_t o = 0; o < octaves.size(); ++o)
                    v += octaves[o].weight * grids[channel * octaves.size() + o].at(x, y);
                grain ^= grain << 13; grain ^= grain >> 17; grain ^= grain << 5;
                // The low five bits, 0 to 31, become a grain of −16 to +15.
                v += float(int(grain & 31u) - 16);
                line[3 * x + channel] = uchar(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
    return image;
}
