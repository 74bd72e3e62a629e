#include "color/engine/ColorPipeline.h"

#include <algorithm>
#include <cmath>

namespace dorvik {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

std::array<double, 3> multiply(const Matrix& m, const std::array<double, 3>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Matrix inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out;
    out[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
              (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    out[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
              (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    out[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
              (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return out;
}

// Linear Rec.709 (D65) to CIE XYZ.
constexpr Matrix rec709ToXYZ{{
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
}};

// The Bradford cone response used for the von Kries adaptation.
constexpr Matrix bradford{{
    {0.8951, 0.2664, -0.1614},
    {-0.7502, 1.7135, 0.0367},
    {0.0389, -0.0685, 1.0296},
}};

// Rec.709 luma weights, applied to encoded values as video luma is.
constexpr double lumaR = 0.2126, lumaG = 0.7152, lumaB = 0.0722;

// The Planckian locus in CIE 1960 (u, v), Krystek's rational approximation (1000 K to 15000 K).
std::array<double, 2> planckianUV(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                     (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                     (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

}  // namespace

double ColorPipeline::toLinear(double e) {
    if (e < 0.0) return -toLinear(-e);
    return e < 0.081 ? e / 4.5 : std::pow((e + 0.099) / 1.099, 1.0 / 0.45);
}

double ColorPipeline::toEncoded(double l) {
    if (l < 0.0) return -toEncoded(-l);
    return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
}

std::array<double, 3> ColorPipeline::whiteXYZ(double kelvin, double tint) {
    const double t = std::clamp(std::isnan(kelvin) ? 6500.0 : kelvin, 1000.0, 15000.0);
    const auto [u, v] = planckianUV(t);
    const auto [u2, v2] = planckianUV(t + 1.0);
    // Unit normal to the locus pointing away from green (towards magenta), i.e. towards smaller v.
    double nu = v2 - v, nv = -(u2 - u);
    if (nv > 0.0) nu = -nu, nv = -nv;
    const double length = std::hypot(nu, nv);
    const double offset = (std::isnan(tint) ? 0.0 : tint) / 3000.0;
    const double uu = u + offset * nu / length, vv = v + offset * nv / length;
    const double d = 2.0 * uu - 8.0 * vv + 4.0;
    const double x = 3.0 * uu / d, y = 2.0 * vv / d;
    return {x / y, 1.0, (1.0 - x - y) / y};
}

std::array<std::array<double, 3>, 3> ColorPipeline::adaptation(std::array<double, 2> from, std::array<double, 2> to) {
    const auto lmsFrom = multiply(bradford, whiteXYZ(from[0], from[1]));
    const auto lmsTo = multiply(bradford, whiteXYZ(to[0], to[1]));
    Matrix scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = lmsTo[i] / lmsFrom[i];
    const Matrix xyz = multiply(inverse(bradford), multiply(scale, bradford));
    return multiply(inverse(rec709ToXYZ), multiply(xyz, rec709ToXYZ));
}

ColorPipeline::ToneCurve ColorPipeline::toneCurve(double s, double m, double h) {
    // Monotone cubic (Fritsch–Carlson): passes through the five points and never overshoots between them.
    ToneCurve c;
    c.y = {0.0, 0.25 + 0.25 * s, 0.5 + 0.25 * m, 0.75 + 0.25 * h, 1.0};
    constexpr double step = 0.25;
    std::array<double, 4> secant;
    for (int k = 0; k < 4; ++k) secant[k] = (c.y[k + 1] - c.y[k]) / step;
    c.slope[0] = secant[0];
    c.slope[4] = secant[3];
    for (int k = 1; k < 4; ++k)
        c.slope[k] = secant[k - 1] * secant[k] <= 0.0 ? 0.0 : (secant[k - 1] + secant[k]) / 2.0;
    for (int k = 0; k < 4; ++k) {
        if (secant[k] == 0.0) {
            c.slope[k] = c.slope[k + 1] = 0.0;
            continue;
        }
        const double a = c.slope[k] / secant[k], b = c.slope[k + 1] / secant[k];
        const double r = a * a + b * b;
        if (r > 9.0) {
            const double tau = 3.0 / std::sqrt(r);
            c.slope[k] = tau * a * secant[k];
            c.slope[k + 1] = tau * b * secant[k];
        }
    }
    return c;
}

double ColorPipeline::ToneCurve::operator()(double x) const {
    if (!(x > 0.0) || x >= 1.0) return x;
    constexpr double step = 0.25;
    const int k = std::min(static_cast<int>(x / step), 3);
    const double t = (x - k * step) / step;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * step * slope[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
           (t3 - t2) * step * slope[k + 1];
}

ColorPipeline::ColorPipeline(Steps steps) : steps_(std::move(steps)) {
    if (steps_.temperatureTint) {
        const auto [temperature, tint] = *steps_.temperatureTint;
        // The light of the picture moves from the target neutral to the grade's neutral.
        whiteBalance_ = adaptation({6500.0, 0.0}, {6500.0 - 2000.0 * temperature, 50.0 * tint});
    }
    if (steps_.toneCurve) curve_ = toneCurve((*steps_.toneCurve)[0], (*steps_.toneCurve)[1], (*steps_.toneCurve)[2]);
}

ColorPipeline::Rgb ColorPipeline::evaluateInput(double r, double g, double b) const {
    Rgb c{r, g, b};
    if (steps_.inputTransform) c = steps_.inputTransform->sample(c[0], c[1], c[2]);
    if (steps_.lut) {
        const double t = steps_.lutIntensity;
        if (t > 0.001) {
            const Rgb after = steps_.lut->sample(c[0], c[1], c[2]);
            if (t >= 0.999)
                c = after;
            else
                for (int i = 0; i < 3; ++i) c[i] = (1.0 - t) * c[i] + t * after[i];
        }
    }
    return c;
}

ColorPipeline::Rgb ColorPipeline::evaluateAdjustments(Rgb c, const Rgb* linear) const {
    // Exposure and white balance both work in linear light: the colour is decoded once before them and encoded
    // once after them (decoding an encoded value gives it back), which saves most of a bake's time.
    if (steps_.exposure || steps_.temperatureTint) {
        Rgb decoded = linear ? *linear : Rgb{toLinear(c[0]), toLinear(c[1]), toLinear(c[2])};
        if (steps_.exposure) {
            const double gain = std::exp2(*steps_.exposure);
            for (double& v : decoded) v *= gain;
        }
        if (steps_.temperatureTint) decoded = multiply(whiteBalance_, decoded);
        for (int i = 0; i < 3; ++i) c[i] = toEncoded(decoded[i]);
    }
    if (steps_.toneCurve)
        for (double& v : c) v = curve_(v);
    if (steps_.colorControls) {
        const double saturation = 1.0 + (*steps_.colorControls)[0];
        const double contrast = 1.0 + (*steps_.colorControls)[1];
        const double luma = lumaR * c[0] + lumaG * c[1] + lumaB * c[2];
        for (double& v : c) v = (luma + saturation * (v - luma) - 0.5) * contrast + 0.5;
    }
    return c;
}

}  // namespace dorvik
