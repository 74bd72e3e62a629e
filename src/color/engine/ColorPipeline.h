#pragma once
// The steps of a grade as colour-to-colour maths, in their fixed order. The formulas and the encodings they
// work in are written down in docs/colour.md; a grade is baked from this into a GradeLUT.
#include "color/engine/ColorCube.h"

#include <array>
#include <memory>
#include <optional>

namespace dorvik {

class ColorPipeline {
public:
    using Rgb = std::array<double, 3>;

    // The steps that apply, each present only when the grade does not skip it.
    struct Steps {
        std::shared_ptr<const ColorCube> inputTransform;
        std::shared_ptr<const ColorCube> lut;
        double lutIntensity = 1.0;  // already clamped to 0…1
        std::optional<double> exposure;
        std::optional<std::array<double, 2>> temperatureTint;  // temperature, tint
        std::optional<std::array<double, 3>> toneCurve;        // shadows, midtones, highlights
        std::optional<std::array<double, 2>> colorControls;    // saturation, contrast

        bool empty() const {
            return !inputTransform && !lut && !exposure && !temperatureTint && !toneCurve && !colorControls;
        }
    };

    explicit ColorPipeline(Steps steps);

    const Steps& steps() const { return steps_; }

    // One colour through every step (encoded Rec.709 values in and out; no clamp at the end).
    Rgb evaluate(double r, double g, double b) const { return evaluateAdjustments(evaluateInput(r, g, b)); }
    // The same in two halves: the input transform and the LUT, which a drag of any other slider leaves as
    // they are, then the sliders' steps from exposure on.
    // `linear`, when given, is `c` already decoded by `toLinear`, which spares the first slider step's decoding.
    Rgb evaluateInput(double r, double g, double b) const;
    Rgb evaluateAdjustments(Rgb c, const Rgb* linear = nullptr) const;
    // Whether `evaluateInput` changes anything (an input transform or a LUT at a visible intensity).
    bool hasInputSteps() const { return steps_.inputTransform || (steps_.lut && steps_.lutIntensity > 0.001); }

    // Single steps, exposed for their own checks.
    static double toLinear(double encoded);
    static double toEncoded(double linear);
    // The white of a light at `kelvin` and `tint` (tint units, positive towards magenta) as CIE XYZ with Y = 1.
    static std::array<double, 3> whiteXYZ(double kelvin, double tint);
    // The Rec.709-linear matrix that turns the white of light `from` into the white of light `to`.
    static std::array<std::array<double, 3>, 3> adaptation(std::array<double, 2> from, std::array<double, 2> to);
    // The tone curve through (0,0), (¼, ¼+¼s), (½, ½+¼m), (¾, ¾+¼h), (1,1); identity outside 0…1.
    struct ToneCurve {
        std::array<double, 5> y{}, slope{};
        double operator()(double x) const;
    };
    static ToneCurve toneCurve(double shadows, double midtones, double highlights);

private:
    Steps steps_;
    std::array<std::array<double, 3>, 3> whiteBalance_{};
    ToneCurve curve_;
};

}  // namespace dorvik
