#pragma once
// Small projects for the project-file tests: clips "c0", "c1", … with subclips "<clip>-s0", ….
#include "model/Project.h"

#include <chrono>
#include <string>

namespace dorvik::test {

inline Date sampleDate(int64_t millis = 1741944413589) { return Date(std::chrono::milliseconds(millis)); }

inline VideoItem sampleClip(const std::string& id, std::size_t subclips = 0) {
    VideoItem c;
    c.id = id;
    c.fileName = id + ".mov";
    c.sourcePath = "/footage/" + c.fileName;
    c.parentFolder = "/footage";
    c.createdAt = c.updatedAt = sampleDate();
    for (std::size_t i = 0; i < subclips; ++i) {
        Subclip s;
        s.id = id + "-s" + std::to_string(i);
        s.sourceVideoId = id;
        s.inSeconds = double(i);
        s.outSeconds = double(i) + 0.5;
        s.createdAt = sampleDate();
        s.creationIndex = int64_t(i) + 1;
        c.subclips.push_back(s);
    }
    return c;
}

inline Project sampleProject(std::size_t clips = 1, std::size_t subclipsEach = 0) {
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Shoot";
    p.filePath = "/projects/shoot.qvdorvik";
    p.createdAt = p.updatedAt = sampleDate();
    p.videos.reserve(clips);
    for (std::size_t i = 0; i < clips; ++i) p.videos.push_back(sampleClip("c" + std::to_string(i), subclipsEach));
    return p;
}

}  // namespace dorvik::test
