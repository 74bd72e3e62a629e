#pragma once
// The camera-sidecar rule as a table: a clip, the sidecar beside it and whether that sidecar is the clip's. The
// import, the export and the hand-off each run the whole table, so that they keep agreeing: a sidecar the import
// attaches is one the export and the hand-off copy, and the other way round.
#include <string>
#include <vector>

namespace dorvik::test {

struct CameraSidecarCase {
    const char* what;
    std::string clip;     // the clip's file name
    std::string sidecar;  // the file name of the sidecar beside it
    std::string content;
    bool accepted;
};

inline std::vector<CameraSidecarCase> cameraSidecarCases() {
    return {
        {"XML naming the clip by a Clip element's name attribute", "C0001.MP4", "C0001M01.XML",
         R"(<NonRealTimeMeta><Clip name="C0001"/></NonRealTimeMeta>)", true},
        {"XML naming the clip by a Name inside a Clip", "C0002.MP4", "C0002M01.XML",
         "<Clips><Clip><Name>\n C0002 \n</Name></Clip></Clips>", true},
        {"XML naming the clip by a ClipName element", "A0003.MOV", "A0003.xml",
         "<Main><ClipContent><ClipName>A0003</ClipName></ClipContent></Main>", true},
        {"XML naming the clip by a Reel element, in another letter case", "A0004.MOV", "A0004.XML",
         "<Meta><reel>a0004</reel></Meta>", true},
        {"XML with camera metadata that names no clip", "C0005.MP4", "C0005M01.XML",
         R"(<NonRealTimeMeta><Duration value="250"/><Device manufacturer="X"/></NonRealTimeMeta>)", false},
        {"XML naming another clip", "C0006.MP4", "C0006M01.XML", R"(<Clip name="C0099"/>)", false},
        {"XML that is not well-formed", "C0007.MP4", "C0007M01.XML", R"(<Clip name="C0007">)", false},
        {"XML naming the clip only under a prefix", "C0008.MP4", "C0008M01.XML",
         R"(<r xmlns:x="urn:x"><x:ClipName>C0008</x:ClipName></r>)", false},
        {"XMP naming the clip", "C0009.MP4", "C0009.XMP", R"(<xmpmeta><Clip name="C0009M01"/></xmpmeta>)", true},
        {"JSON naming the clip by a top-level key", "C0010.MP4", "C0010.json", R"({"clipName": "c0010"})", true},
        {"JSON naming the clip in an array of objects", "C0011.MP4", "C0011M01.JSON",
         R"([{"reel": "X"}, {"ClipID": "C0011"}])", true},
        {"JSON naming the clip only in a nested object", "C0012.MP4", "C0012.json", R"({"meta": {"clip": "C0012"}})",
         false},
        {"JSON that is not an object", "C0013.MP4", "C0013.json", R"("C0013")", false},
        {"a sidecar name that does not belong to the clip", "C0014.MP4", "C0014_M01.XML",
         R"(<Clip name="C0014"/>)", false},
        {"a file that is no sidecar by its extension", "C0015.MP4", "C0015.txt", R"(<Clip name="C0015"/>)", false},
        {"a copy numbered when its name was taken still belongs to the camera's clip", "C0016 (2).MP4",
         "C0016 (2)M01.XML", R"(<Clip name="C0016"/>)", true},
    };
}

}  // namespace dorvik::test
