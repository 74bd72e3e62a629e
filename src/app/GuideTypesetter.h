#pragma once
// Lays the guide's blocks out as rich text: on screen (dark window, search highlights) and for print
// (a PDF on US Letter pages).
#include "app/GuideChunk.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

class QPaintDevice;
class QTextDocument;

namespace dorvik {

class GuideSearch;

struct ScreenGuide {
    std::unique_ptr<QTextDocument> document;
    std::vector<int> blockPositions;  // document position of each chunk's block, by chunk index
};

// The on-screen guide, with every hit of `search` highlighted and the active one in orange.
ScreenGuide typesetGuideForScreen(const std::vector<GuideChunk>& chunks, const GuideSearch* search,
                                  double bodySize = 15);

// The printable guide, laid out for a 504-point column on `device` (the PDF writer; the screen without one).
std::unique_ptr<QTextDocument> typesetGuideForPrint(const std::vector<GuideChunk>& chunks,
                                                    QPaintDevice* device = nullptr);

namespace guide {
inline constexpr double kPaperWidth = 612, kPaperHeight = 792, kMargin = 54;

// Writes the printable guide as a PDF of US Letter pages with 54-point margins, atomically: a failure
// leaves any file already there as it was and throws GuideSaveError.
void writePdf(const std::vector<GuideChunk>& chunks, const std::filesystem::path& destination);
}  // namespace guide

}  // namespace dorvik
