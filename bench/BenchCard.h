#pragma once
// A camera card and the project that imported it in place, for the export and hand-off benchmarks: clips laid out
// as the camera writes them ("PRIVATE/M4ROOT/CLIP/C0001.MP4" with its "C0001M01.XML" beside it), every clip
// flagged for export, each with a thumbnail and filmstrip frames in the project's cache. Also what both benchmarks
// do around a run: wait for a view model's signal, list the files a run wrote, and copy those same files with
// `cp` and `sync` as the peer.
#include "PeerRun.h"
#include "model/Project.h"
#include "model/ProjectCache.h"

#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Card {
    std::filesystem::path root;          // the card's folder, approved for the project
    std::filesystem::path clipFolder;    // where the camera put its clips
    dorvik::Project project;             // its file not written yet
    std::filesystem::path cacheFolder;   // the project's cache
    int sidecars = 0;
};

inline std::string cardClipId(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", i);
    return text;
}

// `clips` copies of `source` on a card in `folder`, a camera sidecar beside every `sidecarEvery`-th (0: none), and
// a project file in `folder`/project that lists them all flagged for export, with `cacheFiles` files in its
// cache per clip (a thumbnail, its colour variant and filmstrip frames; 0: no cache).
inline Card makeCard(const std::filesystem::path& folder, const std::filesystem::path& source, int clips,
                     int sidecarEvery, int cacheFiles) {
    namespace fs = std::filesystem;
    Card card;
    card.root = folder / "card";
    card.clipFolder = card.root / "PRIVATE" / "M4ROOT" / "CLIP";
    fs::create_directories(card.clipFolder);
    const fs::path projectFolder = folder / "project";
    fs::create_directories(projectFolder);
    card.project.id = "11111111-2222-4333-8444-555555555555";
    card.project.name = "Card";
    card.project.projectName = "Card";
    card.project.filePath = (projectFolder / "Card.qvdorvik").string();
    card.project.schemaVersion = dorvik::Project::kCurrentSchemaVersion;
    card.cacheFolder = dorvik::project_cache::folder(card.project.filePath);
    const auto size = static_cast<int64_t>(fs::file_size(source));
    const auto write = [](const fs::path& file, std::size_t bytes, char fill) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(bytes, fill);
    };
    std::vector<dorvik::VideoItem> videos;
    for (int i = 0; i < clips; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "C%04d", i + 1);
        dorvik::VideoItem clip;
        clip.id = cardClipId(i);
        clip.fileName = std::string(stem) + ".MP4";
        clip.sourcePath = (card.clipFolder / clip.fileName).string();
        clip.parentFolder = card.clipFolder.filename().string();
        fs::copy_file(source, clip.sourcePath, fs::copy_options::overwrite_existing);
        clip.fileSizeBytes = size;
        clip.durationSeconds = 4;
        clip.selectedForExport = true;
        if (sidecarEvery > 0 && i % sidecarEvery == 0) {
            const fs::path sidecar = card.clipFolder / (std::string(stem) + "M01.XML");
            std::ofstream(sidecar) << "<NonRealTimeMeta><Clip name=\"" << stem << "\"/></NonRealTimeMeta>\n";
            clip.sidecarPath = sidecar.string();
            clip.sidecarType = dorvik::SidecarType::xml;
            ++card.sidecars;
        }
        if (cacheFiles > 0) {
            clip.thumbnailPath = dorvik::project_cache::thumbnail(clip.id).string();
            write(card.cacheFolder / dorvik::project_cache::thumbnail(clip.id), 40'000, 't');
            write(card.cacheFolder / dorvik::project_cache::thumbnail(clip.id, dorvik::project_cache::Variant::color),
                  40'000, 'c');
            for (int f = 0; f + 2 < cacheFiles; ++f) {
                char frame[32];
                std::snprintf(frame, sizeof frame, "frame-%02d.jpg", f);
                write(card.cacheFolder / dorvik::project_cache::filmstripFolder(clip.id) / frame, 12'000, 'f');
            }
        }
        videos.push_back(std::move(clip));
    }
    card.project.videos = dorvik::ClipList(std::move(videos));
    return card;
}

// Runs the event loop until `object` emits `signal`.
template <typename Object, typename Signal>
void waitFor(Object* object, Signal signal) {
    QEventLoop loop;
    QObject::connect(object, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every regular file below `folder`, as paths relative to it, sorted.
inline std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder));
    std::sort(files.begin(), files.end());
    return files;
}

// The peer's copies: each group is files given relative to a source folder, copied by one `cp --parents` run (its
// arguments from a list, through xargs) into `destination`, keeping the relative paths; then one `sync`.
class PeerCopy {
public:
    void add(const std::filesystem::path& from, const std::filesystem::path& relative) {
        groups_[from].push_back(relative);
        ++count_;
    }
    std::size_t size() const { return count_; }
    // The shell command; its lists are written into `lists`.
    std::string command(const std::filesystem::path& lists, const std::filesystem::path& destination) const {
        std::string line = "mkdir -p " + quoted(destination);
        int n = 0;
        for (const auto& [from, files] : groups_) {
            const auto list = lists / ("peer-list-" + std::to_string(n++));
            std::ofstream out(list, std::ios::binary);
            for (const auto& file : files) out << file.string() << '\0';
            line += " && (cd " + quoted(from) + " && xargs -0 -a " + quoted(list) + " cp --parents -t " +
                    quoted(destination) + ")";
        }
        return line + " && sync";
    }

private:
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> groups_;
    std::size_t count_ = 0;
};

}  // namespace bench
